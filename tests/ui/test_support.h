/*
 * Declares the entry functions through which one main runs the control tests in turn, counting a
 * nonzero result as a failure, and measures where matching pixels lie in an image.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

int runNewLedTests(int argc, char** argv);
int runVekRotoLabelTests(int argc, char** argv);
int runFloatSpinEditTests(int argc, char** argv);
int runMsgBoxTests(int argc, char** argv);

/// Bounding box of the pixels of image that match, empty when none do.
inline QRect inkBox(const QImage& image, const std::function<bool(QRgb)>& match)
{
    // The edges start inside out, so the first match sets all four.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!match(image.pixel(x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // Both corners are inclusive: one match gives a 1 by 1 box.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

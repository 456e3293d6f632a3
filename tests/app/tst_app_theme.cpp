// The window's own colours on the desktop's theme: painted on a light palette they are the
// design's exactly; on a dark one the scale's numbers, the line names and the lamps' outlines
// keep their contrast with the background, in the same hue.
#include "app/form_controls.h"
#include "tests/support/named_widgets.h"
#include "app/form_evalq74_main.h"
#include "status/graph_painter.h"
#include "ui/new_led.h"
#include "status/readable_colour.h"
#include "ui/vek_roto_label.h"
#include "tests/support/named_widgets.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace evalq74::test;

using namespace evalq74::status;

namespace {

const QColor kLightWindow(240, 240, 240);
const QColor kDarkWindow(50, 50, 50);

// The hue distance of two colours in degrees (0 to 180).
int HueDistance(const QColor& a, const QColor& b)
{
    const int d = std::abs(a.hsvHue() - b.hsvHue()) % 360;
    return std::min(d, 360 - d);
}

} // namespace

class TstAppTheme : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TFormEvalQ74Main> form;

    // Puts the window on a palette with the given background and grabs a control with sharp
    // text edges, so every text pixel is the colour it was drawn in.
    QImage grabOn(QWidget* widget, const QColor& background)
    {
        QPalette palette = form->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, background.lightness() < 128 ? QColor(230, 230, 230) : Qt::black);
        form->setPalette(palette);
        QFont font = widget->font();
        font.setStyleStrategy(QFont::NoAntialias);
        widget->setFont(font);
        return widget->grab().toImage();
    }

    // Checks every pixel that differs from the background, of the part that inkOf assigns a
    // design colour: on the light background it is that colour exactly, on the dark one it
    // keeps the contrast in the same hue. Each design colour must show somewhere.
    static void checkInk(const QImage& image, const QColor& background, const std::function<QColor(int x)>& inkOf,
                         const QList<QColor>& designColours)
    {
        const bool dark = background == kDarkWindow;
        QList<QColor> seen;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.rgb() == background.rgb())
                    continue;
                const QColor design = inkOf(x);
                if (!seen.contains(design))
                    seen << design;
                const QString where = QStringLiteral("pixel (%1, %2) %3 for %4").arg(x).arg(y).arg(pixel.name(), design.name());
                if (dark) {
                    QVERIFY2(evalq74::status::ContrastRatio(pixel, background) >= evalq74::status::MinimumContrast, qPrintable(where));
                    QVERIFY2(HueDistance(pixel, design) <= 3, qPrintable(where));
                } else {
                    QVERIFY2(pixel.rgb() == design.rgb(), qPrintable(where));
                }
            }
        }
        for (const QColor& design : designColours)
            QVERIFY2(seen.contains(design), qPrintable(design.name() + QStringLiteral(" never drawn")));
    }

private slots:
    void init()
    {
        form = std::make_unique<TFormEvalQ74Main>(QStringList{});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void scaleNumbers_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::newRow("light") << kLightWindow;
        QTest::newRow("dark") << kDarkWindow;
    }

    void scaleNumbers()
    {
        QFETCH(QColor, background);
        const QImage image = grabOn(Widget<evalq74::app::PaintBox>(form, "PBScale"), background);
        checkInk(image, background, [](int x) { return x < 20 ? FluxTrimColor : LoadWatchColor; },
                 {FluxTrimColor, LoadWatchColor});
    }

    void lineNames_data() { scaleNumbers_data(); }

    void lineNames()
    {
        QFETCH(QColor, background);
        for (auto [label, design] : {std::pair{Widget<TVekRotoLabel>(form, "LblLWLine"), LoadWatchColor}, std::pair{Widget<TVekRotoLabel>(form, "LblFTLine"), FluxTrimColor}}) {
            const QImage image = grabOn(label, background);
            checkInk(image, background, [design = design](int) { return design; }, {design});
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(label->objectName()));
        }
    }

    void lampOutlines_data()
    {
        QTest::addColumn<TNewLedColor>("color");
        QTest::newRow("gray") << lcDarkGray;
        QTest::newRow("unlit cyan") << lcDarkCyan;
        QTest::newRow("unlit red") << lcDarkRed;
        QTest::newRow("black") << lcBlack;
        QTest::newRow("lit cyan") << lcCyan;
    }

    // On the dark background the first pixel that differs from it, coming from each side to
    // the lamp's middle, stands out; on the light one the lamp is its image and nothing else.
    void lampOutlines()
    {
        QFETCH(TNewLedColor, color);
        TNewLed* lamp = Widget<TNewLed>(form, "LedDrvStatusSTST");
        lamp->SetLedColor(color);

        const QImage dark = grabOn(lamp, kDarkWindow);
        const int middle = dark.width() / 2;
        const QList<std::pair<QPoint, QPoint>> walks{{{0, middle}, {1, 0}}, {{dark.width() - 1, middle}, {-1, 0}},
                                                     {{middle, 0}, {0, 1}}, {{middle, dark.height() - 1}, {0, -1}}};
        for (auto [point, step] : walks) {
            while (dark.rect().contains(point) && dark.pixelColor(point).rgb() == kDarkWindow.rgb())
                point += step;
            QVERIFY2(dark.rect().contains(point), "the lamp draws nothing");
            const double contrast = evalq74::status::ContrastRatio(dark.pixelColor(point), kDarkWindow);
            QVERIFY2(contrast >= evalq74::status::MinimumContrast,
                     qPrintable(QStringLiteral("edge at (%1, %2): %3:1").arg(point.x()).arg(point.y()).arg(contrast)));
        }

        const QImage light = grabOn(lamp, kLightWindow);
        QImage image(light.size(), light.format());
        image.setDevicePixelRatio(light.devicePixelRatio());
        image.fill(kLightWindow);
        QPainter painter(&image);
        lamp->LedIcon().paint(&painter, lamp->rect());
        painter.end();
        QCOMPARE(light, image);
    }

    // The tint: a colour that already stands out, or one on a lighter background, stays as it
    // is; otherwise a lighter tint that is enough, white when none is.
    void readableColours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("kept");
        QTest::newRow("blue on light gray") << QColor(0, 77, 185) << kLightWindow << true;
        QTest::newRow("red on light gray, below the contrast") << QColor(255, 0, 0) << kLightWindow << true;
        QTest::newRow("white on dark") << QColor(Qt::white) << kDarkWindow << true;
        QTest::newRow("blue on dark") << QColor(0, 77, 185) << kDarkWindow << false;
        QTest::newRow("red on dark") << QColor(255, 0, 0) << kDarkWindow << false;
        QTest::newRow("black on black") << QColor(Qt::black) << QColor(Qt::black) << true;
        QTest::newRow("yellow on mid gray, no tint enough") << QColor(255, 255, 0) << QColor(128, 128, 128) << false;
    }

    void readableColours()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        const QColor readable = evalq74::status::ReadableOn(colour, background);
        if (kept) {
            QCOMPARE(readable, colour);
            return;
        }
        QVERIFY(readable != colour);
        const double contrast = evalq74::status::ContrastRatio(readable, background);
        if (readable != QColor(Qt::white)) {
            QVERIFY(contrast >= evalq74::status::MinimumContrast);
            QVERIFY(HueDistance(readable, colour) <= 3);
        } else {
            QVERIFY(contrast < evalq74::status::MinimumContrast);
        }
    }
};

QTEST_MAIN(TstAppTheme)
#include "tst_app_theme.moc"


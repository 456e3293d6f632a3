// Draws the custom controls and the port error dialog offscreen into one PNG, for the docs.
#include "ui/float_spin_edit.h"
#include "ui/msg_box.h"
#include "ui/new_led.h"
#include "ui/vek_roto_label.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

// main casts the same index to TNewLedColor and looks it up here, so the names must stay in the
// enum's order. The array takes its size from NewLedColorCount: a surplus name fails to compile,
// while a forgotten one compiles and leaves a null pointer at the end.
const char* const colorNames[NewLedColorCount] = {
    "lcBlack", "lcDarkGray", "lcRed", "lcDarkRed", "lcGreen", "lcDarkGreen", "lcYellow",
    "lcDarkYellow", "lcBlue", "lcDarkBlue", "lcPurple", "lcDarkPurple", "lcCyan", "lcDarkCyan",
};

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

int main(int argc, char** argv)
{
    // Created before argc is checked because Qt takes the options it knows, such as -platform, out
    // of the argument list, so only the output path should be left to count.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }

    QWidget page;
    page.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&page);

    column->addWidget(heading(QStringLiteral("TNewLed: the fourteen lamp colours"), &page));
    auto* lamps = new QGridLayout;
    for (int i = 0; i < NewLedColorCount; ++i) {
        auto* cell = new QHBoxLayout;
        auto* led = new TNewLed(&page);
        led->SetLedColor(static_cast<TNewLedColor>(i));
        cell->addWidget(led);
        cell->addWidget(new QLabel(QString::fromLatin1(colorNames[i]), &page));
        cell->addStretch();
        // Lit lamps above their unlit twins.
        lamps->addLayout(cell, i % 2, i / 2);
    }
    column->addLayout(lamps);

    column->addWidget(heading(QStringLiteral("TVekRotoLabel: each angle (90 x 90, framed), and the graph's 17 x 73 labels"), &page));
    auto* labels = new QHBoxLayout;
    for (int i = 0; i < 8; ++i) {
        auto* frame = new QFrame(&page);
        frame->setFrameShape(QFrame::Box);
        // 90 pixels plus the frame's one-pixel line on each side; the label is moved to (1, 1) to
        // sit inside that line.
        frame->setFixedSize(92, 92);
        auto* label = new TVekRotoLabel(frame);
        label->move(1, 1);
        label->SetAngle(static_cast<TUgao>(i));
        // The caption takes enum value i to mean i * 45 degrees, so i = 3 is labelled ag135.
        label->SetCaption(QStringLiteral("ag%1").arg(i * 45));
        labels->addWidget(frame);
    }
    for (const char* text : {"loadWatch", "fluxTrim"}) {
        auto* frame = new QFrame(&page);
        frame->setFrameShape(QFrame::Box);
        frame->setFixedSize(19, 75);
        auto* label = new TVekRotoLabel(frame);
        label->setGeometry(1, 1, 17, 73);
        label->SetAngle(ag90);
        label->SetTransparent(true);
        QFont small(QStringLiteral("Tahoma"), 8);
        small.setStyleHint(QFont::SansSerif);
        label->setFont(small);
        label->SetFontColor(Qt::black);
        label->SetCaption(QString::fromLatin1(text));
        labels->addWidget(frame);
    }
    labels->addStretch();
    column->addLayout(labels);

    column->addWidget(heading(QStringLiteral("TFloatSpinEdit: EditRSense"), &page));
    auto* spinRow = new QHBoxLayout;
    auto* spin = new TFloatSpinEdit(&page);
    // The limits are set before the value because SetValue clamps against the limits in force at
    // that moment, and a later change of limit leaves the text alone.
    spin->SetMinValue(0);
    spin->SetMaxValue(1000);
    spin->SetIncrement(0.01);
    spin->SetMaxLength(6);
    spin->SetValue(0.165);
    spin->setFixedWidth(140);
    spinRow->addWidget(spin);
    spinRow->addStretch();
    column->addLayout(spinRow);

    column->addWidget(heading(QStringLiteral("ShowMessageDialog: \"Could not open port!\", Error, {OK}"), &page));
    // Keeps an empty strip at the bottom of the page for the dialog, which is painted there later;
    // the 150 in the position of the painted window must match it.
    column->addSpacing(150);
    page.adjustSize();
    page.resize(page.sizeHint());
    QImage sheet = page.grab().toImage();

    // The dialog as a window: its client area under a plain title bar with its title.
    const std::unique_ptr<TMessageForm> dialog(
        BuildMessageDialog(QStringLiteral("Could not open port!"), MessageKind::Error, {MessageButton::OK}));
    const QImage client = dialog->grab().toImage();
    const int titleHeight = 22;
    QPainter p(&sheet);
    const QPoint at(12, sheet.height() - 150 + 4);
    // One pixel of border on each side, with the title bar above the client area. A client of 300
    // x 100 gives a window of 302 x 124, and its image starts at offset (1, 23).
    const QRect window(at, QSize(client.width() + 2, client.height() + titleHeight + 2));
    p.fillRect(window, QColor(60, 90, 150));
    p.setPen(Qt::white);
    p.drawText(QRect(at.x() + 8, at.y() + 1, client.width() - 30, titleHeight), Qt::AlignVCenter, dialog->windowTitle());
    p.drawText(QRect(at.x() + client.width() - 20, at.y() + 1, 18, titleHeight), Qt::AlignCenter, QStringLiteral("x"));
    p.drawImage(at + QPoint(1, titleHeight + 1), client);
    p.end();

    if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

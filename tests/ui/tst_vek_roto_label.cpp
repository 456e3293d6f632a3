/*
 * Checks the rotating label by comparing what it paints with positions worked out separately. The
 * start point function is first held against a table of numbers; labels are then rendered into
 * images and the bounding box of their ink is compared with the unturned caption rotated
 * mathematically about that point. Further tests cover angle conversion, which changes ask for a
 * repaint, the colours of the raised and disabled looks, the background, and the mouse signals.
 * Each test creates its own label, and runVekRotoLabelTests runs them all.
 */
#include "tests/ui/test_support.h"
#include "ui/vek_roto_label.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace evalq74::ui;

// Needed for the angle columns: QtTest stores table values by their meta type.
Q_DECLARE_METATYPE(TUgao)

namespace {

bool isDark(QRgb p)
{
    // Splits the grey scale in the middle, so black on white separates cleanly into ink and paper.
    return qGray(p) < 128;
}

// Renders label as it would appear on a white parent.
QImage renderLabel(TVekRotoLabel& label)
{
    QImage image(label.size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    // Gives every pixel a defined value before painting; whatever the label leaves untouched stays
    // white and is not taken for ink.
    image.fill(Qt::white);
    label.render(&image);
    return image;
}

QFont testFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text independent of the screen's resolution, which a point size
    // would not.
    font.setPixelSize(pixelSize);
    // Without smoothing a pixel is either ink or background. The ink boxes then have sharp edges,
    // and looks() can search for exact colours.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Where the ink of caption lands when its first cell's top-left corner is at start and the text
// is turned by degrees counter-clockwise: the unturned ink mapped point by point.
QRect expectedInk(const QFont& font, const QString& caption, QPoint start, double degrees)
{
    const QFontMetrics metrics(font);
    // The 4 extra columns leave room for a last glyph whose ink reaches past its advance width.
    QImage flat(metrics.horizontalAdvance(caption) + 4, metrics.height(), QImage::Format_ARGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&flat);
        p.setFont(font);
        p.setPen(Qt::black);
        // drawText takes the baseline, so drawing at the ascent puts the top of the character cell
        // in row 0. The cell's top-left corner is then the origin of u and v, the point the text
        // turns about.
        p.drawText(QPoint(0, metrics.ascent()), caption);
    }
    const double a = degrees * M_PI / 180.0;
    // Starting values beyond any real coordinate, so the first ink pixel replaces all four.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (int v = 0; v < flat.height(); ++v) {
        for (int u = 0; u < flat.width(); ++u) {
            if (!isDark(flat.pixel(u, v)))
                continue;
            // Maps the centre of a pixel, not its corner. With start (2, 62) and 90 degrees, pixel
            // (0, 0) has its centre at (0.5, 0.5) and lands on (2.5, 61.5), that is in pixel (2,
            // 61); its corner would land on y = 62, one row too low.
            const double cu = u + 0.5;
            const double cv = v + 0.5;
            const double x = start.x() + cu * std::cos(a) + cv * std::sin(a);
            // Image y grows downward, so the sine term of u is subtracted: at 90 degrees a larger
            // u moves the point up, which is counter-clockwise on screen.
            const double y = start.y() - cu * std::sin(a) + cv * std::cos(a);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // floor() rather than a plain cast, because a cast rounds negative values toward zero: -0.5
    // belongs to pixel -1, not 0. A QRect built from two points includes both, so right and bottom
    // are the last ink pixels themselves.
    return QRect(QPoint(int(std::floor(left)), int(std::floor(top))), QPoint(int(std::floor(right)), int(std::floor(bottom))));
}

} // namespace

// The class is defined in a .cpp file, so its generated meta-object code is included at the end of
// that file; without it the private slots would not be found as tests.
class TestVekRotoLabel : public QObject
{
    Q_OBJECT
private slots:
    void defaults();
    void startPoint_data();
    void startPoint();
    void renderedStartPoint_data();
    void renderedStartPoint();
    void graphLabelReadsUpwardFromTwoSixtyTwo();
    void intToAngle_data();
    void intToAngle();
    void repaintTriggers_data();
    void repaintTriggers();
    void looks_data();
    void looks();
    void background_data();
    void background();
    void mouseEnterAndExit();
};

void TestVekRotoLabel::defaults()
{
    TVekRotoLabel label;
    QCOMPARE(label.size(), QSize(90, 90));
    QCOMPARE(label.Angle(), ag45);
    // Tenths of a degree: 45 degrees reads as 450.
    QCOMPARE(label.Zaokretanje(), 450);
    QVERIFY(!label.Text3D());
    QVERIFY(!label.Transparent());
    QVERIFY(label.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(label.font().bold());
    QCOMPARE(label.font().pointSize(), 10);
    QCOMPARE(label.FontColor(), QColor(Qt::red));
    QVERIFY(label.ParentColor());
}

void TestVekRotoLabel::startPoint_data()
{
    QTest::addColumn<TUgao>("angle");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QSize>("text");  // tw x th
    QTest::addColumn<QPoint>("start");

    // The graph's 17 x 73 label with a 50 x 13 caption; the text is wider than the control,
    // which shows the truncation toward zero of negative halves.
    const QSize graph(17, 73);
    const QSize caption(50, 13);
    // Centring gives x = (17 - 50) / 2 = -16.5, cut to -16 where rounding down would give -17, and
    // y = (73 - 13) / 2 = 30.
    QTest::newRow("ag0 graph") << ag0 << graph << caption << QPoint(-16, 30);
    QTest::newRow("ag45 graph") << ag45 << graph << caption << QPoint(4, 60);
    // Turned upward, the text's height lies across the control: (17 - 13) / 2 = 2. Its length runs
    // up from the bottom: (73 - 50) / 2 = 11, and 73 - 11 = 62.
    QTest::newRow("ag90 graph") << ag90 << graph << caption << QPoint(2, 62);
    QTest::newRow("ag135 graph") << ag135 << graph << caption << QPoint(4, 69);
    // A further half turn mirrors the start point through the control's centre: (-16, 30) becomes
    // (17 + 16, 73 - 30) = (33, 43). The rows for 225, 270 and 315 mirror those for 45, 90 and 135
    // in the same way.
    QTest::newRow("ag180 graph") << ag180 << graph << caption << QPoint(33, 43);
    QTest::newRow("ag225 graph") << ag225 << graph << caption << QPoint(13, 13);
    QTest::newRow("ag270 graph") << ag270 << graph << caption << QPoint(15, 11);
    QTest::newRow("ag315 graph") << ag315 << graph << caption << QPoint(13, 4);

    const QSize square(90, 90);
    const QSize word(41, 16);
    // Here the text fits and the halves are positive: (90 - 41) / 2 = 24 and (90 - 16) / 2 = 37.
    QTest::newRow("ag0 square") << ag0 << square << word << QPoint(24, 37);
    QTest::newRow("ag90 square") << ag90 << square << word << QPoint(37, 66);
    QTest::newRow("ag180 square") << ag180 << square << word << QPoint(66, 53);
    QTest::newRow("ag270 square") << ag270 << square << word << QPoint(53, 24);
}

void TestVekRotoLabel::startPoint()
{
    QFETCH(TUgao, angle);
    QFETCH(QSize, control);
    QFETCH(QSize, text);
    QFETCH(QPoint, start);
    QCOMPARE(RotoLabelStartPoint(angle, control.width(), control.height(), text.width(), text.height()), start);
}

void TestVekRotoLabel::renderedStartPoint_data()
{
    QTest::addColumn<TUgao>("angle");
    // Relies on the enumerators running from 0 to 7 in steps of 45 degrees, as do the 45.0 * angle
    // in renderedStartPoint() and the 450 * angle in intToAngle().
    for (int i = 0; i < 8; ++i)
        QTest::newRow(qPrintable(QStringLiteral("ag%1").arg(i * 45))) << static_cast<TUgao>(i);
}

// The ink drawn for each angle is where the caption lands when it turns about the top-left of
// its first character cell placed at the table's start point.
void TestVekRotoLabel::renderedStartPoint()
{
    QFETCH(TUgao, angle);
    TVekRotoLabel label;
    // Leaves room around the short caption at every angle; ink cut off at the border would make
    // the measured box too small.
    label.resize(120, 120);
    label.setFont(testFont(14));
    label.SetFontColor(Qt::black);
    label.SetColor(Qt::white);
    label.SetCaption(QStringLiteral("LoadW"));
    label.SetAngle(angle);

    const QImage image = renderLabel(label);
    const QRect ink = inkBox(image, isDark);
    // Without this an unpainted caption would show up only as a confusing mismatch of coordinates.
    QVERIFY(!ink.isEmpty());

    const QFontMetrics metrics(label.font());
    // Uses the advance width and line height, the same measures as the text column of
    // startPoint_data(), not the size of the ink.
    const QPoint start = RotoLabelStartPoint(angle, label.width(), label.height(),
                                             metrics.horizontalAdvance(label.Caption()), metrics.height());
    const QRect expected = expectedInk(label.font(), label.Caption(), start, 45.0 * static_cast<int>(angle));
    // Even values are the multiples of 90 degrees (2 is 90), where one pixel of play is enough;
    // the odd ones are diagonals and get two.
    const int tolerance = (angle % 2 == 0) ? 1 : 2;  // turned glyphs rasterise a little differently
    QVERIFY2(std::abs(ink.left() - expected.left()) <= tolerance && std::abs(ink.top() - expected.top()) <= tolerance
                 && std::abs(ink.right() - expected.right()) <= tolerance
                 && std::abs(ink.bottom() - expected.bottom()) <= tolerance,
             qPrintable(QStringLiteral("ink (%1,%2)-(%3,%4), expected (%5,%6)-(%7,%8)")
                            .arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom())
                            .arg(expected.left()).arg(expected.top()).arg(expected.right()).arg(expected.bottom())));
}

// The main window's graph label: 17 x 73, ag90, a caption 50 wide and 13 high starts at (2, 62)
// and reads upward to y = 12.
void TestVekRotoLabel::graphLabelReadsUpwardFromTwoSixtyTwo()
{
    QFont font = testFont(11);
    const QString caption = QStringLiteral("MMMMM");
    // Pick the pixel size whose line height is 13, then space the letters to a 50 pixel advance.
    for (int px = 8; px <= 16 && QFontMetrics(font).height() != 13; ++px)
        font.setPixelSize(px);
    // The loop can also end because it ran out of sizes. This check stops the test then, as the
    // coordinates below hold only for a height of 13.
    QCOMPARE(QFontMetrics(font).height(), 13);
    // Absolute spacing is added to each letter's advance. If M is 9.5 wide the spacing is 0.5, so
    // each letter takes 10 pixels and five take 50.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 10.0 - QFontMetricsF(font).horizontalAdvance(QLatin1Char('M')));
    QCOMPARE(QFontMetrics(font).horizontalAdvance(caption), 50);

    TVekRotoLabel label;
    label.resize(17, 73);
    label.SetAngle(ag90);
    label.setFont(font);
    label.SetFontColor(Qt::black);
    label.SetColor(Qt::white);
    label.SetCaption(caption);

    const QImage image = renderLabel(label);
    const QRect ink = inkBox(image, isDark);
    QVERIFY(!ink.isEmpty());
    // The turned cells fill x 2..14 and y 12..61; the glyphs' ink lies inside them.
    QVERIFY2(ink.left() >= 2 && ink.right() <= 14 && ink.top() >= 12 && ink.bottom() <= 61,
             qPrintable(QStringLiteral("ink (%1,%2)-(%3,%4)").arg(ink.left()).arg(ink.top()).arg(ink.right()).arg(ink.bottom())));
    // No tolerance here, unlike renderedStartPoint(): at this right angle the box must match to
    // the pixel.
    QCOMPARE(ink, expectedInk(font, caption, QPoint(2, 62), 90.0));
}

void TestVekRotoLabel::intToAngle_data()
{
    QTest::addColumn<int>("degrees");
    QTest::addColumn<TUgao>("angle");  // starting from the default ag45
    QTest::addColumn<bool>("repaints");

    QTest::newRow("0") << 0 << ag0 << true;
    QTest::newRow("90") << 90 << ag90 << true;
    QTest::newRow("135") << 135 << ag135 << true;
    QTest::newRow("315") << 315 << ag315 << true;
    // Each row starts from a new label at ag45, so asking for 45 changes nothing and must not
    // repaint.
    QTest::newRow("45, the angle it has") << 45 << ag45 << false;
    QTest::newRow("100 is no angle") << 100 << ag45 << false;
    // Degrees are not wrapped: 360 does not become 0, nor -45 become 315. Such values leave the
    // angle as it was.
    QTest::newRow("360 is no angle") << 360 << ag45 << false;
    QTest::newRow("-45 is no angle") << -45 << ag45 << false;
    QTest::newRow("-90 is no angle") << -90 << ag45 << false;
}

void TestVekRotoLabel::intToAngle()
{
    QFETCH(int, degrees);
    QFETCH(TUgao, angle);
    QFETCH(bool, repaints);
    TVekRotoLabel label;
    // Read after construction, so requests made while the label was being set up are not counted.
    const int before = label.RepaintRequests();
    label.IntToAngle(degrees);
    QCOMPARE(label.Angle(), angle);
    // Checks that both readings of the angle agree: ag135 has the value 3, and 3 * 450 = 1350
    // tenths of a degree.
    QCOMPARE(label.Zaokretanje(), 450 * angle);
    QCOMPARE(label.RepaintRequests() > before, repaints);
}

void TestVekRotoLabel::repaintTriggers_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("repaints");

    // The first column is a key for the if chain in repaintTriggers(); a key without a branch
    // there ends in QFAIL, so a new row needs a new branch.
    QTest::newRow("caption") << "caption" << true;
    QTest::newRow("same caption") << "same caption" << false;
    QTest::newRow("font") << "font" << true;
    QTest::newRow("colour") << "colour" << true;
    QTest::newRow("font colour") << "font colour" << true;
    QTest::newRow("parent's colour") << "parent colour" << true;
    QTest::newRow("enabled") << "enabled" << true;
    // Setting Text3D repaints even when the value stays the same, while Transparent, Angle and the
    // caption repaint only on a real change. The table pins down this difference.
    QTest::newRow("Text3D to the same value") << "same text3d" << true;
    QTest::newRow("Text3D on") << "text3d" << true;
    QTest::newRow("Transparent on") << "transparent" << true;
    QTest::newRow("Transparent to the same value") << "same transparent" << false;
    QTest::newRow("Angle") << "angle" << true;
    QTest::newRow("same Angle") << "same angle" << false;
    QTest::newRow("Visible") << "visible" << false;
}

void TestVekRotoLabel::repaintTriggers()
{
    QFETCH(QString, change);
    QFETCH(bool, repaints);

    QWidget parent;
    // The parent owns the label and deletes it when the test ends.
    auto* label = new TVekRotoLabel(&parent);
    // Set before the counter is read, so that "same caption" really repeats the current text and
    // this first change is not counted.
    label->SetCaption(QStringLiteral("Load"));
    const int before = label->RepaintRequests();

    if (change == QLatin1String("caption"))
        label->SetCaption(QStringLiteral("Current"));
    else if (change == QLatin1String("same caption"))
        label->SetCaption(QStringLiteral("Load"));
    else if (change == QLatin1String("font"))
        label->setFont(testFont(20));
    else if (change == QLatin1String("colour"))
        label->SetColor(Qt::yellow);
    else if (change == QLatin1String("font colour"))
        label->SetFontColor(Qt::blue);
    else if (change == QLatin1String("parent colour")) {
        // The label has no colour of its own at this point, so a change of the parent's palette
        // must reach it.
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, Qt::magenta);
        parent.setPalette(pal);
    } else if (change == QLatin1String("enabled"))
        label->setEnabled(false);
    else if (change == QLatin1String("same text3d"))
        label->SetText3D(false);
    else if (change == QLatin1String("text3d"))
        label->SetText3D(true);
    else if (change == QLatin1String("transparent"))
        label->SetTransparent(true);
    else if (change == QLatin1String("same transparent"))
        label->SetTransparent(false);
    else if (change == QLatin1String("angle"))
        label->SetAngle(ag270);
    else if (change == QLatin1String("same angle"))
        label->SetAngle(ag45);
    else if (change == QLatin1String("visible"))
        label->setVisible(false);
    else
        QFAIL("unknown change");

    // Asks only whether there was a request, not how many; one change may cause several.
    QCOMPARE(label->RepaintRequests() > before, repaints);
}

void TestVekRotoLabel::looks_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("text3D");
    QTest::addColumn<bool>("captionColour");   // the font's red shows
    QTest::addColumn<bool>("shadowColour");    // the button shadow shows
    QTest::addColumn<QPoint>("highlightShift"); // where the highlight edge sticks out; (0,0) for none

    QTest::newRow("plain") << true << false << true << false << QPoint(0, 0);
    // Raised text has its highlight one pixel up and to the left; for disabled text it lies one
    // pixel down and to the right, with the shadow colour in place of the caption's.
    QTest::newRow("raised") << true << true << true << false << QPoint(-1, -1);
    QTest::newRow("disabled") << false << false << false << true << QPoint(1, 1);
    QTest::newRow("disabled ignores Text3D") << false << true << false << true << QPoint(1, 1);
}

// Red caption, green highlight, blue shadow: which colours are painted, and on which side the
// highlight peeks out from under the caption.
void TestVekRotoLabel::looks()
{
    QFETCH(bool, enabled);
    QFETCH(bool, text3D);
    QFETCH(bool, captionColour);
    QFETCH(bool, shadowColour);
    QFETCH(QPoint, highlightShift);

    TVekRotoLabel label;
    label.resize(80, 40);
    label.setFont(testFont(18));
    label.SetAngle(ag0);
    label.SetColor(Qt::white);
    QPalette pal = label.palette();
    // setColor without a colour group sets the role for active, inactive and disabled alike, so
    // the disabled rows see the same three colours.
    pal.setColor(QPalette::WindowText, Qt::red);
    pal.setColor(QPalette::Light, Qt::green);
    pal.setColor(QPalette::Dark, Qt::blue);
    label.setPalette(pal);
    label.SetCaption(QStringLiteral("HIH"));
    label.SetText3D(text3D);
    label.setEnabled(enabled);

    const QImage image = renderLabel(label);
    // Builds a predicate for one colour. The mask drops the alpha byte, so only red, green and
    // blue must match exactly.
    const auto is = [](QRgb want) { return [want](QRgb p) { return (p & 0xFFFFFF) == (want & 0xFFFFFF); }; };
    const QRect red = inkBox(image, is(qRgb(255, 0, 0)));
    const QRect green = inkBox(image, is(qRgb(0, 255, 0)));
    const QRect blue = inkBox(image, is(qRgb(0, 0, 255)));

    QCOMPARE(!red.isEmpty(), captionColour);
    QCOMPARE(!blue.isEmpty(), shadowColour);
    // A shift of (0, 0) doubles as "no highlight", so this one column tests both whether it is
    // there and where.
    QCOMPARE(!green.isEmpty(), highlightShift != QPoint(0, 0));
    if (highlightShift == QPoint(0, 0))
        return;
    // The caption covers most of the highlight, so the visible green alone need not show its full
    // extent. The outline of both together does: a caption box of (20, 10)-(50, 25) with a shift
    // of (-1, -1) must give (19, 9)-(50, 25).
    const QRect caption = captionColour ? red : blue;
    const QRect all = caption.united(green);
    QCOMPARE(all, caption.united(caption.translated(highlightShift)));
}

void TestVekRotoLabel::background_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("ownColour");
    QTest::addColumn<QColor>("corner");

    QTest::newRow("opaque, parent's colour") << false << false << QColor(Qt::magenta);
    QTest::newRow("opaque, own colour") << false << true << QColor(Qt::yellow);
    // The label also gets its own yellow here, which must not show through once it is transparent.
    QTest::newRow("transparent shows what lies below") << true << true << QColor(Qt::cyan);
}

void TestVekRotoLabel::background()
{
    QFETCH(bool, transparent);
    QFETCH(bool, ownColour);
    QFETCH(QColor, corner);

    QWidget parent;
    parent.resize(100, 100);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, Qt::magenta);
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    // What lies below the label: a cyan sibling it sits on.
    auto* below = new QWidget(&parent);
    below->setGeometry(0, 0, 100, 100);
    QPalette belowPal = below->palette();
    belowPal.setColor(QPalette::Window, Qt::cyan);
    below->setPalette(belowPal);
    // The sibling is filled only for the transparent row. In the opaque rows it paints no
    // background, so the expected colour comes from the parent or the label.
    below->setAutoFillBackground(transparent);
    auto* label = new TVekRotoLabel(&parent);
    label->setGeometry(10, 10, 50, 50);
    label->raise();
    if (ownColour)
        label->SetColor(Qt::yellow);
    label->SetTransparent(transparent);

    if (!ownColour)
        QCOMPARE(label->Color(), QColor(Qt::magenta));
    const QImage image = parent.grab().toImage();
    // Pixel (12, 12) of the parent is (2, 2) inside the label, which sits at (10, 10).
    QCOMPARE(QColor(image.pixel(12, 12)), corner);
}

void TestVekRotoLabel::mouseEnterAndExit()
{
    TVekRotoLabel label;
    QSignalSpy entered(&label, &TVekRotoLabel::OnMouseEnter);
    QSignalSpy left(&label, &TVekRotoLabel::OnMouseExit);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers at once, so the spy can be read on the next line without running an event
    // loop.
    QApplication::sendEvent(&label, &enter);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(left.count(), 0);
    // First emission, first argument: the signal hands over the label that sent it, so one handler
    // can serve several labels.
    QCOMPARE(entered.at(0).at(0).value<TVekRotoLabel*>(), &label);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    QCOMPARE(left.count(), 1);
    QCOMPARE(left.at(0).at(0).value<TVekRotoLabel*>(), &label);
}

int runVekRotoLabelTests(int argc, char** argv)
{
    // The test object lives on the stack and must outlast qExec, which calls its slots.
    TestVekRotoLabel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vek_roto_label.moc"

/*
 * Checks the lamp widget and its colour-to-image lookup against the image resources themselves.
 * The first tests look at the pictures alone: their names, sizes, transparency, hue and
 * brightness. The later ones drive a TNewLed through SetLedColor and compare its load counter,
 * icon and painted pixels with what the lookup gives for that colour. Each test builds its own
 * lamp, so no state passes between them, and runNewLedTests runs them all through QTest::qExec.
 */
#include "tests/ui/test_support.h"
#include "ui/new_led.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QtTest>

using namespace evalq74::ui;

namespace {

struct Rgb
{
    int r, g, b;
};

// Mean colour of the opaque pixels of an image.
Rgb meanOpaque(const QImage& image)
{
    // The sums are divided by n at the end, which truncates: a red sum of 1001 over 10 pixels
    // gives 100.
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The soft rim of a round lamp is partly transparent; counting those pixels would pull
            // the mean away from the lamp's own colour.
            if (qAlpha(p) < 250)
                continue;
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    }
    // An image that failed to load has zero width and height, so both loops are skipped and this
    // return avoids a division by zero. The result then equals that of a black picture, which is
    // why artwork() checks isNull() first.
    if (n == 0)
        return {0, 0, 0};
    return {int(r / n), int(g / n), int(b / n)};
}

} // namespace

// Lets the enum travel through QVariant, which addColumn and QFETCH use to carry table values.
Q_DECLARE_METATYPE(TNewLedColor)

class TestNewLed : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls a slot ending in _data first to fill the table, then runs the slot of the same
    // name once for each row. Column names in addColumn must match the variable names in QFETCH.
    void artwork_data();
    void artwork();
    void litBrighterThanUnlit_data();
    void litBrighterThanUnlit();
    void newLampShowsBlack();
    void loadsOnlyOnChange_data();
    void loadsOnlyOnChange();
    void shownPictureIsTheResource_data();
    void shownPictureIsTheResource();
    void crispAtDoubleScale();
    void colourWithoutImageLeavesPictureEmpty();
};

void TestNewLed::artwork_data()
{
    QTest::addColumn<TNewLedColor>("color");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hue");  // channels that dominate: "r", "rg", "rb", "gb", ... or "grey"

    QTest::newRow("black") << lcBlack << "TNL_BLACK_001" << "grey";
    QTest::newRow("dark gray") << lcDarkGray << "TNL_GRAY_001" << "grey";
    QTest::newRow("red") << lcRed << "TNL_RED_ON001" << "r";
    // Lit and dark variants share a hue: the dark picture must still be recognisably red, only
    // dimmer. How much dimmer is left to litBrighterThanUnlit().
    QTest::newRow("dark red") << lcDarkRed << "TNL_RED_OFF001" << "r";
    QTest::newRow("green") << lcGreen << "TNL_GREEN_ON001" << "g";
    QTest::newRow("dark green") << lcDarkGreen << "TNL_GREEN_OFF001" << "g";
    QTest::newRow("yellow") << lcYellow << "TNL_YELLOW_ON001" << "rg";
    QTest::newRow("dark yellow") << lcDarkYellow << "TNL_YELLOW_OFF001" << "rg";
    QTest::newRow("blue") << lcBlue << "TNL_BLUE_ON001" << "b";
    QTest::newRow("dark blue") << lcDarkBlue << "TNL_BLUE_OFF001" << "b";
    QTest::newRow("purple") << lcPurple << "TNL_PURPLE_ON001" << "rb";
    QTest::newRow("dark purple") << lcDarkPurple << "TNL_PURPLE_OFF001" << "rb";
    QTest::newRow("cyan") << lcCyan << "TNL_CYAN_ON001" << "gb";
    QTest::newRow("dark cyan") << lcDarkCyan << "TNL_CYAN_OFF001" << "gb";
}

// Each colour has its named 16 x 16 image and a 32 x 32 twin: a round lamp with transparent
// corners, in the colour of its name.
void TestNewLed::artwork()
{
    QFETCH(TNewLedColor, color);
    QFETCH(QString, name);
    QFETCH(QString, hue);

    QCOMPARE(LedResourceName(color), name);
    const QString path = LedResourcePath(name);
    QString path2x = path;
    // Puts the suffix before an extension of four characters, dot included: in a path of 30
    // characters it goes in at index 26. An extension of another length would split the name in
    // the wrong place.
    path2x.insert(path2x.size() - 4, QStringLiteral("@2x"));

    for (const auto& [file, size] : {std::pair{path, 16}, std::pair{path2x, 32}}) {
        QImage image(file);
        // Must come before the pixel reads below, which need valid coordinates. A failed check
        // leaves the function, so the 32 x 32 image is not looked at once the 16 x 16 one has
        // failed.
        QVERIFY2(!image.isNull(), qPrintable(file));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size - 1, size - 1)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);

        const Rgb mean = meanOpaque(image);
        // Same order as the letters in "rgb", so index i means the same channel here and in the
        // hue test below.
        const int channel[3] = {mean.r, mean.g, mean.b};
        const int top = std::max({mean.r, mean.g, mean.b});
        const int low = std::min({mean.r, mean.g, mean.b});
        if (hue == QLatin1String("grey")) {
            // Means of 40, 45 and 50 differ by 10 and pass as grey; 40, 45 and 52 differ by 12 and
            // fail.
            QVERIFY2(top - low < 12, qPrintable(QStringLiteral("%1 %2 %3").arg(mean.r).arg(mean.g).arg(mean.b)));
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            const bool dominant = hue.contains(QLatin1Char("rgb"[i]));
            // A dominant channel sits well above every other one.
            for (int j = 0; j < 3; ++j) {
                // Two dominant channels are not compared with each other: for "rg", red and green
                // are each held against blue only. With blue at 20 both must exceed 50. The added
                // 10 matters when the weak channel is 0, since a nearly black picture would
                // otherwise pass.
                if (dominant && !hue.contains(QLatin1Char("rgb"[j])))
                    QVERIFY2(channel[i] > channel[j] * 2 + 10,
                             qPrintable(QStringLiteral("%1: %2 %3 %4").arg(file).arg(mean.r).arg(mean.g).arg(mean.b)));
            }
        }
    }
}

void TestNewLed::litBrighterThanUnlit_data()
{
    QTest::addColumn<TNewLedColor>("lit");
    QTest::addColumn<TNewLedColor>("unlit");
    QTest::newRow("red") << lcRed << lcDarkRed;
    QTest::newRow("green") << lcGreen << lcDarkGreen;
    QTest::newRow("yellow") << lcYellow << lcDarkYellow;
    QTest::newRow("blue") << lcBlue << lcDarkBlue;
    QTest::newRow("purple") << lcPurple << lcDarkPurple;
    QTest::newRow("cyan") << lcCyan << lcDarkCyan;
    // Black has no brighter twin of its own hue, so dark gray stands as its lit partner under the
    // same rule.
    QTest::newRow("gray over black") << lcDarkGray << lcBlack;
}

void TestNewLed::litBrighterThanUnlit()
{
    QFETCH(TNewLedColor, lit);
    QFETCH(TNewLedColor, unlit);
    const Rgb on = meanOpaque(QImage(LedResourcePath(LedResourceName(lit))));
    const Rgb off = meanOpaque(QImage(LedResourcePath(LedResourceName(unlit))));
    // Compares the sums of the channels, so hue plays no part: an unlit mean of (60, 5, 5) sums to
    // 70 and the lit one must sum to more than 140.
    QVERIFY(on.r + on.g + on.b > 2 * (off.r + off.g + off.b));
}

void TestNewLed::newLampShowsBlack()
{
    TNewLed led;
    QCOMPARE(led.LedColor(), lcBlack);
    QCOMPARE(led.size(), QSize(16, 16));
    // Creation itself counts as one load; the expected numbers in loadsOnlyOnChange_data() start
    // from it.
    QCOMPARE(led.LoadCount(), 1);
    QCOMPARE(led.LoadedResourceName(), QStringLiteral("TNL_BLACK_001"));
    QVERIFY(!led.LedIcon().isNull());
}

void TestNewLed::loadsOnlyOnChange_data()
{
    QTest::addColumn<QList<int>>("writes");
    QTest::addColumn<int>("loads");  // including the one of creation
    QTest::addColumn<QString>("lastLoaded");

    // Creation is load 1, the first cyan load 2, and the second cyan changes nothing.
    QTest::newRow("cyan twice loads once") << QList<int>{lcCyan, lcCyan} << 2 << "TNL_CYAN_ON001";
    QTest::newRow("black again loads nothing") << QList<int>{lcBlack} << 1 << "TNL_BLACK_001";
    // Creation, dark gray and the first dark cyan make 3; the two repeats add none.
    QTest::newRow("polling the same flag") << QList<int>{lcDarkGray, lcDarkCyan, lcDarkCyan, lcDarkCyan}
                                           << 3 << "TNL_CYAN_OFF001";
    // Going back to a colour shown earlier loads it again, so four alternating writes add 4 to the
    // load of creation.
    QTest::newRow("every change reloads, no cache") << QList<int>{lcCyan, lcDarkCyan, lcCyan, lcDarkCyan}
                                                    << 5 << "TNL_CYAN_OFF001";
    QTest::newRow("phase polarity") << QList<int>{lcRed, lcGreen, lcGreen, lcRed} << 4 << "TNL_RED_ON001";
}

void TestNewLed::loadsOnlyOnChange()
{
    QFETCH(QList<int>, writes);
    QFETCH(int, loads);
    QFETCH(QString, lastLoaded);

    TNewLed led;
    for (int color : writes)
        led.SetLedColor(static_cast<TNewLedColor>(color));
    QCOMPARE(led.LoadCount(), loads);
    QCOMPARE(led.LoadedResourceName(), lastLoaded);
    // Needs a row with at least one write, as last() on an empty list is not allowed.
    QCOMPARE(static_cast<int>(led.LedColor()), writes.last());
}

void TestNewLed::shownPictureIsTheResource_data()
{
    QTest::addColumn<TNewLedColor>("color");
    QTest::newRow("dark gray") << lcDarkGray;
    QTest::newRow("cyan") << lcCyan;
    QTest::newRow("red") << lcRed;
}

// What the lamp paints at 1x is its colour's 16 x 16 image, pixel for pixel.
void TestNewLed::shownPictureIsTheResource()
{
    QFETCH(TNewLedColor, color);
    QWidget backdrop;
    backdrop.setAttribute(Qt::WA_NoSystemBackground);
    TNewLed led(&backdrop);
    led.SetLedColor(color);

    QImage shown(16, 16, QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(1.0);
    // A new QImage holds undefined pixels. Clearing it to transparent lets the lamp's corners
    // compare equal to those of the resource.
    shown.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's background out of the image; a
    // filled background would make the transparent corners opaque.
    led.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

    // Premultiplying rounds the colours of partly transparent pixels. Sending the resource through
    // the same format gives both sides the same rounding, so they can be compared exactly.
    const QImage expected = QImage(LedResourcePath(LedResourceName(color))).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

// On a 2x surface the lamp draws the 32 x 32 twin, not a blown-up 16 x 16 image.
void TestNewLed::crispAtDoubleScale()
{
    TNewLed led;
    led.SetLedColor(lcGreen);
    // Asks for 16 x 16 logical pixels at ratio 2. QPixmap::size() counts device pixels, hence the
    // 32 x 32 expected next.
    const QPixmap hiDpi = led.LedIcon().pixmap(QSize(16, 16), 2.0);
    QCOMPARE(hiDpi.size(), QSize(32, 32));
    QString path2x = LedResourcePath(LedResourceName(lcGreen));
    path2x.insert(path2x.size() - 4, QStringLiteral("@2x"));
    QCOMPARE(hiDpi.toImage().convertToFormat(QImage::Format_ARGB32),
             QImage(path2x).convertToFormat(QImage::Format_ARGB32));
}

void TestNewLed::colourWithoutImageLeavesPictureEmpty()
{
    TNewLed led;
    // The value 40 has no resource name. The write still counts as a load, giving 2 with that of
    // creation, and leaves the icon null; the cyan write afterwards shows that the lamp recovers.
    led.SetLedColor(static_cast<TNewLedColor>(40));
    QVERIFY(LedResourceName(static_cast<TNewLedColor>(40)).isEmpty());
    QVERIFY(led.LedIcon().isNull());
    QCOMPARE(led.LoadCount(), 2);
    led.SetLedColor(lcCyan);
    QVERIFY(!led.LedIcon().isNull());
}

int runNewLedTests(int argc, char** argv)
{
    // The return value of qExec is passed on to the caller: 0 when every test passed.
    TestNewLed test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_new_led.moc"

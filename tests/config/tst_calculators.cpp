/*
 * Checks the texts the calculators produce for numbers, motor current and motor velocity, together
 * with the key filter and digit clean-up for the full-steps entry. Apart from the last test, the
 * slots work in pairs: Qt Test calls the one ending in _data to fill a table, then runs its
 * partner once per row. QFETCH looks a column up by name and type, so a changed column has to be
 * changed in both slots. The slots share no state and can run alone. The current and velocity rows
 * also rely on the rounding pinned by the number format rows.
 */
#include "config/calculators.h"
#include "config/number_format.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace evalq74::config;

class TestCalculators : public QObject
{
    Q_OBJECT

private slots:
    void numberFormat_data();
    void numberFormat();
    void current_data();
    void current();
    void velocity_data();
    void velocity();
    void keyFilter_data();
    void keyFilter();
    void keepFullStepsDigits_data();
    void keepFullStepsDigits();
    void microStepsAndSenseVoltage();
};

// The rows hold two limits at once: at most five significant digits, and three decimals outside
// the exponent form. So 153.515625 becomes 153.52 and is filled to 153.520, while 1234.5678 keeps
// one real decimal and becomes 1234.600.
void TestCalculators::numberFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("five significant digits, zero filled") << 153.515625 << "153.520";
    QTest::newRow("three decimals") << 1.286988 << "1.287";
    QTest::newRow("zero") << 0.0 << "0.000";
    // A double carries the sign of -0.0, and -0.0004 also rounds to zero. In neither case may the
    // minus reach the text.
    QTest::newRow("negative zero") << -0.0 << "0.000";
    QTest::newRow("negative rounding to zero has no sign") << -0.0004 << "0.000";
    QTest::newRow("exact half rounds away from zero") << 0.0625 << "0.063";
    QTest::newRow("exact negative half rounds away from zero") << -0.0625 << "-0.063";
    QTest::newRow("below a half rounds down") << 0.15625 << "0.156";
    // 1.0005 has no exact double and the nearest one lies slightly below it, so this is no tie and
    // goes down. The nearest double to 0.0005 lies slightly above, so the next row goes up.
    QTest::newRow("decimal half that is below it in binary") << 1.0005 << "1.000";
    QTest::newRow("smallest shown value") << 0.0005 << "0.001";
    QTest::newRow("five integer digits round at the point") << 12345.5 << "12346.000";
    QTest::newRow("four integer digits keep one decimal") << 1234.5678 << "1234.600";
    QTest::newRow("carry into a new leading digit") << 9.9996 << "10.000";
    QTest::newRow("negative") << -9.375 << "-9.375";
    // Before rounding this has five integer digits, after it six (100000), so the form has to be
    // chosen from the rounded value.
    QTest::newRow("carry past five integer digits") << 99999.5 << "1.0000E+5";
    QTest::newRow("six integer digits use the exponent") << 123456.0 << "1.2346E+5";
    QTest::newRow("huge") << 1e300 << "1.0000E+300";
    QTest::newRow("negative exponent form") << -2500000.0 << "-2.5000E+6";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "NAN";
    QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << "-INF";
}

void TestCalculators::numberFormat()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatCalculated(value), text);
}

void TestCalculators::current_data()
{
    QTest::addColumn<double>("senseVoltage");
    // Qt Test checks the type of each streamed value against its column, which is why the rows
    // write 31u and not 31.
    QTest::addColumn<uint>("currentScale");
    QTest::addColumn<double>("rSense");
    QTest::addColumn<QString>("rms");
    QTest::addColumn<QString>("peak");

    // Peak is the square root of 2 times rms: 1.287 x 1.4142 = 1.820. Both grow with (CS + 1) /
    // 32, so CS 0 still yields a current: 1.820 / 32 = 0.057.
    QTest::newRow("1/18 VDD, CS 31") << 0.31 << 31u << 0.165 << "1.287" << "1.820";
    QTest::newRow("1/36 VDD, CS 31") << 0.165 << 31u << 0.165 << "0.685" << "0.969";
    QTest::newRow("1/18 VDD, CS 0") << 0.31 << 0u << 0.165 << "0.040" << "0.057";
    QTest::newRow("RSense 0.1, CS 15") << 0.31 << 15u << 0.1 << "1.062" << "1.502";
    QTest::newRow("no sense voltage yet") << 0.0 << 31u << 0.165 << "0.000" << "0.000";
    // Without a positive resistance both texts are empty instead of INF or a negative current. NaN
    // has its own row because a test such as rSense <= 0 is false for it and would let it through.
    QTest::newRow("RSense 0 empties") << 0.31 << 31u << 0.0 << "" << "";
    QTest::newRow("negative RSense empties") << 0.31 << 31u << -1.0 << "" << "";
    QTest::newRow("RSense NaN empties") << 0.31 << 31u << std::numeric_limits<double>::quiet_NaN() << "" << "";
}

void TestCalculators::current()
{
    QFETCH(double, senseVoltage);
    QFETCH(uint, currentScale);
    QFETCH(double, rSense);
    QFETCH(QString, rms);
    QFETCH(QString, peak);
    const auto texts = CurrentTexts(senseVoltage, currentScale, rSense);
    QCOMPARE(texts.first, rms);
    QCOMPARE(texts.second, peak);
}

void TestCalculators::velocity_data()
{
    QTest::addColumn<int>("velocity");
    QTest::addColumn<QString>("fullSteps");
    QTest::addColumn<uint>("microSteps");
    QTest::addColumn<bool>("doubleEdge");
    QTest::addColumn<QString>("rpm");
    QTest::addColumn<QString>("rps");

    // The expected values fit rps = velocity x 1.5 / (full steps x microsteps), doubled for double
    // edge, and rpm = 60 x rps. Here 51200 x 1.5 / (300 x 256) = 1.
    QTest::newRow("one revolution per second") << 51200 << "300" << 256u << false << "60.000" << "1.000";
    QTest::newRow("one revolution, double edge") << 51200 << "300" << 256u << true << "120.000" << "2.000";
    QTest::newRow("reverse") << -1000 << "600" << 16u << false << "-9.375" << "-0.156";
    // The exact results are 2.55859375 rps and 153.515625 rpm. Taking 60 times the rounded 2.559
    // would show 153.540, so this row tells the two ways apart.
    QTest::newRow("rpm from unrounded rps") << 131000 << "600" << 256u << true << "153.520" << "2.559";
    QTest::newRow("stopped") << 0 << "300" << 1u << false << "0.000" << "0.000";
    // Zero microsteps would be a division by zero, so both texts stay empty. The full steps come
    // as typed text and empty the result in the same way when they are not a positive whole number
    // that fits a 32-bit int.
    QTest::newRow("microsteps unknown") << 1000 << "300" << 0u << false << "" << "";
    QTest::newRow("full steps empty") << 1000 << "" << 16u << false << "" << "";
    QTest::newRow("full steps 0") << 1000 << "0" << 16u << false << "" << "";
    QTest::newRow("full steps not a number") << 1000 << "3a0" << 16u << false << "" << "";
    QTest::newRow("full steps negative") << 1000 << "-300" << 16u << false << "" << "";
    QTest::newRow("full steps past 2147483647") << 1000 << "2147483648" << 16u << false << "" << "";
    QTest::newRow("full steps 1 at full speed uses the exponent")
        << 131000 << "1" << 1u << true << "2.3580E+7" << "3.9300E+5";
}

void TestCalculators::velocity()
{
    QFETCH(int, velocity);
    QFETCH(QString, fullSteps);
    QFETCH(uint, microSteps);
    QFETCH(bool, doubleEdge);
    QFETCH(QString, rpm);
    QFETCH(QString, rps);
    const auto texts = VelocityTexts(velocity, fullSteps, microSteps, doubleEdge);
    QCOMPARE(texts.first, rpm);
    QCOMPARE(texts.second, rps);
}

// A key that passes comes back unchanged and a blocked one comes back as 0.
void TestCalculators::keyFilter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("passed");

    QTest::newRow("backspace") << 8 << 8;
    QTest::newRow("tab") << 9 << 9;
    QTest::newRow("return") << 13 << 13;
    QTest::newRow("digit 0") << int('0') << int('0');
    QTest::newRow("digit 9") << int('9') << int('9');
    QTest::newRow("letter") << int('a') << 0;
    QTest::newRow("minus") << int('-') << 0;
    QTest::newRow("point") << int('.') << 0;
    QTest::newRow("blank") << int(' ') << 0;
    QTest::newRow("paste shortcut character") << 22 << 0;
    QTest::newRow("escape") << 27 << 0;
    // U+0663 is an Arabic-Indic digit. QChar::isDigit accepts it, so the filter has to compare
    // with '0' to '9' instead.
    QTest::newRow("non-ASCII digit") << 0x0663 << 0;
}

void TestCalculators::keyFilter()
{
    QFETCH(int, key);
    QFETCH(int, passed);
    QCOMPARE(int(FilterFullStepsKey(char16_t(key))), passed);
}

void TestCalculators::keepFullStepsDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("keptCursor");

    QTest::newRow("digits only") << "600" << 2 << "600" << 2;
    QTest::newRow("pasted letter between digits") << "6a0" << 3 << "60" << 2;
    // The kept cursor is the number of digits that stood before the old one. Before position 2
    // stands "-6", which holds one digit, so the cursor moves to 1.
    QTest::newRow("sign and point before the cursor") << "-6.0" << 2 << "60" << 1;
    QTest::newRow("dropped text after the cursor") << "60 steps" << 1 << "60" << 1;
    QTest::newRow("nothing but letters") << "abc" << 3 << "" << 0;
    QTest::newRow("non-ASCII digit") << QString::fromUtf16(u"6\u06630") << 3 << "60" << 2;
}

void TestCalculators::keepFullStepsDigits()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, digits);
    QFETCH(int, keptCursor);
    const auto [kept, at] = KeepFullStepsDigits(text, cursor);
    QCOMPARE(kept, digits);
    QCOMPARE(at, keptCursor);
}

void TestCalculators::microStepsAndSenseVoltage()
{
    QCOMPARE(MicroStepsFromText("Fullstep"), 1u);
    // An empty text counts as full stepping, one microstep per step, and not as an unknown value.
    QCOMPARE(MicroStepsFromText(""), 1u);
    QCOMPARE(MicroStepsFromText("256"), 256u);
    QCOMPARE(SenseVoltageForIndex(0), 0.31);
    QCOMPARE(SenseVoltageForIndex(1), 0.165);
    // A list without a selection (-1) yields the same voltage as index 1.
    QCOMPARE(SenseVoltageForIndex(-1), 0.165);
}

QTEST_APPLESS_MAIN(TestCalculators)
#include "tst_calculators.moc"

/*
 * Checks the number box from its text conversion up to real clicks in a shown window. The text is
 * what the box holds: reading parses it and falls back to the minimum, while writing, stepping,
 * Enter and leaving the box clamp the number and write it back with twelve decimals. Most tests
 * send events straight to a box that is not shown; those about real focus, clicks or layout show a
 * window first. Refused input is recognised by a program-wide beep counter, so the tests compare
 * its value before and after.
 */
#include "tests/ui/test_support.h"
#include "ui/float_spin_edit.h"
#include "ui/system_beep.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

using namespace evalq74::ui;

namespace {

// The main window's sense resistor box.
void makeRSense(TFloatSpinEdit& box)
{
    // The limits come before the value because SetValue clamps to the limits in force. The length
    // limit of 6 does not shorten the 14 characters that SetValue writes.
    box.SetMinValue(0);
    box.SetMaxValue(1000);
    box.SetIncrement(0.01);
    box.SetMaxLength(6);
    box.SetValue(0.165);
}

void loseFocus(TFloatSpinEdit& box, Qt::FocusReason reason = Qt::TabFocusReason)
{
    // Sending the event directly needs no shown window and lets the test choose the reason, on
    // which the box's reaction depends.
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(&box, &out);
}

void gainFocus(TFloatSpinEdit& box, Qt::FocusReason reason)
{
    QFocusEvent in(QEvent::FocusIn, reason);
    QApplication::sendEvent(&box, &in);
}

} // namespace

// Each test makes its own box, so limits and text start fresh. Only the beep counter and the
// clipboard are shared between tests.
class TestFloatSpinEdit : public QObject
{
    Q_OBJECT
private slots:
    void newBox();
    void parse_data();
    void parse();
    void format_data();
    void format();
    void valueReadsText_data();
    void valueReadsText();
    void clamp_data();
    void clamp();
    void writeReplacesOnlyChangedText();
    void writeOfNoNumber();
    void normalise_data();
    void normalise();
    void leavingForAnotherWindowKeepsTheText();
    void stepping_data();
    void stepping();
    void arrowButtonSteps();
    void arrowsRepeatWhileHeld();
    void typedCharacters_data();
    void typedCharacters();
    void maxLength();
    void pasteAndCut_data();
    void pasteAndCut();
    void autoSelect_data();
    void autoSelect();
    void clickIntoTheBoxSelectsNothing();
    void minHeight_data();
    void minHeight();
    void buttonPlace_data();
    void buttonPlace();
    void layoutKeepsTextClearOfArrows();
};

void TestFloatSpinEdit::newBox()
{
    TFloatSpinEdit box;
    // A new box holds this short text; the twelve decimals appear only once a value is written or
    // the box is left.
    QCOMPARE(box.text(), QStringLiteral("0.0"));
    QCOMPARE(box.Value(), 0.0);
    QCOMPARE(box.Increment(), 1.0);
    QVERIFY(box.EditorEnabled());
    QVERIFY(box.AutoSelect());
    QVERIFY(!box.ReadOnly());
    QCOMPARE(box.MaxLength(), 0);
    QVERIFY(box.Button());
    QCOMPARE(box.Button()->width(), 15);
    // Were the arrows to take the focus, clicking one would count as leaving the box and rewrite a
    // half-typed text.
    QCOMPARE(box.Button()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(box.Button()->UpButton()->focusPolicy(), Qt::NoFocus);
}

void TestFloatSpinEdit::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("sense resistor") << "0.165000000000" << true << 0.165;
    QTest::newRow("whole number") << "5000" << true << 5000.0;
    QTest::newRow("signed") << "-2.5" << true << -2.5;
    QTest::newRow("plus sign") << "+7" << true << 7.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    // The parser accepts an exponent although the keyboard filter refuses the letter e, so such a
    // number can only arrive by pasting or from code.
    QTest::newRow("pasted exponent") << "1e3" << true << 1000.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("lone minus") << "-" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    // A comma is refused in both roles, so "1,000" cannot quietly become 1 and "0,5" cannot become
    // 5.
    QTest::newRow("thousands separator") << "1,000" << false << 0.0;
    QTest::newRow("comma as decimal") << "0,5" << false << 0.0;
    QTest::newRow("typed 1-2") << "1-2" << false << 0.0;
    // Common text conversions accept these two words. Here they must count as no number, since a
    // limit check cannot handle nan.
    QTest::newRow("pasted nan") << "nan" << false << 0.0;
    QTest::newRow("pasted inf") << "inf" << false << 0.0;
    QTest::newRow("overflow") << "1e999" << false << 0.0;
}

void TestFloatSpinEdit::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::optional<double> parsed = ParseDecimalText(text);
    QCOMPARE(parsed.has_value(), ok);
    // An empty optional must not be dereferenced, so the value column is not used in the rows that
    // fail to parse.
    if (ok)
        QCOMPARE(*parsed, value);
}

void TestFloatSpinEdit::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("sense resistor") << 0.165 << "0.165000000000";
    QTest::newRow("upper limit") << 1000.0 << "1000.000000000000";
    QTest::newRow("zero") << 0.0 << "0.000000000000";
    QTest::newRow("negative") << -1.5 << "-1.500000000000";
    // Binary fractions make such a sum slightly inexact; rounding to twelve decimals hides the
    // remainder.
    QTest::newRow("step rest above zero") << 0.165 + 0.01 << "0.175000000000";
    QTest::newRow("negative zero") << -0.0 << "0.000000000000";
    // The subtraction leaves a tiny remainder below zero, which plain formatting would show as
    // "-0.000000000000". The sign must vanish, as for negative zero above.
    QTest::newRow("tiny negative rest") << (0.03 - 0.01) - 0.02 << "0.000000000000";
    QTest::newRow("rounds at 12 digits") << 1.0 / 3.0 << "0.333333333333";
}

void TestFloatSpinEdit::format()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(FormatDecimalText(value), text);
}

void TestFloatSpinEdit::valueReadsText_data()
{
    QTest::addColumn<double>("minValue");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("sense resistor") << 0.0 << "0.165000000000" << 0.165;
    QTest::newRow("pasted abc reads the minimum") << 0.0 << "abc" << 0.0;
    // Reading does not clamp: 5000 is returned although the maximum is 1000. The limits apply when
    // a value is written or the box is left.
    QTest::newRow("beyond the limit reads as typed") << 0.0 << "5000" << 5000.0;
    QTest::newRow("below the limit reads as typed") << 0.0 << "-3" << -3.0;
    // A minimum of 2.5 tells the fallback to the minimum apart from a plain fallback to zero.
    QTest::newRow("empty reads the minimum") << 2.5 << "" << 2.5;
    QTest::newRow("1-2 reads the minimum") << 2.5 << "1-2" << 2.5;
}

void TestFloatSpinEdit::valueReadsText()
{
    QFETCH(double, minValue);
    QFETCH(QString, text);
    QFETCH(double, value);
    TFloatSpinEdit box;
    box.SetMinValue(minValue);
    box.SetMaxValue(1000);
    // setText bypasses the clamping of SetValue and so behaves like text the user has typed.
    box.setText(text);
    QCOMPARE(box.Value(), value);
}

void TestFloatSpinEdit::clamp_data()
{
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("out");

    QTest::newRow("inside") << 0.0 << 1000.0 << 0.165 << 0.165;
    QTest::newRow("above") << 0.0 << 1000.0 << 5000.0 << 1000.0;
    QTest::newRow("below") << 0.0 << 1000.0 << -1.0 << 0.0;
    QTest::newRow("on the limit") << 0.0 << 1000.0 << 1000.0 << 1000.0;
    QTest::newRow("no limits, large") << 0.0 << 0.0 << 1e9 << 1e9;
    QTest::newRow("no limits, negative") << 0.0 << 0.0 << -5.0 << -5.0;
    // Equal limits switch clamping off whatever their value: with 3 and 3 the 7 stays 7.
    QTest::newRow("equal non-zero limits") << 3.0 << 3.0 << 7.0 << 7.0;
}

void TestFloatSpinEdit::clamp()
{
    QFETCH(double, minValue);
    QFETCH(double, maxValue);
    QFETCH(double, in);
    QFETCH(double, out);
    TFloatSpinEdit box;
    box.SetMinValue(minValue);
    box.SetMaxValue(maxValue);
    QCOMPARE(box.ClampValue(in), out);
    // The same input also goes through SetValue, so the written text has to agree with ClampValue.
    box.SetValue(in);
    QCOMPARE(box.text(), FormatDecimalText(out));
}

void TestFloatSpinEdit::writeReplacesOnlyChangedText()
{
    TFloatSpinEdit box;
    box.SetMaxValue(1000);
    QSignalSpy changes(&box, &TFloatSpinEdit::OnChange);
    box.SetValue(0.165);
    QCOMPARE(box.text(), QStringLiteral("0.165000000000"));
    QCOMPARE(changes.count(), 1);
    // The formatted text is equal to the one shown, so nothing is written and no change is
    // signalled.
    box.SetValue(0.165);
    QCOMPARE(changes.count(), 1);
    box.SetValue(5000);
    QCOMPARE(box.text(), QStringLiteral("1000.000000000000"));
    QCOMPARE(changes.count(), 2);
    box.SetValue(2000);  // clamps to what is shown already
    QCOMPARE(changes.count(), 2);
}

// Code that hands the box no number must not leave "nan" or "inf" in it.
void TestFloatSpinEdit::writeOfNoNumber()
{
    TFloatSpinEdit box;
    box.SetMinValue(1);
    box.SetMaxValue(1000);
    // Comparisons with NaN are false, so clamping by comparison alone would let it through. The
    // box takes the minimum instead.
    box.SetValue(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(box.text(), QStringLiteral("1.000000000000"));
    // Infinity lies above the maximum and clamps to it like any other large number.
    box.SetValue(std::numeric_limits<double>::infinity());
    QCOMPARE(box.text(), QStringLiteral("1000.000000000000"));

    TFloatSpinEdit open;
    open.SetMinValue(0);
    open.SetMaxValue(0);
    // With equal limits nothing clamps the infinity, so the box falls back to zero.
    open.SetValue(-std::numeric_limits<double>::infinity());
    QCOMPARE(open.text(), QStringLiteral("0.000000000000"));
}

void TestFloatSpinEdit::normalise_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");  // else by leaving the box
    QTest::addColumn<QString>("text");

    // Text that is no number becomes the minimum, which is 0 for this box, and 5000 becomes the
    // maximum of 1000. Enter and leaving the box must give the same result.
    QTest::newRow("pasted abc, leave") << "abc" << false << "0.000000000000";
    QTest::newRow("typed 5000, leave") << "5000" << false << "1000.000000000000";
    QTest::newRow("typed 5000, Enter") << "5000" << true << "1000.000000000000";
    QTest::newRow("below the limit, Enter") << "-3" << true << "0.000000000000";
    QTest::newRow("short form, leave") << "0.5" << false << "0.500000000000";
    QTest::newRow("lone minus, Enter") << "-" << true << "0.000000000000";
}

void TestFloatSpinEdit::normalise()
{
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QString, text);

    TFloatSpinEdit box;
    makeRSense(box);
    box.setText(typed);
    QCOMPARE(box.text(), typed);  // nothing happens while the user is still typing
    // The counter runs through the whole program, so only the difference counts.
    const int beeps = SystemBeepCount();
    if (byEnter) {
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(SystemBeepCount(), beeps + 1);  // Enter is no character the box takes
    } else {
        loseFocus(box);
        // Leaving the box corrects the text without a sound, even if the text was no number.
        QCOMPARE(SystemBeepCount(), beeps);
    }
    QCOMPARE(box.text(), text);
}

void TestFloatSpinEdit::leavingForAnotherWindowKeepsTheText()
{
    TFloatSpinEdit box;
    makeRSense(box);
    box.setText(QStringLiteral("5000"));
    // Switching to another window or opening a popup is not the end of the entry: the user may
    // come back and go on typing, so 5000 stays although it exceeds the limit.
    loseFocus(box, Qt::ActiveWindowFocusReason);
    QCOMPARE(box.text(), QStringLiteral("5000"));
    loseFocus(box, Qt::PopupFocusReason);
    QCOMPARE(box.text(), QStringLiteral("5000"));
    // A click on something else does end the entry, and the same text is now clamped.
    loseFocus(box, Qt::MouseFocusReason);
    QCOMPARE(box.text(), QStringLiteral("1000.000000000000"));
}

void TestFloatSpinEdit::stepping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");

    QTest::newRow("up on 0.165") << "0.165000000000" << int(Qt::Key_Up) << false << "0.175000000000" << 0;
    QTest::newRow("down on 0.165") << "0.165000000000" << int(Qt::Key_Down) << false << "0.155000000000" << 0;
    // Stepping on a limit changes nothing and makes no sound; only a read-only box beeps.
    QTest::newRow("up on the limit") << "1000.000000000000" << int(Qt::Key_Up) << false << "1000.000000000000" << 0;
    QTest::newRow("down on the limit") << "0.000000000000" << int(Qt::Key_Down) << false << "0.000000000000" << 0;
    // "abc" reads as the minimum 0, and one step of 0.01 leads to 0.01.
    QTest::newRow("up from no number steps from the minimum") << "abc" << int(Qt::Key_Up) << false
                                                              << "0.010000000000" << 0;
    // The step starts from the text as typed: 5000 + 0.01 is clamped to 1000 when it is written.
    QTest::newRow("up beyond the limit") << "5000" << int(Qt::Key_Up) << false << "1000.000000000000" << 0;
    QTest::newRow("read only beeps") << "0.165000000000" << int(Qt::Key_Up) << true << "0.165000000000" << 1;
    QTest::newRow("read only beeps down") << "0.165000000000" << int(Qt::Key_Down) << true << "0.165000000000" << 1;
}

void TestFloatSpinEdit::stepping()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(bool, readOnly);
    QFETCH(QString, after);
    QFETCH(int, beeps);

    // The keys and the methods must agree, so each row runs both ways.
    for (bool byKey : {true, false}) {
        TFloatSpinEdit box;
        makeRSense(box);
        box.setText(text);
        box.SetReadOnly(readOnly);
        const int before = SystemBeepCount();
        if (byKey)
            QTest::keyClick(&box, Qt::Key(key));
        else if (key == Qt::Key_Up)
            box.StepUp();
        else
            box.StepDown();
        QCOMPARE(box.text(), after);
        QCOMPARE(SystemBeepCount() - before, beeps);
    }
}

void TestFloatSpinEdit::arrowButtonSteps()
{
    QWidget window;
    // The window owns the box and deletes it, so the test must not.
    auto* box = new TFloatSpinEdit(&window);
    makeRSense(*box);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // From 0.165 one click up gives 0.175; the two clicks down then go through 0.165 to 0.155.
    QTest::mouseClick(box->Button()->UpButton(), Qt::LeftButton);
    QCOMPARE(box->text(), QStringLiteral("0.175000000000"));
    QTest::mouseClick(box->Button()->DownButton(), Qt::LeftButton);
    QTest::mouseClick(box->Button()->DownButton(), Qt::LeftButton);
    QCOMPARE(box->text(), QStringLiteral("0.155000000000"));
    QVERIFY(box->hasFocus());  // the arrows pass the focus to the box
}

// The held arrow repeats on the toolkit's auto-repeat: first after 400 ms, then every 100 ms.
void TestFloatSpinEdit::arrowsRepeatWhileHeld()
{
    TFloatSpinEdit box;
    for (QToolButton* arrow : {box.Button()->UpButton(), box.Button()->DownButton()}) {
        // The timing is read from the buttons' settings, so the test need not hold an arrow down
        // and wait.
        QVERIFY(arrow->autoRepeat());
        QCOMPARE(arrow->autoRepeatDelay(), 400);
        QCOMPARE(arrow->autoRepeatInterval(), 100);
    }
}

void TestFloatSpinEdit::typedCharacters_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("editorEnabled");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");   // the key's character; empty for keys without one
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");

    QTest::newRow("digit") << "12" << true << int(Qt::Key_5) << "5" << "125" << 0;
    QTest::newRow("decimal point") << "12" << true << int(Qt::Key_Period) << "." << "12." << 0;
    // The filter looks at the character alone and not at its place, so "12-" can be typed. It is
    // no number, and the box corrects it only on Enter or on leaving.
    QTest::newRow("minus") << "12" << true << int(Qt::Key_Minus) << "-" << "12-" << 0;
    QTest::newRow("plus") << "12" << true << int(Qt::Key_Plus) << "+" << "12+" << 0;
    QTest::newRow("letter is dropped") << "12" << true << int(Qt::Key_A) << "a" << "12" << 1;
    QTest::newRow("comma is dropped") << "12" << true << int(Qt::Key_Comma) << "," << "12" << 1;
    QTest::newRow("blank is dropped") << "12" << true << int(Qt::Key_Space) << " " << "12" << 1;
    QTest::newRow("exponent is dropped") << "12" << true << int(Qt::Key_E) << "e" << "12" << 1;
    QTest::newRow("backspace works") << "12" << true << int(Qt::Key_Backspace) << "\b" << "1" << 0;
    // Delete carries a control character as its text. With the cursor at the end it has nothing to
    // remove, but it must not be taken for a refused character and beep.
    QTest::newRow("delete is no refused character") << "12" << true << int(Qt::Key_Delete) << "\x7f" << "12" << 0;
    QTest::newRow("left arrow works") << "12" << true << int(Qt::Key_Left) << "" << "12" << 0;
    QTest::newRow("locked: digit is dropped") << "12" << false << int(Qt::Key_5) << "5" << "12" << 1;
    // With the editor locked, keys that would change the text are refused with a beep, Backspace
    // included, while Escape still passes for the window's use.
    QTest::newRow("locked: backspace is dropped") << "12" << false << int(Qt::Key_Backspace) << "\b" << "12" << 1;
    QTest::newRow("locked: escape passes") << "12" << false << int(Qt::Key_Escape) << "\x1b" << "12" << 0;
}

void TestFloatSpinEdit::typedCharacters()
{
    QFETCH(QString, start);
    QFETCH(bool, editorEnabled);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(int, beeps);

    TFloatSpinEdit box;
    box.SetMaxValue(1000);
    box.setText(start);
    // With the cursor at the end, a digit is appended and Backspace removes the last character, as
    // the expected texts assume.
    box.setCursorPosition(int(start.size()));
    box.SetEditorEnabled(editorEnabled);
    const int before = SystemBeepCount();
    // Built by hand so that the key and its text are set exactly as the row says, control
    // characters included.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&box, &press);
    QCOMPARE(box.text(), after);
    QCOMPARE(SystemBeepCount() - before, beeps);
    // Left does not change the text, so only the moved cursor proves that the key got through.
    if (key == Qt::Key_Left)
        QCOMPARE(box.cursorPosition(), int(start.size()) - 1);
}

// MaxLength limits what the user types and pastes, never the text the box is given.
void TestFloatSpinEdit::maxLength()
{
    TFloatSpinEdit box;
    makeRSense(box);
    QCOMPARE(box.text(), QStringLiteral("0.165000000000"));

    box.setCursorPosition(int(box.text().size()));
    // The text is already longer than six characters. The key must add nothing, and the text must
    // not be cut down to the limit either.
    QTest::keyClick(&box, Qt::Key_7);
    QCOMPARE(box.text(), QStringLiteral("0.165000000000"));

    box.selectAll();
    // The selection is replaced, which makes room for six characters: "12.345" goes in and the
    // last two digits are dropped.
    QTest::keyClicks(&box, QStringLiteral("12.34567"));
    QCOMPARE(box.text(), QStringLiteral("12.345"));

    box.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("123456789"));
    // Pasting fills the box up to the limit: nine digits leave the first six.
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.text(), QStringLiteral("123456"));
}

void TestFloatSpinEdit::pasteAndCut_data()
{
    QTest::addColumn<bool>("editorEnabled");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("editable") << true << false << true;
    QTest::newRow("editor locked") << false << false << false;
    QTest::newRow("read only") << true << true << false;
    // Either lock is enough to refuse paste and cut; this row shows that the two together do not
    // cancel out.
    QTest::newRow("both") << false << true << false;
}

void TestFloatSpinEdit::pasteAndCut()
{
    QFETCH(bool, editorEnabled);
    QFETCH(bool, readOnly);
    QFETCH(bool, allowed);

    TFloatSpinEdit box;
    box.SetMaxValue(1000);
    box.setText(QStringLiteral("0.5"));
    box.SetEditorEnabled(editorEnabled);
    box.SetReadOnly(readOnly);

    // Two cases in one text: letters, which the typing filter would refuse but a paste lets in,
    // and a second line, which must not reach the box.
    QGuiApplication::clipboard()->setText(QStringLiteral("abc\nsecond line"));
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box.text(), allowed ? QStringLiteral("abc") : QStringLiteral("0.5"));
    if (allowed) {
        QCOMPARE(box.Value(), 0.0);  // pasted letters read as MinValue
        loseFocus(box);
        QCOMPARE(box.text(), QStringLiteral("0.000000000000"));
    }

    box.setText(QStringLiteral("0.25"));
    // A known clipboard text shows whether a refused cut really left the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
    // An allowed cut leaves the box empty; no number is put in until the box is left or written
    // to.
    QCOMPARE(box.text(), allowed ? QString() : QStringLiteral("0.25"));
    QCOMPARE(QGuiApplication::clipboard()->text(), allowed ? QStringLiteral("0.25") : QStringLiteral("untouched"));
}

void TestFloatSpinEdit::autoSelect_data()
{
    QTest::addColumn<bool>("autoSelect");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("selected");

    QTest::newRow("tab") << true << int(Qt::TabFocusReason) << true;
    QTest::newRow("back tab") << true << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("access key") << true << int(Qt::ShortcutFocusReason) << true;
    // Focus given by code selects the text just as keyboard focus does; with the property off,
    // neither does.
    QTest::newRow("by code") << true << int(Qt::OtherFocusReason) << true;
    QTest::newRow("off: tab") << false << int(Qt::TabFocusReason) << false;
    QTest::newRow("off: by code") << false << int(Qt::OtherFocusReason) << false;
}

void TestFloatSpinEdit::autoSelect()
{
    QFETCH(bool, autoSelect);
    QFETCH(int, reason);
    QFETCH(bool, selected);

    TFloatSpinEdit box;
    makeRSense(box);
    box.SetAutoSelect(autoSelect);
    // Starts without a selection, so that only the focus event can be the cause of one.
    box.deselect();
    gainFocus(box, Qt::FocusReason(reason));
    QCOMPARE(box.selectedText() == box.text(), selected);
}

// A click into the box leaves the text unselected, so the click can place the cursor.
void TestFloatSpinEdit::clickIntoTheBoxSelectsNothing()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* box = new TFloatSpinEdit(&window);
    layout->addWidget(other);
    layout->addWidget(box);
    makeRSense(*box);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus must start elsewhere, or the click would not bring a focus change for the box to
    // react to.
    other->setFocus();
    QVERIFY(other->hasFocus());

    // Ten pixels from the left edge is inside the text and well clear of the arrows on the right.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(10, box->height() / 2));
    QVERIFY(box->hasFocus());
    QVERIFY(!box->hasSelectedText());

    other->setFocus(Qt::TabFocusReason);
    // The same box does select its text on Tab, so the missing selection after the click is due to
    // the focus reason alone.
    box->setFocus(Qt::TabFocusReason);
    QCOMPARE(box->selectedText(), box->text());
}

void TestFloatSpinEdit::minHeight_data()
{
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<int>("systemFontHeight");
    QTest::addColumn<int>("minHeight");

    // The second term is a quarter of the smaller of the two font heights, rounded down: 13 / 4
    // gives 3, while 20 against 16 gives 16 / 4 = 4. The totals are 22, 30 and 26.
    QTest::newRow("small font") << 13 << 16 << 13 + 3 + 4 + 2;
    QTest::newRow("large font") << 20 << 16 << 20 + 4 + 4 + 2;
    QTest::newRow("equal") << 16 << 16 << 16 + 4 + 4 + 2;
}

void TestFloatSpinEdit::minHeight()
{
    QFETCH(int, fontHeight);
    QFETCH(int, systemFontHeight);
    QFETCH(int, minHeight);
    QCOMPARE(FloatSpinMinHeight(fontHeight, systemFontHeight, 1), minHeight);

    // A box asked to be lower than its minimum height keeps the minimum.
    TFloatSpinEdit box;
    // Three pixels is far below any usable height, so the minimum must win over the requested
    // size.
    box.resize(100, 3);
    QCOMPARE(box.height(), box.MinHeight());
    QVERIFY(box.MinHeight() > QFontMetrics(box.font()).height());
}

void TestFloatSpinEdit::buttonPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("themed");
    QTest::addColumn<QRect>("place");

    // Themed arrows keep clear of the frame: 82 + 15 = 97 leaves three columns on the right, and 2
    // + 19 = 21 leaves three rows below.
    QTest::newRow("themed") << QSize(100, 24) << true << QRect(82, 2, 15, 19);
    // Classic arrows touch the right edge, 85 + 15 = 100, and leave one row above and two below.
    QTest::newRow("classic") << QSize(100, 24) << false << QRect(85, 1, 15, 21);
}

void TestFloatSpinEdit::buttonPlace()
{
    QFETCH(QSize, size);
    QFETCH(bool, themed);
    QFETCH(QRect, place);
    QCOMPARE(FloatSpinButtonRect(size.width(), size.height(), 15, themed), place);
}

// After a resize the arrows sit inside the box's right edge and the text stops short of them.
void TestFloatSpinEdit::layoutKeepsTextClearOfArrows()
{
    TFloatSpinEdit box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.resize(120, 40);
    const QRect arrows = box.Button()->geometry();
    // The placed button must match the themed calculation for the new size: x is 120 - 15 - 3 =
    // 102.
    QCOMPARE(arrows, FloatSpinButtonRect(120, 40, 15, true));
    QVERIFY(box.rect().contains(arrows));
    // The text margin is the button's width of 15 plus a gap of 2, so long text does not run under
    // the arrows.
    QCOMPARE(box.textMargins().right(), 15 + 2);
    // The text rectangle leaves out the same 17 pixels, 116 - 17 = 99 wide, and is one pixel
    // higher than the given 36.
    QCOMPARE(FloatSpinTextRect(116, 36, 15), QRect(0, 0, 116 - 15 - 2, 37));
}

// The shared main has already created the application object that the widgets need, so this file
// has no test main of its own. The returned value is nonzero when a test failed.
int runFloatSpinEditTests(int argc, char** argv)
{
    TestFloatSpinEdit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_float_spin_edit.moc"

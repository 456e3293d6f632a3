// The two ControlAccess implementations side by side: every case runs once over a fresh
// window (WindowControls) and once over the window-free tool's value holders, and both must
// give the same answers. The start values are stated here as literals, apart from the table
// both are built from.
#include "app/error_guard.h"
#include "app/form_evalq74_main.h"
#include "app/window_controls.h"
#include "config/register_ops.h"
#include "config/value_holder_controls.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <limits>
#include <memory>
#include <stdexcept>

using namespace evalq74::config;
using namespace evalq74::app;
using namespace evalq74::ui;

namespace {

/// One implementation under test, fresh, with a way to put text into a box as typing would.
class Subject
{
public:
    // Builds just one of the two implementations. The window variant leaves holders_ unfilled, and
    // the other leaves window_ null, which is how the methods below tell them apart. The click
    // reaction captures this, so a Subject has to stay where it was built.
    explicit Subject(bool window)
    {
        if (window) {
            window_ = std::make_unique<TFormEvalQ74Main>();
            windowControls_ = std::make_unique<WindowControls>(*window_);
        } else {
            AddWindowControls(holders_);
            // As the window-free tool binds it.
            holders_.SetClickReaction(QStringLiteral("CheckDrvCtrlIntpol"), [this] { ApplyIntpolReaction(holders_); });
        }
    }

    // The cast gives both branches the common type ControlAccess&, so the conditional yields a
    // reference to the real object and not a copy.
    ControlAccess& controls() { return window_ ? static_cast<ControlAccess&>(*windowControls_) : holders_; }

    /// Replaces the text of an integer or decimal box without normalising it.
    void setText(const QString& name, const QString& text)
    {
        // Text is put in behind the ControlAccess interface, because SetIntegerValue would clamp
        // it: for EditChopConfHyst, 99 set as a value shows 63, while 99 put in as text must stay
        // 99.
        if (!window_)
            return holders_.SetText(name, text);
        // The name may belong to either of two edit classes, so each is tried in turn, and
        // findChild gives null when name and class do not both match.
        if (auto* spin = window_->findChild<IntSpinEdit*>(name))
            return spin->SetText(text);
        if (auto* decimal = window_->findChild<TFloatSpinEdit*>(name))
            return decimal->setText(text);
        // QFAIL marks the test as failed but returns only from this method, so the caller still
        // goes on to its reads.
        QFAIL("no box of that name");
    }

private:
    // Members are destroyed in reverse order, so windowControls_ goes before the window it was
    // built over. Keep this order.
    std::unique_ptr<TFormEvalQ74Main> window_;
    std::unique_ptr<WindowControls> windowControls_;
    ValueHolderControls holders_;
};

/// What a case does before it reads.
enum class Action { None, SetListIndex, SetListText, SetChecked, SetInteger, SetText, SetDecimal, SetCaption, Disable };

// Applies one action from the table. The QVariant is converted to what the action needs, and None
// and Disable ignore it.
void perform(Subject& subject, Action action, const QString& name, const QVariant& argument)
{
    ControlAccess& c = subject.controls();
    switch (action) {
    case Action::None:
        break;
    case Action::SetListIndex:
        c.SetListIndex(name, argument.toInt());
        break;
    case Action::SetListText:
        c.SetListText(name, argument.toString());
        break;
    case Action::SetChecked:
        c.SetChecked(name, argument.toBool());
        break;
    case Action::SetInteger:
        c.SetIntegerValue(name, argument.toLongLong());
        break;
    // The one action that goes through the Subject and not through ControlAccess, since it must
    // leave the text unclamped.
    case Action::SetText:
        subject.setText(name, argument.toString());
        break;
    case Action::SetDecimal:
        c.SetDecimalValue(name, argument.toDouble());
        break;
    case Action::SetCaption:
        c.SetCaption(name, argument.toString());
        break;
    case Action::Disable:
        c.SetEnabled(name, false);
        break;
    }
}

/// Reads one value by its key: "index", "text", "count", "checked", "integer", "whole" (an
/// invalid QVariant for none), "typed", "decimal", "caption" or "enabled"; "KEY:NAME" reads
/// another control.
QVariant read(const ControlAccess& c, const QString& name, const QString& key)
{
    // For "text:CbDrvCtrlMRes" the colon is at 4, so the call repeats with the name CbDrvCtrlMRes
    // and the key "text", and the name passed in is dropped. This lets a row check what an action
    // did to a different control.
    if (const qsizetype colon = key.indexOf(u':'); colon >= 0)
        return read(c, key.mid(colon + 1), key.left(colon));
    if (key == u"index")
        return c.ListIndex(name);
    if (key == u"text")
        return c.ListText(name);
    if (key == u"count")
        return c.ListCount(name);
    if (key == u"checked")
        return c.IsChecked(name);
    if (key == u"integer")
        return c.IntegerValue(name);
    // An invalid QVariant keeps "no whole number" apart from a real 0. The text "abc" in a box
    // that starts at 0 reads as integer 0 but has no whole value.
    if (key == u"whole") {
        const std::optional<int> n = c.WholeNumber(name);
        return n ? QVariant(*n) : QVariant();
    }
    if (key == u"typed")
        return c.TypedValue(name);
    if (key == u"decimal")
        return c.DecimalValue(name);
    if (key == u"caption")
        return c.Caption(name);
    if (key == u"enabled")
        return c.IsEnabled(name);
    // A misspelt key in a table is a mistake in the test, so it ends the whole run instead of
    // failing one row.
    qFatal("unknown read %s", qPrintable(key));
}

/// Adds a row for each implementation.
template <typename... Values>
void bothRows(const char* name, const Values&... values)
{
    for (const bool window : {true, false})
        ((QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(window ? u"window" : u"holders", QLatin1String(name))))
          << window)
         << ... << values);
}

QStringList itemTexts(std::initializer_list<const char*> texts)
{
    QStringList list;
    // The texts are decoded as UTF-8 because items such as "2µs" hold a character beyond ASCII.
    // Read as Latin-1, its two bytes would become two characters and the comparison would fail.
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

// The macro must stand at global scope, so it comes after the unnamed namespace is closed, and
// before cases_data() uses Action as a column type.
Q_DECLARE_METATYPE(Action)

class TstControlAccess : public QObject
{
    Q_OBJECT

private:
    // Texts passed to the error reporter while the tests run. A passing row leaves it empty.
    QStringList reports;

private slots:
    // Qt Test knows these three by name: initTestCase runs once before all tests, cleanup after
    // each row, and cleanupTestCase once at the end.
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void startValues_data();
    void startValues();
    void integerRanges_data();
    void integerRanges();
    void cases_data();
    void cases();
    void unknownNameOrOtherKindThrows_data();
    void unknownNameOrOtherKindThrows();
};

void TstControlAccess::initTestCase()
{
    // The reporter is shared by the whole program and the lambda holds this, which is why
    // cleanupTestCase() has to take it out again.
    evalq74::app::SetErrorReporter([this](const QString& text) { reports << text; });
}

void TstControlAccess::cleanup()
{
    // An error that was caught and reported, not thrown, would otherwise go unnoticed when the
    // values read still happen to be right.
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n')));
}

void TstControlAccess::cleanupTestCase()
{
    evalq74::app::SetErrorReporter({});
}

// Every list's items in order and its start selection; every other control's start value.
void TstControlAccess::startValues_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QVariantMap>("reads");

    // The start selection shared by all the lists. The full step list adds its text to it, as the
    // only one whose text can be edited.
    const QVariantMap firstItem{{"index", 0}};
    bothRows("MRES", QString("CbDrvCtrlMRes"), itemTexts({"Fullstep", "2", "4", "8", "16", "32", "64", "128", "256"}), firstItem);
    bothRows("TBL", QString("CbChopConfTbl"), itemTexts({"16 clocks", "24 clocks", "36 clocks", "54 clocks"}), firstItem);
    bothRows("CSYNC", QString("CbChopConfCSync"), itemTexts({"free", "synchronized"}), firstItem);
    bothRows("CDIR", QString("CbChopConfCDir"), itemTexts({"WVU", "UVW"}), firstItem);
    bothRows("FTIMIN", QString("CbFtConfFTIMin"), itemTexts({"1/2 CS", "1/4 CS"}), firstItem);
    // The order of the items is part of the test, since code selects them by index. This list runs
    // downwards, so index 0 is "32" and index 3 is "1", while the next one runs upwards.
    bothRows("FTDN", QString("CbFtConfFTDN"), itemTexts({"32", "8", "2", "1"}), firstItem);
    bothRows("FTUP", QString("CbFtConfFTUP"), itemTexts({"1", "2", "4", "8"}), firstItem);
    // SLPH and SLPL look alike but differ: items 1 and 2 carry "+ tc" only in SLPH.
    bothRows("SLPH", QString("CbDrvConfSLPH"), itemTexts({"0 - min", "1 - min + tc", "2 - med + tc", "3 - max"}), firstItem);
    bothRows("SLPL", QString("CbDrvConfSLPL"), itemTexts({"0 - min", "1 - min", "2 - med", "3 - max"}), firstItem);
    bothRows("TS2G", QString("CbDrvConfTS2G"), itemTexts({"2µs", "1µs", "0.75µs", "0.5µs"}), firstItem);
    bothRows("VSENSE", QString("CbDrvConfVSense"), itemTexts({"1/18 VDD", "1/36 VDD"}), firstItem);
    bothRows("clock", QString("CbClockFreq"), itemTexts({"16 MHz", "8 MHz", "4 MHz", "2 MHz", "1 MHz", "500 kHz", "250 kHz"}),
             firstItem);
    bothRows("full steps", QString("CbMotorFullSteps"), itemTexts({"300", "600"}), QVariantMap{{"index", 0}, {"text", "300"}});

    for (const char* check : {"CheckDrvCtrlIntpol", "CheckDrvCtrlDEdge", "CheckChopConfRndTf", "CheckChopConfNoSlowDecay",
                              "CheckLWSConfSFilt", "CheckLWSConfSSpd", "CheckDrvConfDisS2G", "CheckDrvConfSDOff"})
        bothRows(check, QString(check), QStringList(), QVariantMap{{"checked", false}, {"enabled", true}});
    // The start value is 0 and not the lower limit. This matters for EditLWSConfLWT and
    // EditStepDirVelocity, whose ranges reach below zero. All three ways of reading a number must
    // agree on it.
    for (const char* spin : {"EditChopConfTOff", "EditChopConfHyst", "EditFtConfFTMax", "EditFtConfFTMin", "EditLWSConfLWT",
                             "EditLWSConfCurrentScale", "EditStepDirAcceleration", "EditStepDirVelocity",
                             "EditStepDirPosition"})
        bothRows(spin, QString(spin), QStringList(), QVariantMap{{"integer", 0}, {"whole", 0}, {"typed", 0}});
    // The one numeric control here that does not start at 0.
    bothRows("sense resistor", QString("EditRSense"), QStringList(), QVariantMap{{"decimal", 0.165}});
    bothRows("MRES label", QString("LblDrvCtrlMRes"), QStringList(), QVariantMap{{"caption", "MRES - micro step resolution"}});
    bothRows("RMS", QString("StaticCurrentRMS"), QStringList(), QVariantMap{{"caption", "0.0"}});
    bothRows("peak", QString("StaticCurrentPeak"), QStringList(), QVariantMap{{"caption", "0.0"}});
    bothRows("rpm", QString("StaticMotorRPM"), QStringList(), QVariantMap{{"caption", "0"}});
    bothRows("rps", QString("StaticMotorRPS"), QStringList(), QVariantMap{{"caption", "0"}});
}

void TstControlAccess::startValues()
{
    QFETCH(bool, window);
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    QFETCH(QVariantMap, reads);
    Subject subject(window);
    ControlAccess& c = subject.controls();
    // The start values have to be read before the loop below, which moves the selection.
    for (auto it = reads.cbegin(); it != reads.cend(); ++it)
        QCOMPARE(read(c, name, it.key()), it.value());
    // An empty item list marks a control that is not a list, so there is nothing more to walk
    // through.
    if (items.isEmpty())
        return;
    // The count is compared first because the loop visits only the expected items and would miss
    // an extra one at the end.
    QCOMPARE(c.ListCount(name), items.size());
    for (int i = 0; i < items.size(); ++i) {
        // Selecting each index and reading its text back checks the items through the interface
        // alone, so the same loop serves both implementations.
        c.SetListIndex(name, i);
        QCOMPARE(c.ListText(name), items[i]);
    }
}

// A value beyond either end shows the limit: the range, seen through the seam.
void TstControlAccess::integerRanges_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    bothRows("TOFF", QString("EditChopConfTOff"), 0, 15);
    bothRows("HYST", QString("EditChopConfHyst"), 0, 63);
    bothRows("FTMAX", QString("EditFtConfFTMax"), 0, 15);
    bothRows("FTMIN", QString("EditFtConfFTMin"), 0, 15);
    // The range is not symmetric: the lower limit is one further from zero than the upper.
    bothRows("LWT", QString("EditLWSConfLWT"), -64, 63);
    bothRows("CS", QString("EditLWSConfCurrentScale"), 0, 31);
    bothRows("acceleration", QString("EditStepDirAcceleration"), 0, 131000);
    bothRows("velocity", QString("EditStepDirVelocity"), -131000, 131000);
    // The full range of an int. No int lies beyond these limits, so integerRanges() needs a
    // separate branch for this box.
    bothRows("position", QString("EditStepDirPosition"), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void TstControlAccess::integerRanges()
{
    QFETCH(bool, window);
    QFETCH(QString, name);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    Subject subject(window);
    ControlAccess& c = subject.controls();
    // The extreme 64-bit values check that clamping comes before narrowing to int. Cut to 32 bits
    // first, the largest qint64 would become -1, and EditChopConfHyst would show 0 and not 63.
    // Likewise the smallest would become 0, and the velocity box would miss -131000.
    c.SetIntegerValue(name, std::numeric_limits<qint64>::max());
    QCOMPARE(c.IntegerValue(name), maximum);
    c.SetIntegerValue(name, std::numeric_limits<qint64>::min());
    QCOMPARE(c.IntegerValue(name), minimum);
    // Text one past a limit reads as typed, clamped only as a value.
    subject.setText(name, QString::number(qint64(maximum) + 1));
    // For EditChopConfHyst the text is "64": TypedValue gives 64 and IntegerValue 63. The
    // condition also keeps maximum + 1 from overflowing an int. The position box fails it, because
    // its text is "2147483648".
    if (maximum < std::numeric_limits<int>::max()) {
        QCOMPARE(c.TypedValue(name), maximum + 1);
        QCOMPARE(c.IntegerValue(name), maximum);
    } else {
        // Beyond a 32-bit number: no whole number at all.
        QCOMPARE(c.TypedValue(name), minimum);
        // TypedValue falls back to the minimum for text it cannot read, and that is a valid value
        // too. Only WholeNumber shows that there was no number.
        QVERIFY(!c.WholeNumber(name));
    }
}

// Each row gives one action on a fresh Subject and the values to be read after it. Keys of the
// form KEY:NAME check the effect on another control.
void TstControlAccess::cases_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QVariantMap>("reads");

    using A = Action;
    // An invalid QVariant with two uses: the unused argument of Disable, and the expected "whole"
    // value where the text holds no whole number.
    const QVariant none;
    // Lists by index.
    bothRows("list: an index selects its item", QString("CbChopConfTbl"), A::SetListIndex, QVariant(2),
             QVariantMap{{"index", 2}, {"text", "36 clocks"}, {"count", 4}});
    bothRows("list: the last index", QString("CbClockFreq"), A::SetListIndex, QVariant(6),
             QVariantMap{{"index", 6}, {"text", "250 kHz"}});
    // The list has two items, so index 2 is the first one outside. Lists do not clamp as the
    // integer boxes do: an index outside clears the selection to -1 with empty text.
    bothRows("list: one past the end clears", QString("CbChopConfCDir"), A::SetListIndex, QVariant(2),
             QVariantMap{{"index", -1}, {"text", ""}});
    bothRows("list: a negative index clears", QString("CbDrvConfVSense"), A::SetListIndex, QVariant(-5),
             QVariantMap{{"index", -1}, {"text", ""}});
    bothRows("list: a far index clears", QString("CbDrvCtrlMRes"), A::SetListIndex, QVariant(255),
             QVariantMap{{"index", -1}, {"text", ""}});
    // Editable list by index and by text.
    bothRows("editable list: an index shows its item", QString("CbMotorFullSteps"), A::SetListIndex, QVariant(1),
             QVariantMap{{"index", 1}, {"text", "600"}});
    // Setting the text moves the index as well, so the two cannot disagree.
    bothRows("editable list: an item's text selects it", QString("CbMotorFullSteps"), A::SetListText, QVariant("600"),
             QVariantMap{{"index", 1}, {"text", "600"}});
    // Text that is no item stays in the box with index -1. The count of 2 shows that it was not
    // added to the list.
    bothRows("editable list: other text selects none", QString("CbMotorFullSteps"), A::SetListText, QVariant("200"),
             QVariantMap{{"index", -1}, {"text", "200"}, {"count", 2}});
    // The trailing blank is neither trimmed nor ignored in the comparison, so "600 " does not
    // select "600".
    bothRows("editable list: an item's text only when exact", QString("CbMotorFullSteps"), A::SetListText,
             QVariant("600 "), QVariantMap{{"index", -1}, {"text", "600 "}});
    bothRows("editable list: empty text", QString("CbMotorFullSteps"), A::SetListText, QVariant(""),
             QVariantMap{{"index", -1}, {"text", ""}});
    // Check boxes, and the INTPOL reaction a change runs.
    bothRows("check box: ticked", QString("CheckDrvConfSDOff"), A::SetChecked, QVariant(true), QVariantMap{{"checked", true}});
    // Ticking the box runs a reaction that selects "16" in the MRES list and disables both the
    // list and its label. Both implementations must end in this state, though each has its own way
    // of running the reaction.
    bothRows("INTPOL ticked locks MRES at 16", QString("CheckDrvCtrlIntpol"), A::SetChecked, QVariant(true),
             QVariantMap{{"checked", true},
                         {"text:CbDrvCtrlMRes", "16"},
                         {"enabled:CbDrvCtrlMRes", false},
                         {"enabled:LblDrvCtrlMRes", false}});
    // The reaction belongs to a change of state, not to the call. Setting a clear box to clear
    // must leave MRES at its first item.
    bothRows("check box: set clear while clear runs no reaction", QString("CheckDrvCtrlIntpol"), A::SetChecked,
             QVariant(false), QVariantMap{{"checked", false}, {"index:CbDrvCtrlMRes", 0}});
    // Integer boxes: clamping, and texts that are no whole number.
    bothRows("integer: set beyond the top", QString("EditChopConfHyst"), A::SetInteger, QVariant(99),
             QVariantMap{{"integer", 63}, {"whole", 63}, {"typed", 63}});
    bothRows("integer: set below the bottom", QString("EditLWSConfLWT"), A::SetInteger, QVariant(-1000),
             QVariantMap{{"integer", -64}, {"typed", -64}});
    bothRows("integer: typed beyond the top", QString("EditChopConfHyst"), A::SetText, QVariant("99"),
             QVariantMap{{"integer", 63}, {"whole", 63}, {"typed", 99}});
    bothRows("integer: typed negative", QString("EditStepDirVelocity"), A::SetText, QVariant("-500"),
             QVariantMap{{"integer", -500}, {"whole", -500}, {"typed", -500}});
    // Blanks around a whole number are accepted, unlike the blank after a list text above.
    bothRows("integer: blanks around", QString("EditChopConfTOff"), A::SetText, QVariant(" 7 "),
             QVariantMap{{"integer", 7}, {"whole", 7}});
    bothRows("integer: letters", QString("EditChopConfHyst"), A::SetText, QVariant("abc"),
             QVariantMap{{"integer", 0}, {"whole", none}, {"typed", 0}});
    // The fallback is the box's minimum and not zero. The row with letters cannot show this, since
    // its box has a minimum of 0, but here it is -131000.
    bothRows("integer: empty reads as the minimum", QString("EditStepDirVelocity"), A::SetText, QVariant(""),
             QVariantMap{{"integer", -131000}, {"whole", none}, {"typed", -131000}});
    // The text is not cut down to 1: whatever is not wholly an integer counts as no number.
    bothRows("integer: a decimal", QString("EditFtConfFTMax"), A::SetText, QVariant("1.5"),
             QVariantMap{{"integer", 0}, {"whole", none}});
    bothRows("integer: a lone minus", QString("EditLWSConfLWT"), A::SetText, QVariant("-"),
             QVariantMap{{"integer", -64}, {"whole", none}});
    // Neither 1000 nor 1 is accepted as a reading, so a separator is never skipped and reading
    // never stops halfway.
    bothRows("integer: thousands separator", QString("EditStepDirAcceleration"), A::SetText, QVariant("1,000"),
             QVariantMap{{"integer", 0}, {"whole", none}});
    // Only decimal digits count. Neither 16 nor the leading 0 is taken as a whole number.
    bothRows("integer: hexadecimal", QString("EditStepDirAcceleration"), A::SetText, QVariant("0x10"),
             QVariantMap{{"integer", 0}, {"whole", none}});
    // The decimal box: values, clamping and texts that are no finite number.
    bothRows("decimal: a value", QString("EditRSense"), A::SetDecimal, QVariant(0.22), QVariantMap{{"decimal", 0.22}});
    // Values set by code are held between 0 and 1000.
    bothRows("decimal: beyond the top", QString("EditRSense"), A::SetDecimal, QVariant(5000.0), QVariantMap{{"decimal", 1000.0}});
    bothRows("decimal: below the bottom", QString("EditRSense"), A::SetDecimal, QVariant(-5.0), QVariantMap{{"decimal", 0.0}});
    // Infinity is clamped like any other value that is too large. NaN, in the next row, compares
    // false with both limits, so a plain comparison would let it through. It has to end as 0.
    bothRows("decimal: infinity", QString("EditRSense"), A::SetDecimal, QVariant(std::numeric_limits<double>::infinity()),
             QVariantMap{{"decimal", 1000.0}});
    bothRows("decimal: no number", QString("EditRSense"), A::SetDecimal, QVariant(std::numeric_limits<double>::quiet_NaN()),
             QVariantMap{{"decimal", 0.0}});
    // Typed text is not clamped here: 2000 reads as 2000 although SetDecimalValue stops at 1000.
    // The integer boxes differ, since IntegerValue clamps typed text as well.
    bothRows("decimal text: typed beyond the top", QString("EditRSense"), A::SetText, QVariant("2000"),
             QVariantMap{{"decimal", 2000.0}});
    bothRows("decimal text: with an exponent", QString("EditRSense"), A::SetText, QVariant("1e-1"), QVariantMap{{"decimal", 0.1}});
    bothRows("decimal text: blanks around", QString("EditRSense"), A::SetText, QVariant(" 0.5 "), QVariantMap{{"decimal", 0.5}});
    // All of these must read as 0.0 and not as the start value 0.165. The words for infinity and
    // NaN are refused although common number parsers take them, and a comma is accepted neither as
    // decimal point nor as thousands separator.
    for (const char* text : {"inf", "-inf", "nan", "infinity", "0,22", "1,000.5", "1.2.3", "-", "", "abc"})
        bothRows(qPrintable(QStringLiteral("decimal text: \"%1\" is no number").arg(QLatin1String(text))),
                 QString("EditRSense"), A::SetText, QVariant(QString::fromLatin1(text)), QVariantMap{{"decimal", 0.0}});
    // Captions and the enabled state.
    bothRows("caption", QString("StaticMotorRPM"), A::SetCaption, QVariant("60.000"), QVariantMap{{"caption", "60.000"}});
    bothRows("caption emptied", QString("StaticCurrentRMS"), A::SetCaption, QVariant(""), QVariantMap{{"caption", ""}});
    // Disabling changes only the enabled state. The caption stays, as does the index in the list
    // row below.
    bothRows("label disabled", QString("LblDrvCtrlMRes"), A::Disable, none,
             QVariantMap{{"enabled", false}, {"caption", "MRES - micro step resolution"}});
    bothRows("spin box disabled", QString("EditLWSConfCurrentScale"), A::Disable, none, QVariantMap{{"enabled", false}});
    bothRows("list disabled keeps its index", QString("CbFtConfFTUP"), A::Disable, none,
             QVariantMap{{"enabled", false}, {"index", 0}});
}

// Every row builds its own Subject, so no row sees what another one changed.
void TstControlAccess::cases()
{
    QFETCH(bool, window);
    QFETCH(QString, name);
    QFETCH(Action, action);
    QFETCH(QVariant, argument);
    QFETCH(QVariantMap, reads);
    Subject subject(window);
    perform(subject, action, name, argument);
    for (auto it = reads.cbegin(); it != reads.cend(); ++it)
        QCOMPARE(read(subject.controls(), name, it.key()), it.value());
}

void TstControlAccess::unknownNameOrOtherKindThrows_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    bothRows("unknown name", QString("NoSuchControl"), QString("index"));
    bothRows("a check box read as a list", QString("CheckDrvCtrlDEdge"), QString("index"));
    bothRows("a list read as a check box", QString("CbChopConfTbl"), QString("checked"));
    bothRows("a decimal box read as an integer", QString("EditRSense"), QString("integer"));
    bothRows("an integer box read as a decimal", QString("EditChopConfHyst"), QString("decimal"));
    bothRows("a list read as a caption", QString("CbClockFreq"), QString("caption"));
    // This key is no reading but a marker for the test function, which calls SetListText instead.
    // Passed on to read(), it would end the run through qFatal.
    bothRows("text for a fixed list", QString("CbChopConfTbl"), QString("set list text"));
}

// Both implementations must throw the same type, std::invalid_argument, for a name that does not
// exist and for a control of another kind. Returning a default value or throwing another type
// fails the row.
void TstControlAccess::unknownNameOrOtherKindThrows()
{
    QFETCH(bool, window);
    QFETCH(QString, name);
    QFETCH(QString, key);
    Subject subject(window);
    // Text for a fixed list is refused rather than lost.
    if (key == u"set list text")
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, subject.controls().SetListText(name, "free"));
    else
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, read(subject.controls(), name, key));
}

// The window rows build a real form, so this test needs a full GUI application and a platform to
// run on, unlike the command line test.
QTEST_MAIN(TstControlAccess)
#include "tst_control_access.moc"

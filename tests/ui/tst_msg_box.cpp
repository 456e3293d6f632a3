/*
 * Checks a message dialog from its button tables up to the modal call. Table, layout, font and
 * clipboard cases build a form, own it through a unique_ptr and inspect it without showing it.
 * Modal cases first arm whenModal with an action, then make the blocking show call, which returns
 * once that action has closed the dialog. The caption width cache, the application font for
 * message labels, the layout direction and the installed handlers outlive a single case, so cases
 * clear or restore what they change.
 */
#include "tests/ui/test_support.h"
#include "ui/msg_box.h"
#include "ui/system_beep.h"

#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace evalq74::ui;

// QtTest keeps column values in QVariant, so both types must be known to the meta-type system
// before addColumn and QFETCH can use them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(MessageKind)
Q_DECLARE_METATYPE(MessageButtons)

namespace {

using B = MessageButton;

// Runs act on the modal dialog once it is up; a dialog the test fails to close is closed after
// a while so that a broken case ends with a wrong result instead of hanging.
void whenModal(std::function<void(TMessageForm*)> act)
{
    // The timer has no parent and frees itself. It must be started before the show call, because
    // that call blocks and the ticks then arrive in the dialog's own event loop. The counter sits
    // behind a shared_ptr because the lambda's by-value captures are const.
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, tries] {
        auto* form = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
        if (!form) {
            // With a tick each 10 ms this gives up after roughly five seconds without a dialog,
            // and the action is then never run.
            if (++*tries > 500) {
                poll->deleteLater();
            }
            return;
        }
        // Stopped before the action runs, since an action that spins the event loop could
        // otherwise be entered a second time by the next tick. The deletion is deferred because
        // this lambda belongs to the timer that is calling it.
        poll->stop();
        poll->deleteLater();
        act(form);
        // The form is the context object, so the call is dropped if the form is destroyed within
        // the five seconds. No case expects -99, so a dialog ended this way fails its comparison.
        QTimer::singleShot(5000, form, [form] { form->done(-99); });
    });
    poll->start(10);
}

// Gives the names in the order of the form's button list, which is the left-to-right order that
// build() checks.
QStringList buttonNames(const TMessageForm& form)
{
    QStringList names;
    for (const QPushButton* b : form.Buttons())
        names.append(b->objectName());
    return names;
}

// The key event is delivered before this returns, so callers can check visibility or the clipboard
// on the next line.
void sendKey(QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(to, key, mods);
}

// The box's layout lengths for its own font, worked out independently of the dialog code.
struct Units
{
    // All lengths are in pixels. unitsFor fills them by position, so a new field needs its value
    // at the same place in that return list.
    int hMargin, vMargin, hSpacing, vSpacing, leastButton, buttonHeight, buttonSpacing;
};

// A horizontal unit is a quarter of the average letter width and a vertical one an eighth of the
// font height. With dx = 7, h(10) is 17.5 and gives 18; with dy = 17, v(14) is 29.75 and gives 30.
// Dividing by 4.0 and 8.0 keeps the fraction that lround needs.
Units unitsFor(const QFont& font)
{
    const QFontMetrics m(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int dx = m.horizontalAdvance(letters) / 52;
    const int dy = m.height();
    const auto h = [dx](int n) { return int(std::lround(n * dx / 4.0)); };
    const auto v = [dy](int n) { return int(std::lround(n * dy / 8.0)); };
    return {h(8), v(8), h(10), v(10), h(50), v(14), h(4)};
}

} // namespace

// QtTest runs the private slots in declaration order, and a slot whose name ends in _data supplies
// the rows for the slot it is named after.
class TestMsgBox : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test and again before each data row.
    void init();
    void buttonTable_data();
    void buttonTable();
    void roles_data();
    void roles();
    void dialogUnits_data();
    void dialogUnits();
    void averageCharSizeOfMonospace();
    void build_data();
    void build();
    void sharedButtonWidth();
    void captionCacheKeepsFirstWidths();
    void wrapsAtHalfTheScreen();
    void neverWiderThanTheMainWindow();
    void rightToLeftMirrorsTheText();
    void usesTheMessageFont();
    void enterAndEscape_data();
    void enterAndEscape();
    void closeBoxGivesCancel();
    void helpKeepsTheDialogOpen();
    void copy_data();
    void copy();
    void clipboardTextOfThePortError();
    void centredOverTheMainWindow();
    void explicitPlace_data();
    void explicitPlace();
    void handlerAnswersInsteadOfTheDialog();
};

void TestMsgBox::init()
{
    // A failed QCOMPARE returns from its test at once, so a handler or direction could be left
    // behind. The message font and the caption width cache are not reset here; cases that depend
    // on them handle them themselves.
    SetMessageDialogHandler({});
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void TestMsgBox::buttonTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("result");

    // The position of a row is the numeric value of its button, because the index is cast to
    // MessageButton later. Cancel, for instance, is button 3 but gives result 2, so the two
    // numbers must not be mixed up.
    const struct { const char* name; const char* caption; int result; } rows[] = {
        {"Yes", "&Yes", 6},       {"No", "&No", 7},         {"OK", "&OK", 1},
        {"Cancel", "&Cancel", 2}, {"Abort", "&Abort", 3},   {"Retry", "&Retry", 4},
        {"Ignore", "&Ignore", 5}, {"All", "A&ll", 8},       {"NoToAll", "No to all", 9},
        {"YesToAll", "Yes to all", 10}, {"Continue", "C&ontinue", 11}, {"Help", "&Help", 0},
    };
    for (int i = 0; i < 12; ++i)
        QTest::newRow(rows[i].name) << i << rows[i].name << rows[i].caption << rows[i].result;
}

void TestMsgBox::buttonTable()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, result);
    const auto button = static_cast<MessageButton>(index);
    QCOMPARE(MessageButtonName(button), name);
    QCOMPARE(MessageButtonCaption(button), caption);
    QCOMPARE(MessageButtonResult(button), result);
    // A set holds one bit for each button at the button's own number: OK is number 2, so the bits
    // 1 << 2 = 4 must equal the set with OK alone.
    QCOMPARE(MessageButtons::FromBits(std::uint16_t(1u << index)), MessageButtons{button});
}

// The expected roles follow a preference, not the order in which buttons are listed. OK wins over
// Yes as default and Retry serves for Abort, Retry, Ignore; Cancel wins over No and OK for the
// cancel role. An empty name means that no button has the role.
void TestMsgBox::roles_data()
{
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QString>("cancelButton");

    QTest::newRow("OK is both") << MessageButtons{B::OK} << "OK" << "OK";
    QTest::newRow("Cancel, OK") << MessageButtons{B::Cancel, B::OK} << "OK" << "Cancel";
    QTest::newRow("Abort, Retry, Ignore") << MessageButtons{B::Abort, B::Retry, B::Ignore} << "Retry" << "";
    QTest::newRow("Yes, No") << MessageButtons{B::Yes, B::No} << "Yes" << "No";
    QTest::newRow("Yes, No, Cancel") << MessageButtons{B::Yes, B::No, B::Cancel} << "Yes" << "Cancel";
    QTest::newRow("OK over Yes") << MessageButtons{B::Yes, B::OK} << "OK" << "OK";
    QTest::newRow("Help only") << MessageButtons{B::Help} << "" << "";
    QTest::newRow("none") << MessageButtons{} << "" << "";
    // The twelve buttons take bits 0 to 11, so 0xF000 names none of them and must act like the
    // empty set.
    QTest::newRow("high bits dropped") << MessageButtons::FromBits(0xF000) << "" << "";
}

void TestMsgBox::roles()
{
    QFETCH(MessageButtons, buttons);
    QFETCH(QString, defaultButton);
    QFETCH(QString, cancelButton);

    // A negative index stands for no button. The null string returned for it compares equal to the
    // empty string in the rows.
    const auto nameOf = [](int index) {
        return index < 0 ? QString() : MessageButtonName(static_cast<MessageButton>(index));
    };
    QCOMPARE(nameOf(MessageDefaultButton(buttons)), defaultButton);
    QCOMPARE(nameOf(MessageCancelButton(buttons)), cancelButton);

    // The built dialog gives the roles to the same buttons, and to no other.
    std::unique_ptr<TMessageForm> form(BuildMessageDialog(QStringLiteral("x"), MessageKind::Warning, buttons));
    for (const QPushButton* b : form->Buttons())
        QCOMPARE(b->isDefault(), b->objectName() == defaultButton);
    QCOMPARE(form->CancelButton() ? form->CancelButton()->objectName() : QString(), cancelButton);
}

// The result is n * charSize / divisor, rounded to the nearest pixel with halves going away from
// zero. So 50 * 7 / 4 = 87.5 gives 88, 14 * 13 / 8 = 22.75 gives 23, and -3 * 2 / 4 = -1.5 gives
// -2.
void TestMsgBox::dialogUnits_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("charSize");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("pixels");

    QTest::newRow("margin, exact") << 8 << 6 << 4 << 12;
    QTest::newRow("least button, half up") << 50 << 7 << 4 << 88;
    QTest::newRow("button height, .75 up") << 14 << 13 << 8 << 23;
    QTest::newRow("spacing, .25 down") << 10 << 13 << 8 << 16;
    QTest::newRow("half away from zero") << 1 << 2 << 4 << 1;
    QTest::newRow("negative half away from zero") << -3 << 2 << 4 << -2;
    // A divisor of zero must yield 0 instead of a division fault.
    QTest::newRow("zero divisor") << 5 << 5 << 0 << 0;
}

void TestMsgBox::dialogUnits()
{
    QFETCH(int, n);
    QFETCH(int, charSize);
    QFETCH(int, divisor);
    QFETCH(int, pixels);
    QCOMPARE(DialogUnitsToPixels(n, charSize, divisor), pixels);
}

// In a fixed-width font the average over the letters equals the advance of any one letter, so a
// single 'x' is enough to predict the result.
void TestMsgBox::averageCharSizeOfMonospace()
{
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(14);
    const QFontMetrics m(mono);
    QCOMPARE(AverageCharSize(m), QSize(m.horizontalAdvance(QLatin1Char('x')), m.height()));
}

void TestMsgBox::build_data()
{
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<QString>("title");
    // The names from left to right, which follow the button numbers and not the order in the set's
    // initializer.
    QTest::addColumn<QStringList>("order");

    QTest::newRow("port error") << MessageKind::Error << MessageButtons{B::OK} << "Error" << QStringList{"OK"};
    QTest::newRow("Cancel, OK in index order") << MessageKind::Confirmation << MessageButtons{B::Cancel, B::OK}
                                               << "Confirmation" << QStringList{"OK", "Cancel"};
    QTest::newRow("warning") << MessageKind::Warning << MessageButtons{B::Abort, B::Retry, B::Ignore} << "Warning"
                             << QStringList{"Abort", "Retry", "Ignore"};
    QTest::newRow("information") << MessageKind::Information << MessageButtons{B::Help, B::Yes} << "Information"
                                 << QStringList{"Yes", "Help"};
    QTest::newRow("custom has no icon") << MessageKind::Custom << MessageButtons{B::OK} << "KVXQ74 Eval"
                                        << QStringList{"OK"};
    QTest::newRow("no buttons") << MessageKind::Error << MessageButtons{} << "Error" << QStringList{};
    // The value 9 lies beyond the known kinds and must get the same title as Custom and no icon.
    QTest::newRow("kind out of the table is custom") << static_cast<MessageKind>(9) << MessageButtons{B::OK}
                                                     << "KVXQ74 Eval" << QStringList{"OK"};
}

// Title, icon, text place and the centred button row, against lengths worked out here.
void TestMsgBox::build()
{
    QFETCH(MessageKind, kind);
    QFETCH(MessageButtons, buttons);
    QFETCH(QString, title);
    QFETCH(QStringList, order);

    std::unique_ptr<TMessageForm> form(BuildMessageDialog(QStringLiteral("Could not open port!"), kind, buttons));
    QCOMPARE(form->windowTitle(), title);
    QCOMPARE(buttonNames(*form), order);
    const Units u = unitsFor(form->font());

    auto* image = form->findChild<QLabel*>(QStringLiteral("Image"));
    // Only kinds 0 to 3 have an icon; Custom and the out-of-range 9 both fall outside.
    const bool hasIcon = static_cast<int>(kind) >= 0 && static_cast<int>(kind) < 4;
    QCOMPARE(image != nullptr, hasIcon);
    QVERIFY(form->Message);
    QCOMPARE(form->Message->objectName(), QStringLiteral("Message"));
    QCOMPARE(form->Message->text(), QStringLiteral("Could not open port!"));
    if (image) {
        QCOMPARE(image->geometry(), QRect(u.hMargin, u.vMargin, 32, 32));
        QVERIFY(!image->pixmap().isNull());
        QCOMPARE(form->Message->x(), u.hMargin + 32 + u.hSpacing);  // to the right of the icon
    } else {
        QCOMPARE(form->Message->x(), u.hMargin);
    }
    QCOMPARE(form->Message->y(), u.vMargin);

    // The upper part is as high as the taller of icon and text, so a one-line message beside an
    // icon still takes 32 pixels.
    const int ih = image ? std::max(32, form->Message->height()) : form->Message->height();
    // With a font height of 16 the margins are 16, the spacing 20 and the buttons 28, so a 32
    // pixel upper part gives 32 + 28 + 20 + 2 * 16 = 112. This is checked before the early return,
    // so a dialog without buttons must keep the room for the row too.
    QCOMPARE(form->height(), ih + u.buttonHeight + u.vSpacing + 2 * u.vMargin);
    if (order.isEmpty())
        return;
    const QList<QPushButton*>& list = form->Buttons();
    const int w = list.first()->width();
    // There is one gap fewer than buttons: three buttons of 88 with gaps of 7 take 3 * 88 + 2 * 7
    // = 278.
    const int row = int(order.size()) * w + (int(order.size()) - 1) * u.buttonSpacing;
    QCOMPARE(list.first()->x(), (form->width() - row) / 2);  // centred below the text
    for (int i = 0; i < list.size(); ++i) {
        // Each button starts one width plus one gap after the one before it, all on the same line
        // below the upper part.
        QCOMPARE(list[i]->geometry(), QRect(list.first()->x() + i * (w + u.buttonSpacing),
                                            ih + u.vMargin + u.vSpacing, w, u.buttonHeight));
        // The rows hold names, so the inner lambda searches the twelve buttons for the number that
        // belongs to the name and looks up the caption from that.
        QCOMPARE(list[i]->text(), MessageButtonCaption(static_cast<MessageButton>(
                                      [&] { for (int b = 0; b < 12; ++b) if (MessageButtonName(MessageButton(b)) == order[i]) return b; return -1; }())));
    }
    // The content is as wide as the icon and text together or the button row, whichever is wider.
    // With a margin of 14, a spacing of 18 and a text of 130, the text starts at 64, the content
    // is 64 + 130 - 14 = 180, and the form is 180 + 28 = 208 wide.
    QCOMPARE(form->width(), std::max(form->Message->x() + form->Message->width() - u.hMargin, row) + 2 * u.hMargin);
}

// All buttons of a dialog share one width: the widest caption + 8, at least 50 dialog units.
void TestMsgBox::sharedButtonWidth()
{
    // The cache is shared by all dialogs and 0 marks a caption not yet measured. Clearing it makes
    // the next dialog measure every caption in its own font, which the comparisons below rely on.
    CaptionWidthCache().fill(0);
    const MessageButtons all = MessageButtons::FromBits(0x0FFF);
    std::unique_ptr<TMessageForm> form(BuildMessageDialog(QStringLiteral("x"), MessageKind::Custom, all));
    const QFontMetrics m(form->font());
    int widest = 0;
    for (int i = 0; i < 12; ++i) {
        QString caption = MessageButtonCaption(MessageButton(i));
        // The ampersand marks the shortcut letter and is not drawn, so "&Yes" is measured as
        // "Yes".
        caption.remove(QLatin1Char('&'));
        QCOMPARE(CaptionWidthCache()[i], m.horizontalAdvance(caption) + 8);
        widest = std::max(widest, CaptionWidthCache()[i]);
    }
    const int expected = std::max(widest, unitsFor(form->font()).leastButton);
    for (const QPushButton* b : form->Buttons())
        QCOMPARE(b->width(), expected);

    // A dialog of short captions still gets the least width.
    std::unique_ptr<TMessageForm> small(BuildMessageDialog(QStringLiteral("x"), MessageKind::Custom, {B::OK, B::No}));
    // Entries 1 and 2 are No and OK. Only the dialog's own captions count, so the wide ones left
    // in the cache by the first dialog must not stretch these buttons.
    for (const QPushButton* b : small->Buttons())
        QCOMPARE(b->width(), std::max({unitsFor(small->font()).leastButton, CaptionWidthCache()[1], CaptionWidthCache()[2]}));
}

void TestMsgBox::captionCacheKeepsFirstWidths()
{
    CaptionWidthCache().fill(0);
    std::unique_ptr<TMessageForm> first(BuildMessageDialog(QStringLiteral("x"), MessageKind::Error, {B::OK}));
    const int okWidth = CaptionWidthCache()[int(B::OK)];
    QVERIFY(okWidth > 8);
    // Only buttons that the dialog contains are measured; the others must still read 0.
    for (int i = 0; i < 12; ++i) {
        if (i != int(B::OK))
            QCOMPARE(CaptionWidthCache()[i], 0);
    }
    // A later, larger message font does not re-measure a known button.
    QFont big = QApplication::font("QMessageBoxLabel");
    const QFont saved = big;
    big.setPixelSize(40);
    QApplication::setFont(big, "QMessageBoxLabel");
    std::unique_ptr<TMessageForm> second(BuildMessageDialog(QStringLiteral("x"), MessageKind::Error, {B::OK, B::Cancel}));
    // Put back as soon as the form is built and before any check, since a failing check would
    // return and leave the 40 pixel font to later cases. The built form keeps its font.
    QApplication::setFont(saved, "QMessageBoxLabel");
    QCOMPARE(CaptionWidthCache()[int(B::OK)], okWidth);
    // Cancel was first measured at 40 pixels while OK kept its earlier width. The large Cancel
    // entry stays in the cache, so a later case that compares widths with Cancel has to clear it
    // first.
    QVERIFY(CaptionWidthCache()[int(B::Cancel)] > okWidth);
}

// No main window exists in this case, so half the primary screen is the limit for the text.
void TestMsgBox::wrapsAtHalfTheScreen()
{
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    QString longText;
    // The text grows until it would fill about three half-screens on one line, which is why at
    // least three lines are expected after wrapping.
    while (QFontMetrics(QApplication::font("QMessageBoxLabel")).horizontalAdvance(longText) < 3 * half)
        longText += QStringLiteral("The board does not answer on this port. ");

    std::unique_ptr<TMessageForm> shortForm(BuildMessageDialog(QStringLiteral("Could not open port!"),
                                                               MessageKind::Error, {B::OK}));
    std::unique_ptr<TMessageForm> longForm(BuildMessageDialog(longText.trimmed(), MessageKind::Error, {B::OK}));
    const int lineHeight = shortForm->Message->height();
    QVERIFY(longForm->Message->width() <= half);
    // The lower bound shows that lines are filled close to the limit and not broken much too
    // early.
    QVERIFY(longForm->Message->width() > half * 3 / 4);
    QVERIFY(longForm->Message->height() >= 3 * lineHeight);
    // Margins, spacing and button row are the same in both forms and cancel out. The short form's
    // upper part is at least the 32 pixel icon, so with 17 pixel lines a four-line text adds 68 -
    // 32 = 36.
    QCOMPARE(longForm->height() - shortForm->height(),
             longForm->Message->height() - std::max(32, lineHeight));
    QVERIFY(longForm->Message->wordWrap());
}

void TestMsgBox::neverWiderThanTheMainWindow()
{
    // The longest message the program has, beside a main window narrower than half the screen:
    // the text wraps so that the dialog keeps within the window's width.
    QMainWindow main;
    main.setGeometry(40, 50, 320, 400);
    main.show();
    // The window must really be on screen before the dialog is built, because the dialog finds it
    // by itself and takes its width as the limit.
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QString text = QStringLiteral(
        "Could not open port!\nttyACM0: Permission denied: install the udev rule that comes with the program "
        "(70-kvxq74-eval.rules), then plug the board in again.");
    // Guards the case itself: a text that fitted on one line would pass without any wrapping.
    QVERIFY(QFontMetrics(QApplication::font("QMessageBoxLabel")).horizontalAdvance(text) > main.width());
    std::unique_ptr<TMessageForm> form(BuildMessageDialog(text, MessageKind::Error, {B::OK}));
    QVERIFY2(form->width() <= main.width(), qPrintable(QString::number(form->width())));
    // A narrow form alone is not enough; the label must also end inside it, or the text would be
    // cut off.
    QVERIFY(form->Message->geometry().right() < form->width());
    std::unique_ptr<TMessageForm> shortForm(BuildMessageDialog(QStringLiteral("Could not open port!"),
                                                               MessageKind::Error, {B::OK}));
    QVERIFY(form->Message->height() >= 3 * shortForm->Message->height());
}

void TestMsgBox::rightToLeftMirrorsTheText()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    std::unique_ptr<TMessageForm> form(BuildMessageDialog(QStringLiteral("Could not open port!"),
                                                          MessageKind::Error, {B::OK}));
    // The direction matters only while the form is built, so it is restored before the checks can
    // return early.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    const Units u = unitsFor(form->font());
    QCOMPARE(form->layoutDirection(), Qt::RightToLeft);
    // The usual left offset is counted from the right edge instead. For a form 208 wide with an
    // offset of 64 and a text of 130, x is 208 - 64 - 130 = 14.
    QCOMPARE(form->Message->x(), form->width() - (u.hMargin + 32 + u.hSpacing) - form->Message->width());
}

void TestMsgBox::usesTheMessageFont()
{
    const QFont saved = QApplication::font("QMessageBoxLabel");
    QFont desktop(QStringLiteral("DejaVu Serif"));
    desktop.setPixelSize(17);
    QApplication::setFont(desktop, "QMessageBoxLabel");
    std::unique_ptr<TMessageForm> form(BuildMessageDialog(QStringLiteral("x"), MessageKind::Error, {B::OK}));
    // Restored before the checks; the form and its label must still report the font that was set
    // while they were built.
    QApplication::setFont(saved, "QMessageBoxLabel");
    QCOMPARE(form->font().family(), desktop.family());
    QCOMPARE(form->font().pixelSize(), 17);
    QCOMPARE(form->Message->font().pixelSize(), 17);
}

// Enter gives the result of the default button and Escape that of the cancel button. A lone OK has
// both roles, so both keys give 1 there.
void TestMsgBox::enterAndEscape_data()
{
    QTest::addColumn<MessageButtons>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    QTest::newRow("OK, Enter") << MessageButtons{B::OK} << int(Qt::Key_Return) << 1;
    QTest::newRow("OK, Escape") << MessageButtons{B::OK} << int(Qt::Key_Escape) << 1;
    QTest::newRow("Cancel OK, Enter") << MessageButtons{B::Cancel, B::OK} << int(Qt::Key_Return) << 1;
    QTest::newRow("Cancel OK, Escape") << MessageButtons{B::Cancel, B::OK} << int(Qt::Key_Escape) << 2;
    QTest::newRow("Yes No, Escape") << MessageButtons{B::Yes, B::No} << int(Qt::Key_Escape) << 7;
    QTest::newRow("Abort Retry Ignore, Enter") << MessageButtons{B::Abort, B::Retry, B::Ignore}
                                               << int(Qt::Key_Return) << 4;
    // Escape does nothing there; the test then presses Abort, whose 3 shows the box stayed open.
    QTest::newRow("Abort Retry Ignore, Escape") << MessageButtons{B::Abort, B::Retry, B::Ignore}
                                                << int(Qt::Key_Escape) << 3;
}

void TestMsgBox::enterAndEscape()
{
    QFETCH(MessageButtons, buttons);
    QFETCH(int, key);
    QFETCH(int, result);

    bool stillOpen = false;
    whenModal([&](TMessageForm* form) {
        // A real key press goes to the focused widget, so the key is sent there, and to the form
        // only when nothing has focus.
        QWidget* target = form->focusWidget() ? form->focusWidget() : form;
        sendKey(target, Qt::Key(key));
        stillOpen = form->isVisible();
        // The action has to end a dialog that is still open, or the show call would not return
        // before the time limit. A row that expects the box to stay open must therefore include
        // Abort.
        if (stillOpen)
            form->findChild<QPushButton*>(QStringLiteral("Abort"))->click();
    });
    QCOMPARE(ShowMessageDialog(QStringLiteral("Could not open port!"), MessageKind::Error, buttons, 0), result);
    // Result 3 is reserved for the row where the key does nothing; another row expecting 3 from
    // the key itself would fail here.
    QCOMPARE(stillOpen, result == 3);
}

// Closing the window gives 2 even when the set has no Cancel button. This differs from Escape,
// which does nothing for Abort, Retry, Ignore and gives 1 for a lone OK.
void TestMsgBox::closeBoxGivesCancel()
{
    whenModal([](TMessageForm* form) { form->close(); });
    QCOMPARE(ShowMessageDialog(QStringLiteral("x"), MessageKind::Warning, {B::Abort, B::Retry, B::Ignore}, 0), 2);
    // An armed action serves one dialog only, so the second show call needs its own.
    whenModal([](TMessageForm* form) { form->close(); });
    QCOMPARE(ShowMessageDialog(QStringLiteral("x"), MessageKind::Error, {B::OK}, 0), 2);
}

void TestMsgBox::helpKeepsTheDialogOpen()
{
    int helpContext = -1;
    QString helpFile;
    // The handler writes to locals of this function through references, so the previous one must
    // be back in place before the function can return.
    const MessageHelpHandler previous = SetMessageHelpHandler([&](int context, const QString& file) {
        helpContext = context;
        helpFile = file;
    });
    bool openAfterHelp = false;
    whenModal([&](TMessageForm* form) {
        form->findChild<QPushButton*>(QStringLiteral("Help"))->click();
        openAfterHelp = form->isVisible();
        form->findChild<QPushButton*>(QStringLiteral("OK"))->click();
    });
    // The two -1 values leave the place to the dialog. The context number and the file name must
    // reach the help handler unchanged.
    const int result = ShowMessageDialogAt(QStringLiteral("x"), MessageKind::Information, {B::OK, B::Help}, 42,
                                           -1, -1, QStringLiteral("eval.hlp"));
    SetMessageHelpHandler(previous);
    QVERIFY(openAfterHelp);
    QCOMPARE(result, 1);
    QCOMPARE(helpContext, 42);
    QCOMPARE(helpFile, QStringLiteral("eval.hlp"));
}

// Only Ctrl alone copies; a further Shift or Alt, or no modifier, must leave the clipboard as it
// was.
void TestMsgBox::copy_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("toButton");  // the key goes to the focused button, else to the form
    QTest::addColumn<bool>("copies");

    QTest::newRow("Ctrl+C on the form") << int(Qt::ControlModifier) << false << true;
    QTest::newRow("Ctrl+C on a button") << int(Qt::ControlModifier) << true << true;
    QTest::newRow("Ctrl+Shift+C") << int(Qt::ControlModifier | Qt::ShiftModifier) << true << false;
    QTest::newRow("Ctrl+Alt+C") << int(Qt::ControlModifier | Qt::AltModifier) << true << false;
    QTest::newRow("plain C") << int(Qt::NoModifier) << true << false;
}

void TestMsgBox::copy()
{
    QFETCH(int, modifiers);
    QFETCH(bool, toButton);
    QFETCH(bool, copies);

    std::unique_ptr<TMessageForm> form(BuildMessageDialog(QStringLiteral("Could not open port!"), MessageKind::Error,
                                                          {B::Cancel, B::OK}));
    // A known text makes a copy that should not happen visible.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // The counter keeps running across cases, so only the difference is compared: one beep for a
    // copy and none otherwise.
    const int beeps = SystemBeepCount();
    // The buttons stand in index order, so the last one is Cancel. The shortcut must reach the
    // form's handling from a child widget as well.
    QWidget* target = toButton ? static_cast<QWidget*>(form->Buttons().last()) : form.get();
    sendKey(target, Qt::Key_C, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(SystemBeepCount() - beeps, copies ? 1 : 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), copies ? form->ClipboardText() : QStringLiteral("untouched"));
}

void TestMsgBox::clipboardTextOfThePortError()
{
    std::unique_ptr<TMessageForm> form(BuildMessageDialog(QStringLiteral("Could not open port!"), MessageKind::Error,
                                                          {B::OK}));
    sendKey(form.get(), Qt::Key_C, Qt::ControlModifier);
    // A dashed line opens the text and follows the title, the message and the captions. Each line
    // ends in CR LF, each caption is followed by three spaces, and shortcut marks are dropped, so
    // "A&ll" is copied as "All".
    const QString dashes = QStringLiteral("---------------------------\r\n");
    QCOMPARE(QGuiApplication::clipboard()->text(),
             dashes + QStringLiteral("Error\r\n") + dashes + QStringLiteral("Could not open port!\r\n") + dashes
                 + QStringLiteral("OK   \r\n") + dashes);
    QCOMPARE(DialogClipboardText(QStringLiteral("T"), QStringLiteral("m"), {QStringLiteral("A&ll"), QStringLiteral("No to all")}),
             dashes + QStringLiteral("T\r\n") + dashes + QStringLiteral("m\r\n") + dashes
                 + QStringLiteral("All   No to all   \r\n") + dashes);
}

// Placed over the main window's middle, also when that window is away from the screen's middle.
void TestMsgBox::centredOverTheMainWindow()
{
    QMainWindow main;
    main.setGeometry(40, 50, 500, 360);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    QPoint dialogCentre;
    whenModal([&](TMessageForm* form) {
        // Read while the dialog is up and before done() ends it. Both centres use the frame
        // geometry, so title bars and borders count on both sides.
        dialogCentre = form->frameGeometry().center();
        form->done(1);
    });
    ShowMessageDialog(QStringLiteral("Could not open port!"), MessageKind::Error, {B::OK}, 0);
    const QPoint mainCentre = main.frameGeometry().center();
    // Two pixels of tolerance cover the halves lost when odd sizes are centred.
    QVERIFY2((dialogCentre - mainCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("dialog centre (%1,%2), main window centre (%3,%4)")
                            .arg(dialogCentre.x()).arg(dialogCentre.y()).arg(mainCentre.x()).arg(mainCentre.y())));
}

// Each axis is decided on its own: a negative value, here -1 or -5, means centred on that axis,
// while 0 is a real position.
void TestMsgBox::explicitPlace_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("xGiven");
    QTest::addColumn<bool>("yGiven");

    QTest::newRow("both") << 10 << 20 << true << true;
    QTest::newRow("zero is a place") << 0 << 0 << true << true;
    QTest::newRow("left only") << 15 << -1 << true << false;
    QTest::newRow("top only") << -5 << 25 << false << true;
}

void TestMsgBox::explicitPlace()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, xGiven);
    QFETCH(bool, yGiven);

    QPoint place;
    QSize size;
    whenModal([&](TMessageForm* form) {
        place = form->pos();
        size = form->size();
        form->done(1);
    });
    ShowMessageDialogAt(QStringLiteral("x"), MessageKind::Error, {B::OK}, 0, x, y, QString());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With no main window in this case the dialog is centred on the primary screen. The halves are
    // taken separately: a screen of 1280 and a dialog of 209 give 640 - 104 = 536, while halving
    // the difference would give 535.
    QCOMPARE(place.x(), xGiven ? x : screen.width() / 2 - size.width() / 2);
    QCOMPARE(place.y(), yGiven ? y : screen.height() / 2 - size.height() / 2);
}

void TestMsgBox::handlerAnswersInsteadOfTheDialog()
{
    QString seenText;
    // The starting values differ from the expected ones, so the case fails if the handler is never
    // called.
    MessageKind seenKind = MessageKind::Custom;
    MessageButtons seenButtons;
    bool dialogUp = true;
    {
        // The handler is installed only for this block. Its return value becomes the result of the
        // show call, and 42 is a value that no button gives.
        ScopedMessageDialogHandler answer([&](const QString& text, MessageKind kind, MessageButtons buttons) {
            seenText = text;
            seenKind = kind;
            seenButtons = buttons;
            dialogUp = QApplication::activeModalWidget() != nullptr;
            return 42;
        });
        QCOMPARE(ShowMessageDialog(QStringLiteral("File write error!"), MessageKind::Error, {B::OK}, 0), 42);
    }
    QVERIFY(!dialogUp);
    QCOMPARE(seenText, QStringLiteral("File write error!"));
    QCOMPARE(seenKind, MessageKind::Error);
    QCOMPARE(seenButtons, MessageButtons{B::OK});

    // Out of scope the real dialog is back.
    whenModal([](TMessageForm* form) { form->done(1); });
    QCOMPARE(ShowMessageDialog(QStringLiteral("x"), MessageKind::Error, {B::OK}, 0), 1);
}

// Widgets are created in the tests, so a QApplication must exist before this is called. The return
// value is 0 when all tests pass.
int runMsgBoxTests(int argc, char** argv)
{
    TestMsgBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_msg_box.moc"

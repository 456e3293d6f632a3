/*
 * Builds and runs modal message boxes, and lets an installed handler answer them instead. A call
 * to show a box first tries that handler; otherwise it measures the text and captions, works out a
 * pixel layout without widgets, creates the form from it and runs it until a button, key or close
 * box ends it with a number. One static table, indexed by button, supplies names, captions and
 * results. The handlers, the list of open boxes and the caption widths are function-local statics
 * shared by every call, with no locking, so the code belongs on the UI thread.
 */
#include "ui/msg_box.h"

#include "ui/system_beep.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <memory>
#include <vector>

using namespace evalq74::ui;

namespace evalq74::ui {

namespace {

// One row per button. The row's position in buttonRows is the MessageButton index, so rows and
// enumerators must keep the same order.
struct ButtonRow
{
    const char* name;
    const char* caption;
    int result;
};

// The module's own English strings: the dialog reads the same on every system language.
constexpr ButtonRow buttonRows[MessageButtonCount] = {
    {"Yes", "&Yes", 6},         {"No", "&No", 7},
    {"OK", "&OK", 1},           {"Cancel", "&Cancel", 2},
    {"Abort", "&Abort", 3},     {"Retry", "&Retry", 4},
    {"Ignore", "&Ignore", 5},   {"All", "A&ll", 8},
    {"NoToAll", "No to all", 9}, {"YesToAll", "Yes to all", 10},
    {"Continue", "C&ontinue", 11}, {"Help", "&Help", 0},
};

// Indexed by MessageKind 0 to 3. Custom (4) has no entry, so callers check the range before
// reading.
constexpr const char* kindTitles[] = {"Warning", "Error", "Information", "Confirmation"};

constexpr int iconSize = 32;
constexpr const char* resultProperty = "messageResult";

// The handler lives in a function-local static, so it exists from the first call, even one made
// during static initialisation. An empty handler means the real box is shown.
MessageDialogHandler& dialogHandler()
{
    static MessageDialogHandler handler;
    return handler;
}

/// The dialogs ShowMessageDialogAt shows now, innermost last, with the text each was given.
std::vector<std::pair<TMessageForm*, QString>>& shownDialogs()
{
    static std::vector<std::pair<TMessageForm*, QString>> shown;
    return shown;
}

MessageHelpHandler& helpHandler()
{
    static MessageHelpHandler handler;
    return handler;
}

// Guards the table lookups: an enum class can hold any int through a cast, so an index may lie
// outside 0 to 11.
bool validButton(int index)
{
    return index >= 0 && index < MessageButtonCount;
}

// A kind out of the table is shown as Custom: the application's title and no icon.
bool kindHasIcon(MessageKind kind)
{
    const int i = static_cast<int>(kind);
    return i >= 0 && i < 4;
}

// Confirmation reaches the default branch and gets the question icon. Custom would too, but
// BuildMessageDialog asks kindHasIcon first.
QStyle::StandardPixmap kindIcon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QStyle::SP_MessageBoxWarning;
    case MessageKind::Error: return QStyle::SP_MessageBoxCritical;
    case MessageKind::Information: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

// The desktop's message font; QApplication falls back to its default font when the desktop
// names none.
QFont messageFont()
{
    return QApplication::font("QMessageBoxLabel");
}

QRect screenGeometry()
{
    // Without a primary screen a nominal 1024 x 768 area keeps the size and position arithmetic
    // working.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The program's main window: a visible main window, else the active window that is no message box.
QWidget* mainWindowForDialogs()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    }
    // When the active window is itself a message box the result is null, and callers then keep the
    // limits and position taken from the screen.
    QWidget* active = QApplication::activeWindow();
    if (active && !qobject_cast<TMessageForm*>(active))
        return active;
    return nullptr;
}

} // namespace

QString MessageButtonName(MessageButton button)
{
    const int i = static_cast<int>(button);
    return validButton(i) ? QString::fromLatin1(buttonRows[i].name) : QString();
}

QString MessageButtonCaption(MessageButton button)
{
    const int i = static_cast<int>(button);
    return validButton(i) ? QString::fromLatin1(buttonRows[i].caption) : QString();
}

// An index out of range gives mrNone, the same number as Help, so the result alone does not tell
// the two apart.
int MessageButtonResult(MessageButton button)
{
    const int i = static_cast<int>(button);
    return validButton(i) ? buttonRows[i].result : mrNone;
}

QString MessageKindTitle(MessageKind kind)
{
    const int i = static_cast<int>(kind);
    if (i >= 0 && i < 4)
        return QString::fromLatin1(kindTitles[i]);
    return QCoreApplication::applicationName();
}

int MessageDefaultButton(MessageButtons buttons)
{
    // The list order is the priority, not the button index: {Yes, OK} gives OK (2) although Yes
    // has index 0.
    for (MessageButton b : {MessageButton::OK, MessageButton::Yes, MessageButton::Retry}) {
        if (buttons.Has(b))
            return static_cast<int>(b);
    }
    return -1;
}

int MessageCancelButton(MessageButtons buttons)
{
    // {Yes, No} gives No (1), and {OK} alone gives OK, so Escape can dismiss a plain notice. {Yes,
    // Retry} gives -1, which leaves Escape without effect.
    for (MessageButton b : {MessageButton::Cancel, MessageButton::No, MessageButton::OK}) {
        if (buttons.Has(b))
            return static_cast<int>(b);
    }
    return -1;
}

// The product is formed in 64 bits so that n * charSize cannot overflow an int. Division truncates
// towards zero, and the remainder then decides whether to move one further out: 10 units at width
// 7 over 4 are 70 / 4 = 17 rest 2, and 2 * 2 >= 4 makes it 18; -70 / 4 becomes -18. A divisor of 0
// gives 0.
int DialogUnitsToPixels(int n, int charSize, int divisor)
{
    if (divisor == 0)
        return 0;
    const long long product = static_cast<long long>(n) * charSize;
    long long quotient = product / divisor;
    const long long rest = product % divisor;
    // Halves and more go away from zero.
    if (2 * (rest < 0 ? -rest : rest) >= (divisor < 0 ? -divisor : divisor))
        quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
    return static_cast<int>(quotient);
}

} // namespace evalq74::ui

// The 52 letters are measured as one string and the division drops the fraction, so an advance of
// 370 gives a width of 7.
QSize AverageCharSize(const QFontMetrics& metrics)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {metrics.horizontalAdvance(letters) / 52, metrics.height()};
}

std::array<int, MessageButtonCount>& CaptionWidthCache()
{
    static std::array<int, MessageButtonCount> cache{};
    return cache;
}

namespace evalq74::ui {

// Margins, gaps and button sizes scale with the font; the icon stays 32 pixels. Example:
// characters 7 x 16, text 200 x 16, an icon, two buttons, widest caption 50. Margins are 14 and
// 16, gaps 18 and 20, buttons 88 x 28 with 7 between. The content is 200 + 32 + 18 = 250 wide and
// 32 high, the row 183 wide, so the client is 278 x 112, the message starts at x 64 and the
// buttons at (47, 68).
MessageDialogLayout LayoutMessageDialog(QSize charSize, QSize textSize, bool hasIcon, int buttonCount,
                                        int widestCaption, bool rightToLeft)
{
    const int dx = charSize.width();
    const int dy = charSize.height();
    const int hMargin = DialogUnitsToPixels(8, dx, 4);
    const int vMargin = DialogUnitsToPixels(8, dy, 8);
    const int hSpacing = DialogUnitsToPixels(10, dx, 4);
    const int vSpacing = DialogUnitsToPixels(10, dy, 8);
    const int leastButtonWidth = DialogUnitsToPixels(50, dx, 4);
    const int buttonHeight = DialogUnitsToPixels(14, dy, 8);
    const int buttonSpacing = DialogUnitsToPixels(4, dx, 4);

    MessageDialogLayout layout;
    layout.buttonWidth = std::max(leastButtonWidth, widestCaption);

    const int tw = textSize.width();
    const int th = textSize.height();
    int iw = tw;
    int ih = th;
    if (hasIcon) {
        iw += iconSize + hSpacing;
        ih = std::max(ih, iconSize);
        layout.icon = QRect(hMargin, vMargin, iconSize, iconSize);
    }
    // A negative count is treated as none, which also keeps the (n - 1) gaps from giving a
    // negative row width.
    const int n = std::max(0, buttonCount);
    const int rowWidth = n > 0 ? n * layout.buttonWidth + (n - 1) * buttonSpacing : 0;

    layout.client = QSize(std::max(iw, rowWidth) + 2 * hMargin, ih + buttonHeight + vSpacing + 2 * vMargin);

    int messageLeft = iw - tw + hMargin;
    if (rightToLeft)
        messageLeft = layout.client.width() - messageLeft - tw;
    layout.message = QRect(messageLeft, vMargin, tw, th);

    int x = (layout.client.width() - rowWidth) / 2;
    const int y = ih + vMargin + vSpacing;
    for (int i = 0; i < n; ++i) {
        layout.buttons.append(QRect(x, y, layout.buttonWidth, buttonHeight));
        x += layout.buttonWidth + buttonSpacing;
    }
    return layout;
}

// An inner size larger than outer gives a negative offset, so the window sticks out on both sides.
// Example: 278 x 112 over 800 x 600 at (0, 0) gives (261, 244).
QPoint CentredOver(const QRect& outer, const QSize& inner)
{
    return {outer.left() + (outer.width() - inner.width()) / 2, outer.top() + (outer.height() - inner.height()) / 2};
}

} // namespace evalq74::ui

QString DialogClipboardText(const QString& title, const QString& message, const QStringList& captions)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString dashes = QString(27, QLatin1Char('-')) + crlf;
    QString buttons;
    for (const QString& caption : captions)
        buttons += caption + QStringLiteral("   ");
    // Strips access-key marks from the joined captions, so "&Yes" and "&No" are copied as "Yes
    // No   ".
    buttons.remove(QLatin1Char('&'));
    return dashes + title + crlf + dashes + message + crlf + dashes + buttons + crlf + dashes;
}

// CustomizeWindowHint switches off the default window decorations, so the title, system menu and
// close button must each be requested by their own flag.
TMessageForm::TMessageForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setFont(messageFont());
    setLayoutDirection(QApplication::layoutDirection());
    setModal(true);
}

QString TMessageForm::ClipboardText() const
{
    QStringList captions;
    for (const QPushButton* button : FButtons)
        captions.append(button->text());
    return DialogClipboardText(windowTitle(), Message ? Message->text() : QString(), captions);
}

// Returns true when the key has been dealt with and must go no further. Both keyPressEvent and
// eventFilter call it, so the shortcuts work whether the form or one of its buttons has the focus.
// The keypad flag is ignored, but the other modifiers must match exactly: Ctrl+Shift+C is not a
// copy.
bool TMessageForm::HandleKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_C && mods == Qt::ControlModifier) {
        SystemBeep();
        QGuiApplication::clipboard()->setText(ClipboardText());
        return true;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // Without a cancel button Escape does nothing; it must not close the box with a result.
        if (FCancelButton)
            FCancelButton->click();
        return true;
    }
    return false;
}

void TMessageForm::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event))
        event->accept();
    else
        QDialog::keyPressEvent(event);
}

bool TMessageForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops delivery, so a handled key reaches neither the button nor QDialog and
    // is not acted on twice.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Closes with 2 even when the set has no Cancel button. QDialog's own handling would reject with
// 0, which here means mrNone.
void TMessageForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    done(mrCancel);
}

// The list holds plain pointers in creation order; the form owns the buttons as their Qt parent.
// The filter is what lets HandleKey see keys typed while a button has the focus.
void TMessageForm::AddButton(QPushButton* button)
{
    FButtons.append(button);
    button->installEventFilter(this);
}

// Measures first, then computes the layout, then creates the widgets at the computed places, since
// the wrap width, text size and widest caption all feed the layout. The form has no Qt parent, so
// nothing else deletes it.
TMessageForm* BuildMessageDialog(const QString& text, MessageKind kind, MessageButtons buttons)
{
    auto* form = new TMessageForm(nullptr);
    const QFontMetrics metrics(form->font(), form);
    const QSize charSize = AverageCharSize(metrics);

    auto& cache = CaptionWidthCache();
    int widest = 0;
    for (int i = 0; i < MessageButtonCount; ++i) {
        if (!buttons.Has(static_cast<MessageButton>(i)))
            continue;
        if (cache[i] == 0) {
            // The "&" is not drawn, so it does not count.
            QString caption = QString::fromLatin1(buttonRows[i].caption);
            caption.remove(QLatin1Char('&'));
            // The extra 8 is padding, and it also keeps a measured entry from being 0, the mark
            // for not yet measured.
            cache[i] = metrics.horizontalAdvance(caption) + 8;
        }
        widest = std::max(widest, cache[i]);
    }

    const QRect screen = screenGeometry();
    const bool hasIcon = kindHasIcon(kind);
    int wrapWidth = screen.width() / 2;
    // Never wider than the main window: the text wraps within what the window's width leaves
    // beside the margins and the icon.
    if (const QWidget* main = mainWindowForDialogs()) {
        const int hMargin = DialogUnitsToPixels(8, charSize.width(), 4);
        const int beside = 2 * hMargin + (hasIcon ? iconSize + DialogUnitsToPixels(10, charSize.width(), 4) : 0);
        // The floor of ten average characters keeps a very narrow main window from squeezing the
        // text. With width 7, an icon and a 400 pixel window, beside is 28 + 32 + 18 = 78 and the
        // text may take 322, if half the screen is not less.
        wrapWidth = std::max(charSize.width() * 10, std::min(wrapWidth, main->width() - beside));
    }
    const QRect textRect = metrics.boundingRect(QRect(0, 0, wrapWidth, 0),
                                                Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, text);
    const bool rightToLeft = form->layoutDirection() == Qt::RightToLeft;
    const MessageDialogLayout layout = LayoutMessageDialog(charSize, textRect.size(), hasIcon, buttons.Count(),
                                                           widest, rightToLeft);

    form->setFixedSize(layout.client);
    // Centre of the primary screen as a starting place; ShowMessageDialogAt reads it back and
    // keeps it for a coordinate it has no better value for.
    form->move(screen.left() + screen.width() / 2 - layout.client.width() / 2,
               screen.top() + screen.height() / 2 - layout.client.height() / 2);
    form->setWindowTitle(MessageKindTitle(kind));

    if (hasIcon) {
        auto* image = new QLabel(form);
        image->setObjectName(QStringLiteral("Image"));
        image->setGeometry(layout.icon);
        const QIcon icon = form->style()->standardIcon(kindIcon(kind), nullptr, form);
        image->setPixmap(icon.pixmap(QSize(iconSize, iconSize), form->devicePixelRatioF()));
    }

    form->Message = new QLabel(form);
    form->Message->setObjectName(QStringLiteral("Message"));
    // Plain text shows markup characters as written, in keeping with the plain-text measurement
    // that sized the label.
    form->Message->setTextFormat(Qt::PlainText);
    form->Message->setWordWrap(true);
    form->Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->Message->setLayoutDirection(form->layoutDirection());
    form->Message->setText(text);
    form->Message->setGeometry(layout.message);

    const int defaultIndex = MessageDefaultButton(buttons);
    const int cancelIndex = MessageCancelButton(buttons);
    QPushButton* defaultButton = nullptr;
    int placed = 0;
    // Walks the same indices as the layout's button count, so placed advances once per button in
    // the set and stays within layout.buttons.
    for (int i = 0; i < MessageButtonCount; ++i) {
        if (!buttons.Has(static_cast<MessageButton>(i)))
            continue;
        const ButtonRow& row = buttonRows[i];
        auto* button = new QPushButton(QString::fromLatin1(row.caption), form);
        button->setObjectName(QString::fromLatin1(row.name));
        button->setProperty(resultProperty, row.result);
        button->setAutoDefault(true);
        button->setGeometry(layout.buttons.at(placed++));
        if (i == defaultIndex) {
            button->setDefault(true);
            defaultButton = button;
        }
        if (i == cancelIndex)
            form->FCancelButton = button;
        const int result = row.result;
        if (i == static_cast<int>(MessageButton::Help)) {
            // Context and file are read at the click, not now, because ShowMessageDialogAt sets
            // them after the form is built. There is no call to done, so the box stays open.
            QObject::connect(button, &QPushButton::clicked, form, [form] {
                emit form->helpRequested(form->HelpContext(), form->HelpFile());
                if (const MessageHelpHandler& help = helpHandler())
                    help(form->HelpContext(), form->HelpFile());
            });
        } else {
            QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
        }
        form->AddButton(button);
    }
    if (defaultButton)
        defaultButton->setFocus(Qt::OtherFocusReason);
    return form;
}

int ShowMessageDialog(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext)
{
    return ShowMessageDialogAt(text, kind, buttons, helpContext, -1, -1, QString());
}

int ShowMessageDialogAt(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext,
                        int x, int y, const QString& helpFile)
{
    // Asked before the application check, so a handler can answer in a program without widgets.
    // Position, help context and help file are not passed to it.
    if (const MessageDialogHandler& handler = dialogHandler())
        return handler(text, kind, buttons);
    // A program without widgets cannot show the box; it gets no button's result.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        qWarning("ShowMessageDialog without a widget application: %s", qUtf8Printable(text));
        return mrNone;
    }

    const std::unique_ptr<TMessageForm> form(BuildMessageDialog(text, kind, buttons));
    form->SetHelpContext(helpContext);
    form->SetHelpFile(helpFile);
    QPoint place = form->pos();
    if (x >= 0)
        place.setX(x);
    if (y >= 0)
        place.setY(y);
    // Centring applies when neither coordinate is given. With x 100 and y -1, the left edge is 100
    // and the top stays at the screen-centred value.
    if (x < 0 && y < 0) {
        if (const QWidget* main = mainWindowForDialogs()) {
            // The box's frame is not there before it is shown; it gets the main window's.
            const QSize frame = main->frameGeometry().size() - main->geometry().size();
            place = CentredOver(main->frameGeometry(), form->size() + frame);
        }
    }
    form->move(place);
    shownDialogs().emplace_back(form.get(), text);
    // Declared after form, so it runs before the form is destroyed: the list never keeps a pointer
    // to a deleted box, also when exec is left by an exception.
    const auto shown = qScopeGuard([raw = form.get()] {
        std::erase_if(shownDialogs(), [raw](const auto& entry) { return entry.first == raw; });
    });
    return form->exec();
}

namespace evalq74::ui {

int CloseMessageDialogs(const QString& text, int result)
{
    int closed = 0;
    // Loops over a copy, so a change to the list while a box is closing cannot invalidate the
    // iteration.
    for (const auto& [form, shownText] : std::vector(shownDialogs())) {
        if (shownText == text) {
            // The result is passed on unchecked; it need not belong to a button the box has.
            form->done(result);
            ++closed;
        }
    }
    return closed;
}

MessageDialogHandler SetMessageDialogHandler(MessageDialogHandler handler)
{
    // The old handler is moved out before the new one is assigned, which lets
    // ScopedMessageDialogHandler keep it and put it back, so nested scopes unwind in order.
    MessageDialogHandler previous = std::move(dialogHandler());
    dialogHandler() = std::move(handler);
    return previous;
}

MessageHelpHandler SetMessageHelpHandler(MessageHelpHandler handler)
{
    // An empty handler is allowed: the Help button then just emits helpRequested.
    MessageHelpHandler previous = std::move(helpHandler());
    helpHandler() = std::move(handler);
    return previous;
}

} // namespace evalq74::ui

#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class QLabel;
class QPushButton;

/// Kind of a message: gives the dialog's title and icon.
enum class MessageKind : int { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

/// The twelve dialog buttons, by index.
enum class MessageButton : int {
    Yes = 0, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Continue, Help
};

/// Number of dialog buttons.
inline constexpr int MessageButtonCount = 12;

/// Results a dialog closes with; 0 is the Help button's, which does not close it.
inline constexpr int mrNone = 0;
/// Result of OK.
inline constexpr int mrOk = 1;
/// Result of Cancel and of the close box.
inline constexpr int mrCancel = 2;

/// A set of dialog buttons, 16 bits of which bits 0 to 11 are used; bit i is button index i.
class MessageButtons
{
public:
    /// The empty set.
    constexpr MessageButtons() = default;
    /// The set of the listed buttons.
    constexpr MessageButtons(std::initializer_list<MessageButton> buttons)
    {
        for (MessageButton b : buttons)
            FBits = static_cast<std::uint16_t>(FBits | (1u << static_cast<int>(b)));
    }
    /// The set of raw bits; bits 12 to 15 are dropped.
    static constexpr MessageButtons FromBits(std::uint16_t bits)
    {
        MessageButtons set;
        set.FBits = static_cast<std::uint16_t>(bits & 0x0FFFu);
        return set;
    }
    /// The set's bits.
    constexpr std::uint16_t Bits() const { return FBits; }
    /// Whether button is in the set.
    constexpr bool Has(MessageButton button) const { return (FBits >> static_cast<int>(button)) & 1u; }
    /// How many buttons the set holds.
    constexpr int Count() const
    {
        int n = 0;
        for (int i = 0; i < MessageButtonCount; ++i)
            n += (FBits >> i) & 1u;
        return n;
    }
    /// Whether the two sets are equal.
    friend constexpr bool operator==(MessageButtons a, MessageButtons b) { return a.FBits == b.FBits; }

private:
    std::uint16_t FBits = 0;
};

namespace evalq74::ui {

/// Component name of a button, e.g. "NoToAll".
QString MessageButtonName(MessageButton button);
/// Caption of a button with its access key, e.g. "&OK".
QString MessageButtonCaption(MessageButton button);
/// Result a button closes the dialog with (0 for Help).
int MessageButtonResult(MessageButton button);
/// Title of a kind; Custom gives the application name.
QString MessageKindTitle(MessageKind kind);

/// Button Enter presses: OK, else Yes, else Retry, when in the set; -1 for none.
int MessageDefaultButton(MessageButtons buttons);
/// Button Escape presses: Cancel, else No, else OK, when in the set; -1 for none.
int MessageCancelButton(MessageButtons buttons);

/// n dialog units of a character size c in pixels: n * c / divisor, halves away from zero.
int DialogUnitsToPixels(int n, int charSize, int divisor);

} // namespace evalq74::ui

/// (average character width, character height) of a font: "A".."Z" "a".."z" measured as one line.
QSize AverageCharSize(const QFontMetrics& metrics);

/// Measured caption widths + 8, one per button index, 0 until first needed; kept for the program's life.
std::array<int, MessageButtonCount>& CaptionWidthCache();

namespace evalq74::ui {

/// The pixel layout of a message dialog, worked out from its measures; no widgets involved.
struct MessageDialogLayout
{
    QSize client;                 ///< client size of the dialog
    int buttonWidth = 0;          ///< width shared by every button
    QRect icon;                   ///< the icon's place; empty without an icon
    QRect message;                ///< the message label's place
    QList<QRect> buttons;         ///< one place per button of the set, in index order
};

/// Lays a dialog out from the character size (AverageCharSize), the wrapped text's size, whether it
/// has an icon, the button count, the widest CaptionWidthCache entry of its buttons, and the reading order.
MessageDialogLayout LayoutMessageDialog(QSize charSize, QSize textSize, bool hasIcon, int buttonCount,
                                        int widestCaption, bool rightToLeft);

/// Top-left that centres a window of size inner over the rectangle outer (divisions truncate).
QPoint CentredOver(const QRect& outer, const QSize& inner);

} // namespace evalq74::ui

/// The text Ctrl+C copies: dashed blocks with the title, the message and the button captions.
QString DialogClipboardText(const QString& title, const QString& message, const QStringList& captions);

/// The message dialog window; built by BuildMessageDialog, shown once, then destroyed.
class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    /// An empty dialog with the system's message font and a fixed dialog border.
    explicit TMessageForm(QWidget* parent = nullptr);

    /// The label holding the message text, named "Message".
    QLabel* Message = nullptr;

    /// Help topic the Help button asks for.
    int HelpContext() const { return FHelpContext; }
    /// Sets the help topic.
    void SetHelpContext(int context) { FHelpContext = context; }
    /// Help file the Help button asks in.
    QString HelpFile() const { return FHelpFile; }
    /// Sets the help file.
    void SetHelpFile(const QString& file) { FHelpFile = file; }

    /// The buttons in the order they were created.
    const QList<QPushButton*>& Buttons() const { return FButtons; }
    /// The button Escape presses, or nullptr.
    QPushButton* CancelButton() const { return FCancelButton; }
    /// The text Ctrl+C copies.
    QString ClipboardText() const;

signals:
    /// The Help button was pressed; the dialog stays open.
    void helpRequested(int helpContext, const QString& helpFile);

protected:
    /// Ctrl+C copy, Escape for the cancel button.
    void keyPressEvent(QKeyEvent* event) override;
    /// Sees the children's key presses before they do.
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The close box closes with 2.
    void closeEvent(QCloseEvent* event) override;

private:
    friend TMessageForm* BuildMessageDialog(const QString&, MessageKind, MessageButtons);
    bool HandleKey(QKeyEvent* event);
    void AddButton(QPushButton* button);

    QList<QPushButton*> FButtons;
    QPushButton* FCancelButton = nullptr;
    int FHelpContext = 0;
    QString FHelpFile;
};

/// A new, not yet shown dialog for text; the caller owns it.
TMessageForm* BuildMessageDialog(const QString& text, MessageKind kind, MessageButtons buttons);

/// Shows the dialog modally, centred over the main window; returns the result of the closing button.
int ShowMessageDialog(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext);

/// Shows the dialog modally with its left edge at x and top at y when they are 0 or more.
int ShowMessageDialogAt(const QString& text, MessageKind kind, MessageButtons buttons, int helpContext,
                        int x, int y, const QString& helpFile);

namespace evalq74::ui {

/// Closes every dialog that ShowMessageDialog(At) shows now with text, as its button of result
/// would (each call returns result); the number closed. Dialogs answered by a handler were never
/// shown, so none of them is. UI thread.
int CloseMessageDialogs(const QString& text, int result);

/// Answers message dialogs instead of showing them: gets (text, kind, buttons), returns the result.
using MessageDialogHandler = std::function<int(const QString& text, MessageKind kind, MessageButtons buttons)>;

/// Installs handler for every later ShowMessageDialog(At); an empty one restores the real dialog.
/// Returns the handler installed before.
MessageDialogHandler SetMessageDialogHandler(MessageDialogHandler handler);

/// Installs a handler for its lifetime and puts the previous one back afterwards.
class ScopedMessageDialogHandler
{
public:
    /// Installs handler.
    explicit ScopedMessageDialogHandler(MessageDialogHandler handler)
        : FPrevious(SetMessageDialogHandler(std::move(handler))) {}
    /// Restores the previous handler.
    ~ScopedMessageDialogHandler() { SetMessageDialogHandler(std::move(FPrevious)); }
    ScopedMessageDialogHandler(const ScopedMessageDialogHandler&) = delete;
    ScopedMessageDialogHandler& operator=(const ScopedMessageDialogHandler&) = delete;

private:
    MessageDialogHandler FPrevious;
};

/// Receives the Help button's requests (help context, help file); by default nothing is shown.
using MessageHelpHandler = std::function<void(int helpContext, const QString& helpFile)>;
/// Installs the help handler; returns the previous one.
MessageHelpHandler SetMessageHelpHandler(MessageHelpHandler handler);

} // namespace evalq74::ui

/*
 * A line edit whose text is the only store of its number: reading parses the text, and SetValue
 * clamps a number and writes it back with twelve decimals. Keys pass through a filter, pastes take
 * their own length-limited path, and Enter or leaving the box normalises what was entered. The
 * arrow pair is a child widget whose signals drive the same step methods as the Up and Down keys.
 * Sizes come from free functions on plain integers, which Relayout applies after a change of size,
 * font or style.
 */
#include "ui/float_spin_edit.h"

#include "ui/system_beep.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace evalq74::ui;

namespace evalq74::ui {

namespace {

constexpr int spinButtonWidth = 15;
constexpr int spinButtonHeight = 17;
constexpr int borderLineHeight = 1;  // one window border line
constexpr int clientEdge = 2;        // the sunken 3D border around the client area
constexpr int repeatDelayMs = 400;
constexpr int repeatIntervalMs = 100;

QLocale numberLocale()
{
    QLocale c = QLocale::c();
    // Without the reject option "1,000" would parse as 1000; with it the text is no number. The C
    // locale fixes "." as the decimal separator whatever the user's region.
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return c;
}

} // namespace

std::optional<double> ParseDecimalText(const QString& text)
{
    bool ok = false;
    const double value = numberLocale().toDouble(text, &ok);
    // "inf" and "nan" parse, but no limit or step can work with them: they read as no number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString FormatDecimalText(double value)
{
    // The 'f' format never writes an exponent. Digits past the twelfth decimal are lost, and since
    // the text is the only store, a step of 1e-13 from 0 would leave the box at 0.
    QString text = QString::number(value, 'f', 12);
    // A tiny negative rest of stepping (0.01 - 0.01) must not show as "-0.000000000000".
    if (text.startsWith(QLatin1Char('-'))
        && std::all_of(text.cbegin() + 1, text.cend(),
                       [](QChar ch) { return ch == QLatin1Char('0') || ch == QLatin1Char('.'); }))
        text.remove(0, 1);
    return text;
}

double ClampToLimits(double value, double minValue, double maxValue)
{
    // Equal limits switch limiting off, which is also the state of a new box (0 and 0). NaN fails
    // both comparisons below and comes back unchanged, so SetValue has to catch it first.
    if (maxValue == minValue)
        return value;
    if (value < minValue)
        return minValue;
    if (value > maxValue)
        return maxValue;
    return value;
}

bool FloatSpinCharAllowed(QChar ch, bool editorEnabled)
{
    const char16_t code = ch.unicode();
    const bool control = code < 32;
    // Codes below 32 come from keys such as Ctrl+C (3), so copying still works when typing is off,
    // while backspace would change the text and is refused.
    if (!editorEnabled)
        return control && code != u'\r' && code != u'\b';
    if (control)
        return code != u'\r';
    // Letters are refused, so an exponent cannot be typed, although ParseDecimalText would accept
    // a pasted "1e3".
    return code == u'+' || code == u'-' || code == u'.' || (code >= u'0' && code <= u'9');
}

int FloatSpinMinHeight(int fontHeight, int systemFontHeight, int borderLineHeight)
{
    // Integer division: a font height of 16 and a system height of 13 give 16 + 3 + 4 + 2 = 25.
    return fontHeight + std::min(systemFontHeight, fontHeight) / 4 + 4 * borderLineHeight + 2;
}

QRect FloatSpinButtonRect(int width, int height, int buttonWidth, bool themed3DBorder)
{
    // For a box of 140 x 25 with 15-pixel buttons this gives x 122, y 2 and height 20; the flat
    // case gives x 125, y 1 and height 22.
    if (themed3DBorder)
        return {width - buttonWidth - 5 + clientEdge, clientEdge, buttonWidth, height - 5};
    return {width - buttonWidth, 1, buttonWidth, height - 3};
}

QRect FloatSpinTextRect(int clientWidth, int clientHeight, int buttonWidth)
{
    return {0, 0, clientWidth - buttonWidth - 2, clientHeight + 1};
}

SpinButton::SpinButton(QWidget* parent)
    : QWidget(parent)
{
    const auto makeArrow = [this](Qt::ArrowType arrow, const char* name) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setArrowType(arrow);
        button->setFocusPolicy(Qt::NoFocus);
        // Auto-repeat makes a held button emit pressed again and again, which is what the
        // connections below rely on for stepping.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(repeatDelayMs);
        button->setAutoRepeatInterval(repeatIntervalMs);
        button->setAutoRaise(false);
        return button;
    };
    FUp = makeArrow(Qt::UpArrow, "Up");
    FDown = makeArrow(Qt::DownArrow, "Down");
    // pressed comes at the press and again with every repeat; released and clicked do not step.
    connect(FUp, &QToolButton::pressed, this, &SpinButton::OnUpClick);
    connect(FDown, &QToolButton::pressed, this, &SpinButton::OnDownClick);
    setFocusPolicy(Qt::NoFocus);
    resize(spinButtonWidth, spinButtonHeight);
}

void SpinButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An odd height gives its spare pixel to the lower arrow: 17 splits into 8 and 9.
    const int upHeight = height() / 2;
    FUp->setGeometry(0, 0, width(), upHeight);
    FDown->setGeometry(0, upHeight, width(), height() - upHeight);
}

} // namespace evalq74::ui

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // The box takes no dropped text: a drop would pass by the typed-character filter and MaxLength.
    setAcceptDrops(false);
    // Set before textChanged is connected, so building the box emits no OnChange.
    setText(QStringLiteral("0.0"));
    FButton = new SpinButton(this);
    FButton->setObjectName(QStringLiteral("Button"));
    FButton->show();
    const auto takeFocus = [this] {
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
    };
    // SpinButton connected its own signal to pressed earlier, and Qt calls slots in connection
    // order, so the first press steps the value and only then brings in the focus, which selects
    // the new text if AutoSelect is on.
    connect(FButton->UpButton(), &QToolButton::pressed, this, takeFocus);
    connect(FButton->DownButton(), &QToolButton::pressed, this, takeFocus);
    connect(FButton, &SpinButton::OnUpClick, this, &TFloatSpinEdit::StepUp);
    connect(FButton, &SpinButton::OnDownClick, this, &TFloatSpinEdit::StepDown);
    connect(this, &QLineEdit::textChanged, this, &TFloatSpinEdit::OnChange);
    Relayout();
}

double TFloatSpinEdit::Value() const
{
    // Half-typed text such as "-" reads as the minimum. A typed 5000 in a box limited to 1000
    // still reads as 5000 until the text is normalised.
    return ParseDecimalText(text()).value_or(FMinValue);
}

double TFloatSpinEdit::ClampValue(double value) const
{
    return ClampToLimits(value, FMinValue, FMaxValue);
}

void TFloatSpinEdit::SetValue(double value)
{
    if (std::isnan(value))
        value = FMinValue;
    value = ClampValue(value);
    // With differing limits an infinite value has already been clamped to one of them; with equal
    // limits it gets this far and falls back to the minimum.
    if (!std::isfinite(value))
        value = FMinValue;
    const QString newText = FormatDecimalText(value);
    // setText also clears the undo history, so it is skipped when the text already matches.
    if (newText != text())
        setText(newText);
    // A box narrower than its twelve decimals shows the leading digits, not the trailing zeros.
    setCursorPosition(0);
}

void TFloatSpinEdit::Normalize()
{
    SetValue(Value());
}

void TFloatSpinEdit::StepUp()
{
    if (isReadOnly())
        SystemBeep();
    else
        SetValue(Value() + FIncrement);
}

// Clamping comes after the subtraction: a typed 2000 in a box limited to 1000 goes to 1999.99 with
// a step of 0.01 and is then shown as 1000.
void TFloatSpinEdit::StepDown()
{
    if (isReadOnly())
        SystemBeep();
    else
        SetValue(Value() - FIncrement);
}

int TFloatSpinEdit::MinHeight() const
{
    const int fontHeight = QFontMetrics(font()).height();
    const int systemHeight = QFontMetrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).height();
    return FloatSpinMinHeight(fontHeight, systemHeight, borderLineHeight);
}

// Pasted text is limited in length but not filtered by character; text that is no number stays
// visible and turns into the minimum at the next Normalize.
void TFloatSpinEdit::PasteLimited()
{
    QString clip = QGuiApplication::clipboard()->text();
    // A single-line box takes the first line of what is pasted.
    const qsizetype lineEnd = clip.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineEnd >= 0)
        clip.truncate(lineEnd);
    if (FMaxLength > 0) {
        // Selected characters are about to be replaced, so they do not count. With MaxLength 6 and
        // the 14 characters of "0.165000000000", nothing fits unless part is selected; with all of
        // it selected, six characters fit.
        const qsizetype kept = text().size() - selectedText().size();
        clip.truncate(std::max<qsizetype>(0, FMaxLength - kept));
    }
    // Inserting an empty string still removes the selection, so a paste with nothing to insert
    // acts as a delete there.
    if (!clip.isEmpty() || hasSelectedText())
        insert(clip);
}

void TFloatSpinEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys handled or refused here stay accepted and do not travel on to the parent, so Enter does
    // not trigger a dialog's default button.
    event->accept();
    switch (event->key()) {
    case Qt::Key_Up:
        StepUp();
        return;
    case Qt::Key_Down:
        StepDown();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Normalize();
        break;  // Enter itself is then refused as a character, with the beep
    // Delete can carry character 127, which the filter would refuse, so it goes straight to the
    // base class. Shift+Delete is a cut on some platforms and follows the cut rule.
    case Qt::Key_Delete:
        if (event->matches(QKeySequence::Cut) && !PasteAllowed())
            return;
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    // Has to come before the filter: Ctrl+V arrives as a control character, would pass it, and
    // QLineEdit's own paste knows nothing of FMaxLength.
    if (event->matches(QKeySequence::Paste)) {
        if (PasteAllowed())
            PasteLimited();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        if (PasteAllowed())
            cut();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty()) {
        const QChar ch = typed.front();
        if (!FloatSpinCharAllowed(ch, FEditorEnabled)) {
            SystemBeep();
            return;
        }
        // Control characters such as backspace get through at full length, otherwise an overlong
        // text could not be shortened. Typing over a selection counts only what remains.
        if (ch.unicode() >= 32 && FMaxLength > 0 && text().size() - selectedText().size() >= FMaxLength)
            return;
    }
    QLineEdit::keyPressEvent(event);
}

void TFloatSpinEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A left click keeps the cursor where the user clicked. Focus from the arrows arrives with
    // another reason and so follows AutoSelect.
    const bool byLeftMouse = event->reason() == Qt::MouseFocusReason
                             && (QGuiApplication::mouseButtons() & Qt::LeftButton);
    if (byLeftMouse)
        return;
    if (FAutoSelect)
        selectAll();
    else
        deselect();
}

void TFloatSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // Switching to another program or opening the context menu is no leaving of the box.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        Normalize();
    // Runs after Normalize because the base class emits editingFinished here, and its listeners
    // should find the normalised text.
    QLineEdit::focusOutEvent(event);
}

void TFloatSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int minHeight = MinHeight();
    if (height() < minHeight) {
        // The new size brings another resizeEvent, which does the layout, so this pass stops here.
        resize(width(), minHeight);
        return;
    }
    Relayout();
}

void TFloatSpinEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        Relayout();
}

void TFloatSpinEdit::Relayout()
{
    const int minHeight = MinHeight();
    setMinimumHeight(minHeight);
    if (height() < minHeight)
        resize(width(), minHeight);
    // The arrows are placed in outer coordinates, while the text area below is reckoned inside the
    // two-pixel edge.
    FButton->setGeometry(FloatSpinButtonRect(width(), height(), spinButtonWidth, true));
    const int clientWidth = width() - 2 * clientEdge;
    const int clientHeight = height() - 2 * clientEdge;
    const QRect area = FloatSpinTextRect(clientWidth, clientHeight, spinButtonWidth);
    // The right margin keeps text from running under the arrows: a width of 140 gives a client
    // width of 136, a text width of 119 and a margin of 17.
    setTextMargins(0, 0, clientWidth - area.width(), 0);
}

void TFloatSpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The caller owns the standard menu, and popup returns while it is still open, so the menu has
    // to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-paste")) {
            action->setEnabled(PasteAllowed() && !QGuiApplication::clipboard()->text().isEmpty());
            // The menu's own paste would pass by MaxLength.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &TFloatSpinEdit::PasteLimited);
        } else if (name == QLatin1String("edit-cut")) {
            action->setEnabled(PasteAllowed() && hasSelectedText());
        }
    }
    menu->popup(event->globalPos());
}

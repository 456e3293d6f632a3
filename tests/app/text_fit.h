/*
 * Walks the widgets under a root, picks a check by control type and gathers one line of text per
 * misfit in a list that the checks share. A check takes the width a text needs from the font
 * metrics and the room from the style or the contents rectangle, and adds a line only when the
 * need is larger. Widgets that are not visible are passed over, so the root must be shown first,
 * and the pages of a tab widget have to be brought to the front in turn to be covered.
 */
#pragma once

// Whether every text a widget tree shows fits the room its control gives it, measured with the
// control's own font and style: list items beside the drop-down arrow, a spin box's widest
// value, captions of labels, buttons, check boxes, group boxes and tabs.
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>
#include <initializer_list>

namespace text_fit {

/// The caption as drawn: access-key marks removed, "&&" shown as "&".
inline QString shownText(QString text)
{
    // The pair is parked as a control character so that removing the single marks cannot touch it:
    // "Save && &Exit" loses its lone mark and ends as "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

inline int widest(const QFontMetrics& metrics, const QStringList& texts)
{
    int width = 0;
    for (const QString& text : texts)
        width = std::max(width, metrics.horizontalAdvance(text));
    return width;
}

inline QString describe(const QWidget* widget, const QString& text, int need, int room)
{
    return QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(widget->objectName(), text).arg(need).arg(room);
}

// A QLineEdit draws its text inside its contents, text margins and a 2-pixel side margin.
inline int lineEditRoom(const QLineEdit& edit)
{
    const QMargins margins = edit.textMargins();
    // The 4 is the side margin on both sides: contents 60 pixels wide without text margins leave
    // 56.
    return edit.contentsRect().width() - margins.left() - margins.right() - 4;
}

inline void checkTexts(const QWidget* widget, const QStringList& texts, int room, QStringList& problems)
{
    const QFontMetrics metrics(widget->font());
    for (const QString& text : texts) {
        const int need = metrics.horizontalAdvance(text);
        // A text exactly as wide as its room still fits.
        if (need > room)
            problems << describe(widget, text, need, room);
    }
}

inline void checkList(const QComboBox& box, QStringList& problems)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    // An editable box shows its text in a line edit of its own, so that edit gives the room and
    // not the style's field.
    if (box.isEditable()) {
        checkTexts(&box, items, lineEditRoom(*box.lineEdit()), problems);
        return;
    }
    // The option is filled by hand because QComboBox keeps initStyleOption protected. The style
    // needs the frame and the sub-controls to place the edit field beside the arrow.
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = false;
    option.frame = box.hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    // The label is drawn one pixel in from each side of the edit field.
    checkTexts(&box, items, field.width() - 2, problems);
}

inline void checkSpinBox(const evalq74::ui::IntSpinEdit& box, QStringList& problems)
{
    // The inner line edit is looked up as a child and used without a null check, so the box must
    // have one.
    const auto* edit = box.findChild<QLineEdit*>();
    // The ends of the range stand for all values: between -100 and 99 no number has more
    // characters than "-100".
    checkTexts(&box, {box.locale().toString(box.minimum()), box.locale().toString(box.maximum())}, lineEditRoom(*edit), problems);
}

inline void checkDecimalBox(const TFloatSpinEdit& box, QStringList& problems)
{
    int room = lineEditRoom(box);
    // The button lies over the right part of the edit, so the text must end 2 pixels before it.
    // With the button at x 50, contents starting at 1 and no text margin, the room is 50 - 1 - 0 -
    // 2 = 47, unless the edit's own room is smaller.
    if (const auto* button = box.findChild<evalq74::ui::SpinButton*>())
        room = std::min(room, button->x() - box.contentsRect().left() - box.textMargins().left() - 2);
    // As many of the widest characters as the box lets a user type.
    const int length = box.MaxLength() > 0 ? box.MaxLength() : 8;
    // Without a length limit 8 characters are assumed, giving "00000000" and "0000000."; the
    // second matters in a font whose point is wider than its digits.
    checkTexts(&box, {QString(length, u'0'), QString(length - 1, u'0') + u'.'}, room, problems);
}

inline void checkButton(const QAbstractButton& button, QStyle::SubElement contents, QStringList& problems)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    // The caller names the sub-element, so a check box is measured without its indicator and a
    // push button inside its frame.
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    const QString text = shownText(button.text());
    const int need = QFontMetrics(button.font()).horizontalAdvance(text);
    // Height counts as well, but the line reports widths only, so a caption that is too tall can
    // be listed with a need below its room.
    if (need > room.width() || QFontMetrics(button.font()).height() > room.height())
        problems << describe(&button, text, need, room.width());
}

inline void checkLabel(const QLabel& label, QStringList& problems)
{
    // A wrapped label has no single width to compare, since its lines break to suit the label.
    if (label.text().isEmpty() || label.wordWrap())
        return;
    const QString text = label.textFormat() == Qt::RichText ? label.text() : shownText(label.text());
    // The label's margin applies on all four sides: a margin of 2 takes 4 pixels from both width
    // and height.
    const QRect room = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const QFontMetrics metrics(label.font());
    // size() honours line breaks, so a caption of several lines needs the width of its longest
    // line and the height of all of them.
    const QSize need = metrics.size(0, text);
    if (need.width() > room.width() || need.height() > room.height())
        problems << describe(&label, text, need.width(), room.width());
}

inline void checkGroup(const QGroupBox& group, QStringList& problems)
{
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.lineWidth = 1;
    option.textAlignment = group.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
    // The spaces around a title are its padding against the frame line.
    const QString text = shownText(group.title()).trimmed();
    const int need = QFontMetrics(group.font()).horizontalAdvance(text);
    // The second test catches a title whose rectangle sticks out of the group box even though the
    // text fits that rectangle.
    if (need > label.width() || !group.rect().contains(label))
        problems << describe(&group, text, need, label.width());
}

inline void checkTabs(const QTabBar& bar, QStringList& problems)
{
    const QFontMetrics metrics(bar.font());
    for (int i = 0; i < bar.count(); ++i) {
        const QString text = shownText(bar.tabText(i));
        const int need = metrics.horizontalAdvance(text);
        // The room is the whole tab, its padding included, so a text is reported only when it is
        // wider than the tab itself.
        const int room = bar.tabRect(i).width();
        if (need > room)
            problems << describe(&bar, text, need, room);
    }
}

/// A control whose rectangle leaves its parent's is cut by it, whatever its own room.
inline void checkInsideParent(const QWidget& widget, QStringList& problems)
{
    const QWidget* parent = widget.parentWidget();
    // geometry() is in the parent's coordinates, so it compares directly with the parent's rect():
    // in a parent 100 wide, a control at x 80 and 20 wide still fits, at x 81 it does not. Windows
    // are left out because their position is relative to the screen.
    if (parent && !widget.isWindow() && !parent->rect().contains(widget.geometry()))
        problems << QStringLiteral("%1 at (%2,%3 %4x%5) leaves %6 (%7x%8)")
                        .arg(widget.objectName())
                        .arg(widget.x())
                        .arg(widget.y())
                        .arg(widget.width())
                        .arg(widget.height())
                        .arg(parent->objectName())
                        .arg(parent->width())
                        .arg(parent->height());
}

/// Every text of the visible named controls under root that does not fit, one line each.
inline QStringList Problems(const QWidget& root)
{
    QStringList problems;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        // Names starting with "qt_" belong to the helper widgets Qt creates inside its own
        // controls.
        if (!widget->isVisible() || widget->objectName().isEmpty() || widget->objectName().startsWith(u"qt_"))
            continue;
        // Runs for every widget that passes the filter, including types that have no text check
        // below.
        checkInsideParent(*widget, problems);
        if (const auto* box = qobject_cast<const QComboBox*>(widget))
            checkList(*box, problems);
        else if (const auto* spin = qobject_cast<const evalq74::ui::IntSpinEdit*>(widget))
            checkSpinBox(*spin, problems);
        else if (const auto* decimal = qobject_cast<const TFloatSpinEdit*>(widget))
            checkDecimalBox(*decimal, problems);
        else if (const auto* check = qobject_cast<const QCheckBox*>(widget))
            checkButton(*check, QStyle::SE_CheckBoxContents, problems);
        else if (const auto* button = qobject_cast<const QPushButton*>(widget))
            checkButton(*button, QStyle::SE_PushButtonContents, problems);
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            checkLabel(*label, problems);
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            checkGroup(*group, problems);
    }
    // Tab bars need their own pass: the bar inside a QTabWidget carries a "qt_" name, which the
    // filter above drops. This pass does not test for visibility.
    for (const QTabBar* bar : root.findChildren<QTabBar*>())
        checkTabs(*bar, problems);
    return problems;
}

} // namespace text_fit

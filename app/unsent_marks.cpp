/*
 * Compares the register controls on the window's tabs with what the board last reported and shows
 * the differences as dots and tab colours. The constructor resolves the controls and tabs by name
 * once, creates the dots and connects the controls' change signals. Edits, board reads and file
 * loads then all end in Refresh, which recomputes every dot and tab from the shared record
 * reported_ and the controls' present values.
 */
#include "app/unsent_marks.h"

#include "app/window_controls.h"
#include "config/register_ops.h"
#include "ui/int_spin_edit.h"
#include "status/readable_colour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>

using namespace evalq74::config;
using namespace evalq74::ui;

namespace evalq74::app {

namespace {

constexpr int kMarkSize = 6;
constexpr int kMarkGap = 3;

// A dark orange, tinted lighter where the theme's background is dark.
QColor markColour(const QWidget &widget)
{
    return evalq74::status::ReadableOn(QColor(176, 64, 0), widget.palette().color(QPalette::Window));
}

class UnsentMark final : public QWidget
{
public:
    explicit UnsentMark(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setToolTip(QStringLiteral("Not sent to the board"));
        resize(kMarkSize, kMarkSize);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(markColour(*this));
        painter.drawEllipse(rect());
    }
};

} // namespace

UnsentMarks::UnsentMarks(QTabWidget &pages, const WindowControls &controls) : pages_(pages), controls_(controls)
{
    for (const auto &info : Registers)
        if (QWidget *tab = controls.Widget(ControlName(info.tab)))
            tabs_.emplace_back(info.id, tab);
    for (const auto &field : ParameterMap) {
        auto *control = controls.Widget(ControlName(field.control));
        if (control == nullptr || control->parentWidget() == nullptr)
            continue;
        // The control's parent owns the mark, so both share one coordinate system and marks_ holds
        // plain pointers.
        auto *mark = new UnsentMark(control->parentWidget());
        mark->setObjectName(QStringLiteral("UnsentMark") + control->objectName());
        // Left of the control and centred on its height: a control at (100, 20), 24 high, gets its
        // mark at (91, 29). The place is computed only here, so a control moved later leaves its
        // mark behind.
        mark->move(control->x() - kMarkGap - kMarkSize, control->y() + (control->height() - kMarkSize) / 2);
        marks_.emplace_back(&field, mark);

        auto refresh = [this] { Refresh(); };
        if (auto *box = qobject_cast<QCheckBox *>(control))
            QObject::connect(box, &QCheckBox::toggled, &context_, refresh);
        else if (auto *list = qobject_cast<QComboBox *>(control))
            QObject::connect(list, &QComboBox::currentIndexChanged, &context_, refresh);
        else if (auto *spin = qobject_cast<IntSpinEdit *>(control))
            QObject::connect(spin, &QSpinBox::textChanged, &context_, refresh);
    }
}

void UnsentMarks::Reported(RegisterId reg)
{
    reported_.Reported(reg, controls_);
    // Recording a report changes no control and so emits no signal; without this call the old
    // marks would stay.
    Refresh();
}

void UnsentMarks::ReadKeepingEdits(RegisterId reg, BoardExchange &link, ControlAccess &controls,
                                   const DriverFields &fields)
{
    GetRegisterKeepingEdits(reg, link, controls, fields, reported_);
    Refresh();
}

void UnsentMarks::Loaded()
{
    reported_.MarkAllUnsent();
    Refresh();
}

void UnsentMarks::Refresh()
{
    for (const auto &[field, mark] : marks_)
        mark->setVisible(reported_.Unsent(*field, controls_));
    for (const auto &[reg, sheet] : tabs_) {
        // Looked up each time because a page's index can change; -1 means the sheet is not a page
        // now.
        const int tab = pages_.indexOf(sheet);
        // An invalid QColor gives the tab its default text colour back.
        if (tab >= 0)
            pages_.tabBar()->setTabTextColor(tab, reported_.AnyUnsent(reg, controls_) ? markColour(pages_) : QColor());
    }
}

} // namespace evalq74::app

// The one entry of every command the user gives: one operation at a time.
#include "app/form_evalq74_main.h"

#include "app/error_guard.h"
#include "app/load_chart.h"
#include "config/field_table.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "platform/tick_counter.h"
#include "ui/int_spin_edit.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

using namespace evalq74::config;
using namespace evalq74::platform;

namespace {

bool IsEnabled(const QObject& control)
{
    if (const auto* widget = qobject_cast<const QWidget*>(&control))
        return widget->isEnabled();
    if (const auto* action = qobject_cast<const QAction*>(&control))
        return action->isEnabled();
    return true;
}

} // namespace

std::function<void()> TFormEvalQ74Main::AsOperation(QObject* Sender, std::function<void()> handler)
{
    return [this, sender = QPointer<QObject>(Sender), handler = std::move(handler)] {
        const bool portOpen = Comm32->Enabled();
        Operations.Run(sender.data(), [this, sender, handler, portOpen] {
            // A command held for its turn belongs to the window and the link as they were
            // when it was given: after a close, a lost port or a new one it would act on
            // something the user did not ask it to.
            if (formClosed_ || !sender || !IsEnabled(*sender) || Comm32->Enabled() != portOpen)
                return;
            // An operation that ended without an error and had the board answer a change is
            // marked on the chart, at its end, in the samples' own clock.
            const std::uint64_t changesBefore = Link.ChangesAnswered();
            bool completed = false;
            evalq74::app::Guarded([&handler, &completed] {
                handler();
                completed = true;
            })();
            if (completed && sender && Link.ChangesAnswered() != changesBefore)
                Chart().AddMark(TickCountMs(), OperationMarkText(*sender));
        });
    };
}

QString TFormEvalQ74Main::OperationMarkText(const QObject& Sender) const
{
    const QString name = Sender.objectName();
    for (const RegisterInfo& reg : Registers)
        if (name == QLatin1String(reg.setButton.data(), qsizetype(reg.setButton.size())))
            return QStringLiteral("Set ") + QLatin1String(reg.name.data(), qsizetype(reg.name.size()));
    if (&Sender == BtnStepDirRun)
        return QStringLiteral("Rotate %1 pps").arg(DriverState().ActualVelocity);
    if (&Sender == BtnStepDirMoveAbs)
        return QStringLiteral("Move to %1").arg(EditStepDirPosition->Value());
    if (&Sender == BtnStepDirMoveRel)
        return QStringLiteral("Move by %1").arg(EditStepDirPosition->Value());
    if (&Sender == ItemFileLoad)
        return QStringLiteral("Load");
    if (&Sender == CbClockFreq)
        return QStringLiteral("Clock ") + CbClockFreq->currentText();
    // Stop, Enable, Disable, Reset and whatever comes: the caption without its access key.
    QString caption;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&Sender))
        caption = button->text();
    else if (const auto* action = qobject_cast<const QAction*>(&Sender))
        caption = action->text();
    // An access key's "&" goes; a doubled one stands for itself.
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return caption.isEmpty() ? name : caption;
}

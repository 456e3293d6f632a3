// The one entry of every command the user gives: one operation at a time.
#include "app/form_evalq74_main.h"

#include "app/error_guard.h"
#include "link/comm32.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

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
            evalq74::app::Guarded(handler)();
        });
    };
}

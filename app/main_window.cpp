/*
 * Builds the main window behind its plain QMainWindow type and switches its link's tracking.
 */
#include "app/main_window.h"

#include "app/form_evalq74_main.h"

namespace evalq74::app {

std::unique_ptr<QMainWindow> MakeMainWindow(const QStringList& commandLineDevices)
{
    return std::make_unique<TFormEvalQ74Main>(commandLineDevices);
}

void HoldPolling(QMainWindow& window, bool hold)
{
    // Unchecked downcast: any other QMainWindow here is undefined behaviour.
    auto& form = static_cast<TFormEvalQ74Main&>(window);
    if (hold)
        form.Link.SuspendTracking();
    else
        form.Link.ResumeTracking();
}

} // namespace evalq74::app

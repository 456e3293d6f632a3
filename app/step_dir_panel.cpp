/*
 * Runs the Step/Dir commands and the speed calculation on controls and values owned elsewhere. A
 * command gets its own exchange over the link, and a refusal comes back as text for the error box
 * rather than as an exception.
 */
#include "app/step_dir_panel.h"

#include "config/board_link_exchange.h"
#include "config/calculators.h"
#include "ui/msg_box.h"

using namespace evalq74::config;

namespace evalq74::app {

StepDirPanel::StepDirPanel(ControlAccess& controls, DriverFieldValues& values, evalq74::link::BoardLink& link)
    : controls_(controls)
    , values_(values)
    , link_(link)
{
}

void StepDirPanel::Run(StepDirOperation op)
{
    BoardLinkExchange exchange(link_);
    if (const auto refusal = RunStepDir(op, exchange, controls_, values_.Refs()))
        ShowMessageDialog(*refusal, MessageKind::Error, MessageButtons{MessageButton::OK}, 0);
}

void StepDirPanel::FullStepsChanged()
{
    RecalculateSpeed(controls_, values_.Refs());
}

} // namespace evalq74::app

#pragma once

#include "config/driver_fields.h"
#include "config/step_dir.h"

namespace evalq74::config {
class ControlAccess;
}
namespace evalq74::link {
class BoardLink;
}

namespace evalq74::app {

/// The Step/Dir tab: the motion commands, the clock choice and the velocity calculation, over
/// its controls and the driver's values the register tabs keep (the microsteps of DRVCTRL, the
/// velocity last commanded). UI thread only.
class StepDirPanel
{
public:
    /// controls, values and link must outlive the panel.
    StepDirPanel(evalq74::config::ControlAccess& controls, evalq74::config::DriverFieldValues& values,
                 evalq74::link::BoardLink& link);

    /// Runs a command; a refusal (a value out of range) is shown in an error box.
    void Run(evalq74::config::StepDirOperation op);
    /// The full steps changed: rpm and rps again.
    void FullStepsChanged();

private:
    evalq74::config::ControlAccess& controls_;
    evalq74::config::DriverFieldValues& values_;
    evalq74::link::BoardLink& link_;
};

} // namespace evalq74::app

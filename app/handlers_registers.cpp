// Register tabs and Step/Dir panel handlers, run by those parts.
#include "app/form_evalq74_main.h"

#include "app/register_tabs.h"
#include "app/step_dir_panel.h"
#include "config/calculators.h"

using namespace evalq74::config;

// Turns the clicks and edits of the register tabs and the Step/Dir panel into calls on two parts,
// registers_ and stepDir_. Each Get or Set button names one RegisterId, so a click touches that
// register alone. Opening a port and loading a file don't come through here: they call Get or Set
// on registers_ directly, looping over RegisterOrder(). The handlers keep no state and ignore the
// sender.
void TFormEvalQ74Main::BtnDrvCtrlGetClick(QObject *) { registers_->Get(RegisterId::DrvCtrl); }
void TFormEvalQ74Main::BtnDrvCtrlSetClick(QObject *) { registers_->Set(RegisterId::DrvCtrl); }
void TFormEvalQ74Main::BtnChopConfGetClick(QObject *) { registers_->Get(RegisterId::ChopConf); }
void TFormEvalQ74Main::BtnChopConfSetClick(QObject *) { registers_->Set(RegisterId::ChopConf); }
void TFormEvalQ74Main::BtnFtConfGetClick(QObject *) { registers_->Get(RegisterId::FtConf); }
void TFormEvalQ74Main::BtnFtConfSetClick(QObject *) { registers_->Set(RegisterId::FtConf); }
void TFormEvalQ74Main::BtnLWSConfGetClick(QObject *) { registers_->Get(RegisterId::LwsConf); }
void TFormEvalQ74Main::BtnLWSConfSetClick(QObject *) { registers_->Set(RegisterId::LwsConf); }
void TFormEvalQ74Main::BtnDrvConfGetClick(QObject *) { registers_->Get(RegisterId::DrvConf); }
void TFormEvalQ74Main::BtnDrvConfSetClick(QObject *) { registers_->Set(RegisterId::DrvConf); }

// Passes on only that the control changed, not its new value; the same goes for the two handlers
// below.
void TFormEvalQ74Main::CheckDrvCtrlIntpolClick(QObject *) { registers_->IntpolChanged(); }
void TFormEvalQ74Main::EditRSenseChange(QObject *) { registers_->SenseResistorChanged(); }
void TFormEvalQ74Main::CbMotorFullStepsChange(QObject *) { stepDir_->FullStepsChanged(); }

void TFormEvalQ74Main::CbMotorFullStepsKeyPress(QObject *, QChar &Key)
{
    // Key is a reference, so the filter's result replaces the typed character for the caller as
    // well.
    Key = QChar(FilterFullStepsKey(Key.unicode()));
}

// Only the operation is passed; no velocity, acceleration or position goes with it.
void TFormEvalQ74Main::BtnStepDirRunClick(QObject *) { stepDir_->Run(StepDirOperation::Rotate); }
void TFormEvalQ74Main::BtnStepDirStopClick(QObject *) { stepDir_->Run(StepDirOperation::Stop); }
void TFormEvalQ74Main::BtnStepDirMoveAbsClick(QObject *) { stepDir_->Run(StepDirOperation::MoveAbs); }
void TFormEvalQ74Main::BtnStepDirMoveRelClick(QObject *) { stepDir_->Run(StepDirOperation::MoveRel); }
void TFormEvalQ74Main::BtnStepDirEnableClick(QObject *) { stepDir_->Run(StepDirOperation::Enable); }
void TFormEvalQ74Main::BtnStepDirDisableClick(QObject *) { stepDir_->Run(StepDirOperation::Disable); }
// A combo box choice, yet it takes the same Run path as the buttons.
void TFormEvalQ74Main::CbClockFreqClick(QObject *) { stepDir_->Run(StepDirOperation::ClockSelect); }

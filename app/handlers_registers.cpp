// Register tabs, calculators and Step/Dir panel handlers, run by the register tabs part.
#include "app/form_evalq74_main.h"

#include "app/register_tabs.h"
#include "config/calculators.h"

using namespace evalq74::config;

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

void TFormEvalQ74Main::CheckDrvCtrlIntpolClick(QObject *) { registers_->IntpolChanged(); }
void TFormEvalQ74Main::EditRSenseChange(QObject *) { registers_->SenseResistorChanged(); }
void TFormEvalQ74Main::CbMotorFullStepsChange(QObject *) { registers_->FullStepsChanged(); }

void TFormEvalQ74Main::CbMotorFullStepsKeyPress(QObject *, QChar &Key)
{
    Key = QChar(FilterFullStepsKey(Key.unicode()));
}

void TFormEvalQ74Main::BtnStepDirRunClick(QObject *) { registers_->StepDir(StepDirOperation::Rotate); }
void TFormEvalQ74Main::BtnStepDirStopClick(QObject *) { registers_->StepDir(StepDirOperation::Stop); }
void TFormEvalQ74Main::BtnStepDirMoveAbsClick(QObject *) { registers_->StepDir(StepDirOperation::MoveAbs); }
void TFormEvalQ74Main::BtnStepDirMoveRelClick(QObject *) { registers_->StepDir(StepDirOperation::MoveRel); }
void TFormEvalQ74Main::BtnStepDirEnableClick(QObject *) { registers_->StepDir(StepDirOperation::Enable); }
void TFormEvalQ74Main::BtnStepDirDisableClick(QObject *) { registers_->StepDir(StepDirOperation::Disable); }
void TFormEvalQ74Main::CbClockFreqClick(QObject *) { registers_->StepDir(StepDirOperation::ClockSelect); }

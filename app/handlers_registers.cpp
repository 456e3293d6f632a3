// Register map, calculators and Step/Dir panel handlers: the window binds its controls and
// fields to the widget-free logic in config/.
#include "app/form_evalq74_main.h"

#include "app/unsent_marks.h"
#include "app/window_controls.h"
#include "config/board_link_exchange.h"
#include "config/calculators.h"
#include "config/register_ops.h"
#include "config/step_dir.h"
#include "link/board_link.h"
#include "ui/float_spin_edit.h"
#include "ui/int_spin_edit.h"
#include "ui/msg_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <stdexcept>

using namespace evalq74::config;
using namespace evalq74::app;

namespace {

void stepDir(TFormEvalQ74Main &w, StepDirOperation op)
{
    WindowControls controls(w);
    BoardLinkExchange link(w.Link);
    if (const auto refusal = RunStepDir(op, link, controls, WindowDriverFields(w)))
        ShowMessageDialog(*refusal, MessageKind::Error, MessageButtons{MessageButton::OK}, 0);
}

} // namespace

void evalq74::app::RunRegisterOperation(TFormEvalQ74Main &w, RegisterId reg, RegisterOperation op)
{
    WindowControls controls(w);
    BoardLinkExchange link(w.Link);
    if (op == RegisterOperation::Get)
        GetRegister(reg, link, controls, WindowDriverFields(w));
    else
        SetRegister(reg, link, controls, WindowDriverFields(w));
    w.UnsentEdits().Reported(reg);
}

void TFormEvalQ74Main::BtnDrvCtrlGetClick(QObject *) { RunRegisterOperation(*this, RegisterId::DrvCtrl, RegisterOperation::Get); }
void TFormEvalQ74Main::BtnDrvCtrlSetClick(QObject *) { RunRegisterOperation(*this, RegisterId::DrvCtrl, RegisterOperation::Set); }
void TFormEvalQ74Main::BtnChopConfGetClick(QObject *) { RunRegisterOperation(*this, RegisterId::ChopConf, RegisterOperation::Get); }
void TFormEvalQ74Main::BtnChopConfSetClick(QObject *) { RunRegisterOperation(*this, RegisterId::ChopConf, RegisterOperation::Set); }
void TFormEvalQ74Main::BtnFtConfGetClick(QObject *) { RunRegisterOperation(*this, RegisterId::FtConf, RegisterOperation::Get); }
void TFormEvalQ74Main::BtnFtConfSetClick(QObject *) { RunRegisterOperation(*this, RegisterId::FtConf, RegisterOperation::Set); }
void TFormEvalQ74Main::BtnLWSConfGetClick(QObject *) { RunRegisterOperation(*this, RegisterId::LwsConf, RegisterOperation::Get); }
void TFormEvalQ74Main::BtnLWSConfSetClick(QObject *) { RunRegisterOperation(*this, RegisterId::LwsConf, RegisterOperation::Set); }
void TFormEvalQ74Main::BtnDrvConfGetClick(QObject *) { RunRegisterOperation(*this, RegisterId::DrvConf, RegisterOperation::Get); }
void TFormEvalQ74Main::BtnDrvConfSetClick(QObject *) { RunRegisterOperation(*this, RegisterId::DrvConf, RegisterOperation::Set); }

void TFormEvalQ74Main::CheckDrvCtrlIntpolClick(QObject *)
{
    WindowControls controls(*this);
    ApplyIntpolReaction(controls);
}

void TFormEvalQ74Main::EditRSenseChange(QObject *)
{
    WindowControls controls(*this);
    RecalculateCurrent(controls, WindowDriverFields(*this));
}

void TFormEvalQ74Main::CbMotorFullStepsChange(QObject *)
{
    WindowControls controls(*this);
    RecalculateSpeed(controls, WindowDriverFields(*this));
}

void TFormEvalQ74Main::CbMotorFullStepsKeyPress(QObject *, QChar &Key)
{
    Key = QChar(FilterFullStepsKey(Key.unicode()));
}

void TFormEvalQ74Main::BtnStepDirRunClick(QObject *) { stepDir(*this, StepDirOperation::Rotate); }
void TFormEvalQ74Main::BtnStepDirStopClick(QObject *) { stepDir(*this, StepDirOperation::Stop); }
void TFormEvalQ74Main::BtnStepDirMoveAbsClick(QObject *) { stepDir(*this, StepDirOperation::MoveAbs); }
void TFormEvalQ74Main::BtnStepDirMoveRelClick(QObject *) { stepDir(*this, StepDirOperation::MoveRel); }
void TFormEvalQ74Main::BtnStepDirEnableClick(QObject *) { stepDir(*this, StepDirOperation::Enable); }
void TFormEvalQ74Main::BtnStepDirDisableClick(QObject *) { stepDir(*this, StepDirOperation::Disable); }
void TFormEvalQ74Main::CbClockFreqClick(QObject *) { stepDir(*this, StepDirOperation::ClockSelect); }

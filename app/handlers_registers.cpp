// Register map, calculators and Step/Dir panel handlers.
#include "app/form_evalq74_main.h"

void TFormEvalQ74Main::BtnDrvCtrlGetClick(QObject*) {}
void TFormEvalQ74Main::BtnDrvCtrlSetClick(QObject*) {}
void TFormEvalQ74Main::BtnChopConfGetClick(QObject*) {}
void TFormEvalQ74Main::BtnChopConfSetClick(QObject*) {}
void TFormEvalQ74Main::BtnFtConfGetClick(QObject*) {}
void TFormEvalQ74Main::BtnFtConfSetClick(QObject*) {}
void TFormEvalQ74Main::BtnLWSConfGetClick(QObject*) {}
void TFormEvalQ74Main::BtnLWSConfSetClick(QObject*) {}
void TFormEvalQ74Main::BtnDrvConfGetClick(QObject*) {}
void TFormEvalQ74Main::BtnDrvConfSetClick(QObject*) {}
void TFormEvalQ74Main::CheckDrvCtrlIntpolClick(QObject*) {}
void TFormEvalQ74Main::EditRSenseChange(QObject*) {}
void TFormEvalQ74Main::CbMotorFullStepsChange(QObject*) {}
void TFormEvalQ74Main::CbMotorFullStepsKeyPress(QObject*, QChar&) {}
void TFormEvalQ74Main::BtnStepDirRunClick(QObject*) {}
void TFormEvalQ74Main::BtnStepDirStopClick(QObject*) {}
void TFormEvalQ74Main::BtnStepDirMoveAbsClick(QObject*) {}
void TFormEvalQ74Main::BtnStepDirMoveRelClick(QObject*) {}
void TFormEvalQ74Main::BtnStepDirEnableClick(QObject*) {}
void TFormEvalQ74Main::BtnStepDirDisableClick(QObject*) {}
void TFormEvalQ74Main::CbClockFreqClick(QObject*) {}

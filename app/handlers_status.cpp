// Polling cycle and load graph handlers.
#include "app/form_evalq74_main.h"

void TFormEvalQ74Main::Comm32RxChar(QObject*, int) {}
void TFormEvalQ74Main::TimerTimer(QObject*) {}
void TFormEvalQ74Main::PageControlChange(QObject*) {}
void TFormEvalQ74Main::BtnDrvStatusResetClick(QObject*) {}
void TFormEvalQ74Main::PBGraphPaint(QObject*) {}
void TFormEvalQ74Main::PBScalePaint(QObject*) {}
void TFormEvalQ74Main::AddGraphSample(quint16, quint8) {}

// Configuration file, register export and load log handlers.
#include "app/form_evalq74_main.h"

void TFormEvalQ74Main::ItemFileLoadClick(QObject*) {}
void TFormEvalQ74Main::ItemFileSaveClick(QObject*) {}
void TFormEvalQ74Main::ItemFileExportClick(QObject*) {}
void TFormEvalQ74Main::ItemFileStartLoggingClick(QObject*) {}
void TFormEvalQ74Main::ItemFileStopLoggingClick(QObject*) {}
void TFormEvalQ74Main::CloseLoadLog() {}
void TFormEvalQ74Main::WriteLogSample(quint32, quint32) {}

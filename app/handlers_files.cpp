// The File menu's configuration, export and load log items, run by the file commands part.
#include "app/form_evalq74_main.h"

#include "app/unsent_marks.h"
#include "app/window_controls.h"
#include "link/comm32.h"

#include <QPushButton>

using namespace evalq74::app;
using namespace evalq74::config;

void TFormEvalQ74Main::ItemFileSaveClick(QObject*)
{
    Files.Save(WindowControls(*this));
}

void TFormEvalQ74Main::ItemFileLoadClick(QObject*)
{
    WindowControls controls(*this);
    if (!Files.Load(controls, WindowDriverFields(*this)))
        return;
    // Unsent until the Sets below (or a later Get or Set) reach the board.
    UnsentEdits().Loaded();
    if (Comm32 != nullptr && Comm32->Enabled())
        for (const RegisterId reg : RegisterOrder())
            RunRegisterOperation(*this, reg, RegisterOperation::Set);
}

void TFormEvalQ74Main::ItemFileExportClick(QObject*)
{
    Files.Export(WindowControls(*this));
}

void TFormEvalQ74Main::ItemFileStartLoggingClick(QObject*)
{
    Files.StartLogging();
}

void TFormEvalQ74Main::ItemFileStopLoggingClick(QObject*)
{
    Files.StopLogging();
}

// The File menu's configuration, export and load log items, run by the file commands part.
#include "app/form_evalq74_main.h"

#include "app/register_tabs.h"
#include "link/comm32.h"

#include <QPushButton>

using namespace evalq74::app;
using namespace evalq74::config;

void TFormEvalQ74Main::ItemFileSaveClick(QObject*)
{
    Files.Save(registers_->Controls());
}

void TFormEvalQ74Main::ItemFileLoadClick(QObject*)
{
    if (!Files.Load(registers_->Controls(), registers_->Fields()))
        return;
    // Unsent until the Sets below (or a later Get or Set) reach the board.
    registers_->Loaded();
    if (Comm32 != nullptr && Comm32->Enabled())
        for (const RegisterId reg : RegisterOrder())
            registers_->Set(reg);
}

void TFormEvalQ74Main::ItemFileExportClick(QObject*)
{
    Files.Export(registers_->Controls());
}

void TFormEvalQ74Main::ItemFileStartLoggingClick(QObject*)
{
    Files.StartLogging();
}

void TFormEvalQ74Main::ItemFileStopLoggingClick(QObject*)
{
    Files.StopLogging();
}

void TFormEvalQ74Main::showCaption()
{
    const QString caption = evalq74::app::CaptionWhileLogging(portCaption_, Files.LogName());
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

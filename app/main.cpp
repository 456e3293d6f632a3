// EvalQ74: the program's start.
#include "app/app_resources.h"
#include "app/form_evalq74_main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The application title, not a display name: Qt would append a display name to every
    // window title.
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
    QApplication::setWindowIcon(evalq74::ProgramIcon());
    // Lets a desktop match the windows to the installed entry (its icon, its name).
    QApplication::setDesktopFileName(QStringLiteral("evalq74"));

    // Every argument after the program name (Qt's own options are taken out above) is a device path.
    QStringList devices;
    for (int i = 1; i < argc; ++i)
        devices << QString::fromLocal8Bit(argv[i]);

    TFormEvalQ74Main FormEvalQ74Main(devices);
    FormEvalQ74Main.show();
    return application.exec();
}

// Renders each tab of the main window to <folder>/tab-<name>.png (default docs/images).
#include "app/form_evalq74_main.h"
#include "tests/support/named_widgets.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

using namespace evalq74::test;

// Grabs the main window once per tab and returns 1 if at least one picture could not be saved, so
// a calling script can tell. A failed save is only counted, and the later tabs are still tried.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/images");
    QDir().mkpath(folder);

    TFormEvalQ74Main form;
    form.show();
    QApplication::processEvents();
    int failures = 0;
    for (int i = 0; i < Widget<QTabWidget>(form, "PageControl")->count(); ++i) {
        Widget<QTabWidget>(form, "PageControl")->setCurrentIndex(i);
        // Lets the events queued by the tab change run before the window is grabbed.
        QApplication::processEvents();
        QString name = Widget<QTabWidget>(form, "PageControl")->tabText(i).toLower();
        // A slash would be taken for a folder separator: "step/dir" becomes tab-step-dir.png.
        name.replace(u'/', u'-');
        const QString path = QDir(folder).filePath(QStringLiteral("tab-%1.png").arg(name));
        if (!form.grab().save(path))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

// Renders each tab of the main window to <folder>/tab-<name>.png (default docs/images).
#include "app/form_evalq74_main.h"
#include "tests/support/named_widgets.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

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
    for (int i = 0; i < Named(form).PageControl->count(); ++i) {
        Named(form).PageControl->setCurrentIndex(i);
        QApplication::processEvents();
        QString name = Named(form).PageControl->tabText(i).toLower();
        name.replace(u'/', u'-');
        const QString path = QDir(folder).filePath(QStringLiteral("tab-%1.png").arg(name));
        if (!form.grab().save(path))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

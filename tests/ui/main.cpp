#include "tests/ui/test_support.h"

#include <QApplication>

// One program for the ui subsystem; each control's test class runs in turn.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVXQ74 Eval"));
    int failed = 0;
    failed += runNewLedTests(argc, argv) != 0;
    failed += runVekRotoLabelTests(argc, argv) != 0;
    failed += runFloatSpinEditTests(argc, argv) != 0;
    failed += runMsgBoxTests(argc, argv) != 0;
    return failed;
}

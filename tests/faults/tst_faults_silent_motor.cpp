// A board that stops answering while the user gives a motor command: the real window on the
// simulated board behind a pseudo-terminal. Each Step/Dir button, the clock list and DRVSTATUS
// Reset end with the no-reply error within their bound, then work again once the board answers.
#include "tests/faults/silent_operation.h"

#include <QTemporaryDir>
#include <QTest>

using namespace faults;
using namespace evalq74::link;

class TestFaultsSilentMotor : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void motorCommandEndsWithNoResponse_data();
    void motorCommandEndsWithNoResponse();

private:
    QTemporaryDir dir_;
};

void TestFaultsSilentMotor::init()
{
    QVERIFY(dir_.isValid());
}

void TestFaultsSilentMotor::cleanup()
{
    evalq74::app::SetFileDialogAnswerer({});
}


void TestFaultsSilentMotor::motorCommandEndsWithNoResponse_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("value");

    // The first datagram of each operation is the one left unanswered; -1: any value.
    QTest::newRow("Step/Dir Run: acceleration first") << "BtnStepDirRun" << int(cmdWriteParameter) << 5 << -1;
    QTest::newRow("Step/Dir Stop") << "BtnStepDirStop" << int(cmdWriteParameter) << 5 << -1;
    QTest::newRow("Step/Dir Move (rel): velocity first") << "BtnStepDirMoveRel" << int(cmdWriteParameter) << 4 << -1;
    QTest::newRow("Step/Dir Enable") << "BtnStepDirEnable" << int(cmdDriverEnable) << 0 << 1;
    QTest::newRow("clock list, chosen by key") << "CbClockFreq" << int(cmdClockSelect) << 0 << 1;
    QTest::newRow("DRVSTATUS Reset: disable first") << "BtnDrvStatusReset" << int(cmdDriverEnable) << 0 << 0;
}

void TestFaultsSilentMotor::motorCommandEndsWithNoResponse()
{
    QFETCH(QString, operation);
    QFETCH(int, command);
    QFETCH(int, type);
    QFETCH(int, value);
    OperationEndsWithNoResponse(dir_, operation, command, type, value);
}

QTEST_MAIN(TestFaultsSilentMotor)
#include "tst_faults_silent_motor.moc"

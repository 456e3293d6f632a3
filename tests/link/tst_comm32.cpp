/*
 * Drives a serial port component against a pseudo-terminal whose master end the test holds, so no
 * hardware is needed. Bytes go in through PtyFarEnd::Send and are collected with Take, while line
 * settings are read back from the master's view of the slave. The monitor's notifications are
 * handed over through the test thread's event loop, so the cases choose between PumpUntil, which
 * lets a hand-over run, and SleepUntil or a plain sleep loop, which leaves it pending. EventLog
 * keeps the order of what fired, and most cases end by comparing that list whole. A few cases
 * drive SerialDevice directly.
 */
#include "link/comm32.h"
#include "platform/serial_device.h"
#include "tests/link/pty_far_end.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <cstring>
#include <utility>
#include <memory>
#include <thread>

#include <sys/file.h>

using namespace evalq74::link;

namespace {

// Records every event a component fires, in order; the context of its connections.
struct EventLog : QObject {
    // Names in firing order, with received data carrying its count, as in "RxChar:5". Opens are
    // kept out of the list, so a test can compare it whole with the line events it expects.
    QStringList events;
    // Counts failed opens too: OnOpen also fires, with an error, when the port could not be
    // opened.
    int opens = 0;
    // The tests expect C32ProviderRs232 here after a good open and 0 after a failed one. 0 is also
    // the starting value, so it says something only once opens has risen.
    std::uint32_t lastProviderSubType = 0;
    // An error here need not mean a closed port: unsupportedSettingsKeepPortOpen gets EINVAL while
    // the component is enabled.
    std::uint32_t lastOpenError = 0;

    // Call it before Open, because OnOpen fires during Open and would be missed otherwise. The log
    // is the context of each connection, so the connections end when the log is destroyed and
    // sender() works inside the slots. OnLost is not connected here; the tests that need it
    // connect their own handler.
    void Attach(TCustomComm32& comm)
    {
        // The outer lambda builds a slot for one fixed name. The inner one holds its own copy of
        // event, because the argument passed in the connect call is gone by the time the signal
        // fires.
        auto note = [this](const QString& event) { return [this, event] { events << event; }; };
        connect(&comm, &TCustomComm32::OnRxChar, this,
                [this](std::int32_t Count) { events << QStringLiteral("RxChar:%1").arg(Count); });
        connect(&comm, &TCustomComm32::OnOpen, this, [this](std::uint32_t ProviderSubType, std::uint32_t Error) {
            ++opens;
            lastProviderSubType = ProviderSubType;
            lastOpenError = Error;
        });
        connect(&comm, &TCustomComm32::OnBreak, this, note(QStringLiteral("Break")));
        connect(&comm, &TCustomComm32::OnCTS, this, note(QStringLiteral("CTS")));
        connect(&comm, &TCustomComm32::OnDSR, this, note(QStringLiteral("DSR")));
        connect(&comm, &TCustomComm32::OnError, this, note(QStringLiteral("Error")));
        connect(&comm, &TCustomComm32::OnRing, this, note(QStringLiteral("Ring")));
        connect(&comm, &TCustomComm32::OnRLSD, this, note(QStringLiteral("RLSD")));
        connect(&comm, &TCustomComm32::OnRxFlag, this, note(QStringLiteral("RxFlag")));
        connect(&comm, &TCustomComm32::OnTxEmpty, this, note(QStringLiteral("TxEmpty")));
    }
    /// The object whose event is being handled now, in a receiver connected with this context.
    QObject* CurrentSender() const { return sender(); }
    // Matches the start of the name, so "RxChar" counts both "RxChar:5" and "RxChar:9". A prefix
    // shared by two events would count both: "Rx" would take in RxFlag as well.
    int Count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& e : events)
            n += e.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

/// Bytes the terminal holds for the component that no one has read from it yet.
int KernelQueued(const TCustomComm32& comm)
{
    // A failed ioctl gives -1 and not 0, so a closed port cannot pass for one with nothing
    // waiting.
    int queued = 0;
    return ::ioctl(comm.Handle(), FIONREAD, &queued) == 0 ? queued : -1;
}

/// Waits without handling events (so no hand-over runs) until done() holds or a generous bound passes.
template <typename Done>
bool SleepUntil(Done done)
{
    // The same 20 seconds as PumpUntil's default bound: long enough for a slow machine, and
    // reached only when the condition does not come true.
    QDeadlineTimer bound(20000);
    while (!done() && !bound.hasExpired())
        QThread::msleep(1);
    // Asked once more after the loop, so a condition that turns true just as the bound expires
    // still counts. done() is therefore called at least twice and must bear repeating.
    return done();
}

// Capital letters in steps of 7 through the alphabet: A, H, O, V, C and so on. 7 and 26 share no
// factor, so the sequence repeats only every 26 bytes and a shifted or swapped stretch shows up in
// a comparison. Letters alone also keep out control characters and the event characters these
// tests set.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('A' + (i * 7) % 26);
    return bytes;
}

// The slave's side of the termios flags this test looks at.
struct LineView {
    // The coded rate: a B constant such as B9600, or BOTHER when the rate is given as a plain
    // number in c_ospeed.
    unsigned cbaud;
    // The rate in bits per second, for example 14400 where cbaud is BOTHER.
    unsigned ospeed;
    // Set for two stop bits, clear for one.
    bool cstopb;
    // Read together with cmspar: parodd alone is odd parity, both are mark, cmspar alone is space,
    // and neither is even or no parity.
    bool parodd;
    bool cmspar;
};

// c_cflag also carries size, parity and stop bits, so the rate is masked out with CBAUD before it
// can be compared with a B constant.
LineView View(const struct termios2& t)
{
    return {static_cast<unsigned>(t.c_cflag & CBAUD), t.c_ospeed, (t.c_cflag & CSTOPB) != 0,
            (t.c_cflag & PARODD) != 0, (t.c_cflag & CMSPAR) != 0};
}

} // namespace

// Qt Test calls the private slots one by one, and a slot with a _data namesake once for each row
// of that table. The class has no fields, so each call builds its own terminals and components and
// takes nothing over from the one before.
class TestComm32 : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void openFailureIsReportedNotRaised_data();
    void openFailureIsReportedNotRaised();
    void openSucceeds();
    void openOnOpenComponentReopens();
    void lineSettingsReachTermios_data();
    void lineSettingsReachTermios();
    void unsupportedSettingsKeepPortOpen_data();
    void unsupportedSettingsKeepPortOpen();
    void flowControlAndOptions_data();
    void flowControlAndOptions();
    void readMinimumReachesTermios_data();
    void readMinimumReachesTermios();
    void rxCharCountsWhatWaits();
    void rxThresholdReportsWholeBlocks_data();
    void rxThresholdReportsWholeBlocks();
    void rxThresholdCountsFromWhatTheHandlerLeft();
    void monitorEventsChooseWhatFires_data();
    void monitorEventsChooseWhatFires();
    void readNeverWaits_data();
    void readNeverWaits();
    void purgeInDiscards_data();
    void purgeInDiscards();
    void writeWhileDrainingSendsNothing();
    void closeWithPendingHandOver();
    void deleteWithPendingHandOver();
    void receiverGoneBeforeTheHandOverHearsNothing();
    void handlerMayEndThePort_data();
    void handlerMayEndThePort();
    void fullInputQueueLosesNothing();
    void closeWhileBytesStreamIn();
    void deviceLossEndsMonitor();
    void txEmptyAfterWholeWrite_data();
    void txEmptyAfterWholeWrite();
    void modemWatchOnATerminalWithoutLines();
    void heldBytesWaitForTheTick();
    void heldNotificationIsHandedOver_data();
    void heldNotificationIsHandedOver();
    void hangUpWhileHeldIsReportedByTheTick();
    void holdNeedsATickWakeAndAnOpenPort_data();
    void holdNeedsATickWakeAndAnOpenPort();
};

// Checks what the constructor alone sets up: no setter is called, so these are the values an owner
// gets by calling Open straight away.
void TestComm32::defaults()
{
    TComm32 comm;
    QCOMPARE(comm.DeviceName(), QStringLiteral("COM2"));
    QCOMPARE(comm.BaudRate(), cbr9600);
    QCOMPARE(comm.Parity(), paNone);
    QCOMPARE(comm.Stopbits(), sb10);
    QCOMPARE(comm.Databits(), da8);
    QVERIFY(comm.MonitorEvents() == C32AllEvents);
    // 0x01FF is the nine low bits, as many as the distinct names EventLog can record through
    // Attach.
    QCOMPARE(C32EventMask(comm.MonitorEvents()), 0x01FFu);
    QCOMPARE(comm.ReadBufferSize(), 4096);
    QCOMPARE(comm.WriteBufferSize(), 2048);
    QCOMPARE(comm.FlowControl(), fcDefault);
    // 17 and 19 are the ASCII codes DC1 and DC3, the usual XON and XOFF; flowControlAndOptions
    // writes the same values as 0x11 and 0x13.
    QCOMPARE(comm.XonChar(), char(17));
    QCOMPARE(comm.XoffChar(), char(19));
    QCOMPARE(comm.EvtChar(), char(0));
    QVERIFY(comm.Options().IsEmpty());
    QVERIFY(!comm.Simple());
    QVERIFY(!comm.Enabled());
    QCOMPARE(comm.Handle(), -1);

    // Everything on a closed component fails quietly.
    char byte = 0;
    // -1 means there is no port to write to. An open port that is still sending an earlier block
    // answers 0 instead, as writeWhileDrainingSendsNothing shows.
    QCOMPARE(comm.Write("x", 1), -1);
    QCOMPARE(comm.Read(&byte, 1), -1);
    QCOMPARE(comm.InQueCount(), 0);
    QVERIFY(!comm.CTS() && !comm.DSR() && !comm.RING() && !comm.RLSD());
    QVERIFY(!comm.DTR(true));
    comm.PurgeIn();
    comm.Close();
    QVERIFY(!comm.Enabled());
}

void TestComm32::openFailureIsReportedNotRaised_data()
{
    // The text chooses the obstacle built in the test body. The last row, "file", has no branch of
    // its own there: it is what the final else handles.
    QTest::addColumn<QString>("how");
    QTest::newRow("missing path") << "missing";
    QTest::newRow("held by another component") << "component";
    QTest::newRow("held by another program's lock") << "flock";
    QTest::newRow("not a terminal") << "file";
}

// Puts an obstacle in the way of path, then opens a fresh component on it. Open has to return
// normally, leave the component closed with no monitor running, and tell the reason through a
// single OnOpen. The reason is checked only for being non-zero.
void TestComm32::openFailureIsReportedNotRaised()
{
    QFETCH(QString, how);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    // holder, plain and lockFd are declared outside the branches so that the obstacle lasts
    // through comm.Open below. Made inside a branch, holder would be destroyed and the temporary
    // file deleted too early.
    TComm32 holder;
    QTemporaryFile plain;
    int lockFd = -1;
    QString path = far.Path();
    if (how == "missing") {
        path = QStringLiteral("/dev/evalq74-no-such-port");
    } else if (how == "component") {
        holder.SetDeviceName(path);
        holder.Open();
        QVERIFY(holder.Enabled());
    } else if (how == "flock") {
        lockFd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(lockFd >= 0);
        // An flock lock belongs to the open file description, so it conflicts with a lock asked
        // for through another open of the same path, even within one process. That lets this
        // descriptor stand in for another program. LOCK_NB makes a refusal fail at once instead of
        // waiting.
        QCOMPARE(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
    } else {
        // A temporary file has its final name only after open(), so the path is read afterwards.
        QVERIFY(plain.open());
        path = plain.fileName();
    }

    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(path);
    comm.Open();
    QVERIFY(!comm.Enabled());
    QVERIFY(!comm.MonitorRunning());
    QCOMPARE(log.opens, 1);
    QCOMPARE(log.lastProviderSubType, 0u);
    QVERIFY(log.lastOpenError != 0);
    QCOMPARE(comm.Write("x", 1), -1);
    // The failed attempt must not disturb the component that already has the port.
    if (how == "component")
        QVERIFY(holder.Enabled());
    if (lockFd >= 0)
        ::close(lockFd);
}

void TestComm32::openSucceeds()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(far.Path());
    comm.SetFlowControl(fcNone);
    comm.Open();
    QVERIFY(comm.Enabled());
    QVERIFY(comm.Handle() >= 0);
    QVERIFY(comm.MonitorRunning());
    // No events are handled between Open and this check, so OnOpen has to fire from within Open.
    QCOMPARE(log.opens, 1);
    QCOMPARE(log.lastProviderSubType, C32ProviderRs232);
    QCOMPARE(log.lastOpenError, 0u);

    comm.Close();
    QVERIFY(!comm.Enabled());
    QVERIFY(!comm.MonitorRunning());
    // Closing twice changes nothing further, and no Close adds to the count of opens.
    comm.Close();
    QVERIFY(!comm.Enabled());
    QCOMPARE(log.opens, 1);
}

// Open on an open component has to let go of the first port, drop its unread bytes, take up the
// new settings and report a second OnOpen, with no Close by the caller.
void TestComm32::openOnOpenComponentReopens()
{
    PtyFarEnd first;
    PtyFarEnd second;
    QVERIFY(first.IsValid() && second.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(first.Path());
    comm.Open();
    QVERIFY(comm.Enabled());
    QVERIFY(first.Send("old"));
    // Waiting for all three bytes gives the later count of 0 its meaning: they had arrived and
    // were dropped, rather than still being on their way.
    QVERIFY(PumpUntil([&] { return comm.InQueCount() == 3; }));

    // Settings that take effect at the next Open.
    comm.SetDeviceName(second.Path());
    comm.SetSimple(true);
    comm.Open();
    QCOMPARE(log.opens, 2);
    QVERIFY(comm.Enabled());
    QVERIFY(!comm.MonitorRunning());
    QCOMPARE(comm.InQueCount(), 0);

    // The first port is free again: another program can take it.
    TComm32 other;
    other.SetDeviceName(first.Path());
    // This fails if the reopen left the first port held, as the row "held by another component"
    // shows.
    other.Open();
    QVERIFY(other.Enabled());

    QVERIFY(second.Send("new"));
    // No monitor runs in simple mode, so it is the repeated InQueCount call that finds the bytes.
    QVERIFY(PumpUntil([&] { return comm.InQueCount() == 3; }));
    char bytes[3];
    QCOMPARE(comm.Read(bytes, 3), 3);
    QCOMPARE(QByteArray(bytes, 3), QByteArray("new"));
}

void TestComm32::lineSettingsReachTermios_data()
{
    // The first three columns are settings, the other five the LineView they must leave behind.
    // Mark parity at 9600, for instance, expects B9600, 9600, no CSTOPB, and both PARODD and
    // CMSPAR. The enums travel as int, a type QTest columns take without registration, and are
    // cast back in the test.
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopbits");
    QTest::addColumn<unsigned>("cbaud");
    QTest::addColumn<unsigned>("ospeed");
    QTest::addColumn<bool>("cstopb");
    QTest::addColumn<bool>("parodd");
    QTest::addColumn<bool>("cmspar");
    // A pseudo-terminal forces CS8 and clears PARENB whatever is asked, so the table
    // checks the bits it keeps: the rate, PARODD and CMSPAR (mark/space), CSTOPB.

    QTest::newRow("110 classic") << int(cbr110) << int(paNone) << int(sb10) << unsigned(B110) << 110u
        << false << false << false;
    QTest::newRow("9600 classic") << int(cbr9600) << int(paNone) << int(sb10) << unsigned(B9600) << 9600u
        << false << false << false;
    QTest::newRow("115200 board link") << int(cbr115200) << int(paNone) << int(sb10) << unsigned(B115200) << 115200u
        << false << false << false;
    // This rate and the next three have no B constant, so they must go through BOTHER with the
    // number in c_ospeed.
    QTest::newRow("14400 termios2 only") << int(cbr14400) << int(paNone) << int(sb10) << unsigned(BOTHER) << 14400u
        << false << false << false;
    QTest::newRow("56000 termios2 only") << int(cbr56000) << int(paNone) << int(sb10) << unsigned(BOTHER) << 56000u
        << false << false << false;
    QTest::newRow("128000 termios2 only") << int(cbr128000) << int(paNone) << int(sb10) << unsigned(BOTHER) << 128000u
        << false << false << false;
    QTest::newRow("256000 termios2 only") << int(cbr256000) << int(paNone) << int(sb10) << unsigned(BOTHER) << 256000u
        << false << false << false;
    QTest::newRow("odd parity") << int(cbr9600) << int(paOdd) << int(sb10) << unsigned(B9600) << 9600u
        << false << true << false;
    // With PARENB cleared by the terminal, even parity looks the same as none. The row shows that
    // neither PARODD nor CMSPAR is set by it.
    QTest::newRow("even parity") << int(cbr9600) << int(paEven) << int(sb10) << unsigned(B9600) << 9600u
        << false << false << false;
    QTest::newRow("mark parity") << int(cbr9600) << int(paMark) << int(sb10) << unsigned(B9600) << 9600u
        << false << true << true;
    QTest::newRow("space parity") << int(cbr9600) << int(paSpace) << int(sb10) << unsigned(B9600) << 9600u
        << false << false << true;
    QTest::newRow("2 stop bits") << int(cbr19200) << int(paNone) << int(sb20) << unsigned(B19200) << 19200u
        << true << false << false;
    QTest::newRow("mark parity 2 stop bits") << int(cbr14400) << int(paMark) << int(sb20) << unsigned(BOTHER) << 14400u
        << true << true << true;
}

// Checks one row by two routes on the same terminal: settings made before Open, and settings
// changed on an open port. Each route has its own block, so the first component is destroyed and
// its port free before the second one opens it.
void TestComm32::lineSettingsReachTermios()
{
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, stopbits);
    QFETCH(unsigned, cbaud);
    QFETCH(unsigned, ospeed);
    QFETCH(bool, cstopb);
    QFETCH(bool, parodd);
    QFETCH(bool, cmspar);

    PtyFarEnd far;
    QVERIFY(far.IsValid());

    // Set before Open: applied when the port opens.
    {
        TComm32 comm;
        EventLog log;
        log.Attach(comm);
        comm.SetDeviceName(far.Path());
        comm.SetBaudRate(TBaudRate(baud));
        comm.SetParity(TParity(parity));
        comm.SetStopbits(TStopbits(stopbits));
        comm.Open();
        QVERIFY(comm.Enabled());
        QCOMPARE(log.lastOpenError, 0u);
        // Read from the master side, so this is what the terminal holds and not what the component
        // remembers.
        const LineView v = View(far.Line());
        QCOMPARE(v.cbaud, cbaud);
        QCOMPARE(v.ospeed, ospeed);
        QCOMPARE(v.cstopb, cstopb);
        QCOMPARE(v.parodd, parodd);
        QCOMPARE(v.cmspar, cmspar);
    }

    // Set while open: applied at once, from the settings of a differently configured port.
    {
        TComm32 comm;
        comm.SetDeviceName(far.Path());
        // Each starting value differs from the one the row asks for, so a live setter that did
        // nothing would be caught. Odd parity starts from space, two stop bits start from one, and
        // the rates in the table start from 57600.
        comm.SetBaudRate(baud == int(cbr57600) ? cbr300 : cbr57600);
        comm.SetParity(parity == int(paOdd) ? paSpace : paOdd);
        comm.SetStopbits(stopbits == int(sb20) ? sb10 : sb20);
        comm.Open();
        QVERIFY(comm.Enabled());
        // The result is read after all three calls, so each change must also keep what the earlier
        // ones set.
        comm.SetBaudRate(TBaudRate(baud));
        comm.SetParity(TParity(parity));
        comm.SetStopbits(TStopbits(stopbits));
        const LineView v = View(far.Line());
        QCOMPARE(v.cbaud, cbaud);
        QCOMPARE(v.ospeed, ospeed);
        QCOMPARE(v.cstopb, cstopb);
        QCOMPARE(v.parodd, parodd);
        QCOMPARE(v.cmspar, cmspar);
    }
}

void TestComm32::unsupportedSettingsKeepPortOpen_data()
{
    // Termios sizes begin at five data bits and its stop bit flag knows only one or two, so
    // neither request can be expressed. The first row asks for two stop bits, which the far end
    // already has.
    QTest::addColumn<int>("databits");
    QTest::addColumn<int>("stopbits");
    QTest::newRow("4 data bits") << int(da4) << int(sb20);
    QTest::newRow("1.5 stop bits") << int(da8) << int(sb15);
}

void TestComm32::unsupportedSettingsKeepPortOpen()
{
    QFETCH(int, databits);
    QFETCH(int, stopbits);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    // The far end starts with two stop bits; an unsupported request leaves them.
    struct termios2 t = far.Line();
    // Set from the master before the component opens. A request for 1.5 stop bits that was quietly
    // turned into one would show as a cleared CSTOPB.
    t.c_cflag |= CSTOPB;
    QVERIFY(far.SetLine(t));

    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(far.Path());
    comm.SetDatabits(TDatabits(databits));
    comm.SetStopbits(TStopbits(stopbits));
    comm.Open();
    QVERIFY(comm.Enabled());
    // Here the error tells of a refused setting and not of a failed open. The port stays usable,
    // which the two bytes sent below confirm.
    QCOMPARE(log.lastOpenError, std::uint32_t(EINVAL));
    QVERIFY(View(far.Line()).cstopb);
    QVERIFY(far.Send("ok"));
    QVERIFY(PumpUntil([&] { return comm.InQueCount() == 2; }));
}

void TestComm32::flowControlAndOptions_data()
{
    QTest::addColumn<int>("flow");
    QTest::addColumn<bool>("parityCheck");
    QTest::addColumn<bool>("crtscts");
    QTest::addColumn<bool>("ixon");
    QTest::addColumn<bool>("ixoff");
    // The first row expects this off although the test turns INPCK on beforehand: fcDefault keeps
    // the handshakes, but parity checking follows the options alone.
    QTest::addColumn<bool>("inpck");
    // The far end starts with every handshake on, so fcDefault shows it keeps them.
    QTest::newRow("fcDefault keeps the device's") << int(fcDefault) << false << true << true << true << false;
    QTest::newRow("fcNone turns all off") << int(fcNone) << false << false << false << false << false;
    QTest::newRow("fcCTS") << int(fcCTS) << false << true << false << false << false;
    QTest::newRow("fcSoftware") << int(fcSoftware) << false << false << true << true << false;
    // This row and the next can show here only that CRTSCTS, IXON and IXOFF are cleared, because a
    // pseudo-terminal has no modem lines to look at.
    QTest::newRow("fcDTR keeps lines asserted") << int(fcDTR) << false << false << false << false << false;
    QTest::newRow("fcRTSToggle keeps lines asserted") << int(fcRTSToggle) << false << false << false << false << false;
    QTest::newRow("parity check") << int(fcNone) << true << false << false << false << true;
}

void TestComm32::flowControlAndOptions()
{
    QFETCH(int, flow);
    QFETCH(bool, parityCheck);
    QFETCH(bool, crtscts);
    QFETCH(bool, ixon);
    QFETCH(bool, ixoff);
    QFETCH(bool, inpck);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    struct termios2 t = far.Line();
    t.c_cflag |= CRTSCTS;
    t.c_iflag |= IXON | IXOFF | INPCK;
    QVERIFY(far.SetLine(t));

    TComm32 comm;
    comm.SetDeviceName(far.Path());
    // These are the default characters, so 0x21 and 0x23 further down are certain to be real
    // changes.
    comm.SetXonChar(0x11);
    comm.SetXoffChar(0x13);
    comm.SetFlowControl(TFlowControl(flow));
    comm.SetOptions(parityCheck ? TComm32Options{osParityCheck} : TComm32Options{});
    comm.Open();
    QVERIFY(comm.Enabled());
    t = far.Line();
    QCOMPARE((t.c_cflag & CRTSCTS) != 0, crtscts);
    QCOMPARE((t.c_iflag & IXON) != 0, ixon);
    QCOMPARE((t.c_iflag & IXOFF) != 0, ixoff);
    QCOMPARE((t.c_iflag & INPCK) != 0, inpck);

    // Live changes of the characters reach the device too.
    comm.SetXonChar(0x21);
    comm.SetXoffChar(0x23);
    t = far.Line();
    // VSTART is the slot for XON and VSTOP the slot for XOFF. Both are read after both setters
    // ran, so neither may undo the other.
    QCOMPARE(int(t.c_cc[VSTART]), 0x21);
    QCOMPARE(int(t.c_cc[VSTOP]), 0x23);
}

void TestComm32::readMinimumReachesTermios_data()
{
    // A count from 1 to 255 fits VMIN, which is one byte. 0 and 256 are refused with EINVAL, and
    // any count is refused with ENOTSUP while VTIME is set. After a refusal VMIN is expected to be
    // 1 still.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("vtime");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("vmin");
    QTest::newRow("a whole reply") << 9 << 0 << 0 << 9;
    QTest::newRow("largest") << 255 << 0 << 0 << 255;
    QTest::newRow("none") << 0 << 0 << EINVAL << 1;
    // 256 would become 0 in a single byte, so it has to be refused before it is narrowed.
    QTest::newRow("more than the terminal counts") << 256 << 0 << EINVAL << 1;
    QTest::newRow("reads on a timer are left alone") << 9 << 5 << ENOTSUP << 1;
}

void TestComm32::readMinimumReachesTermios()
{
    QFETCH(int, count);
    QFETCH(int, vtime);
    QFETCH(int, error);
    QFETCH(int, vmin);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    evalq74::platform::SerialDevice device;
    // 9 is a count the first row accepts, so the missing descriptor alone accounts for EBADF.
    QCOMPARE(device.SetReadMinimum(9).value(), EBADF);
    // Open returns an error value that tests false on success, hence the negation.
    QVERIFY(!device.Open(far.Path().toStdString()));
    struct termios2 t = far.Line();
    // VTIME is changed after Open and from the other side, so the device can notice it only by
    // reading the terminal's settings again when SetReadMinimum is called.
    t.c_cc[VTIME] = static_cast<cc_t>(vtime);
    QVERIFY(far.SetLine(t));

    QCOMPARE(device.SetReadMinimum(static_cast<std::size_t>(count)).value(), error);
    t = far.Line();
    QCOMPARE(int(t.c_cc[VMIN]), vmin);
    // VTIME must come through unchanged, whether the minimum was accepted or refused.
    QCOMPARE(int(t.c_cc[VTIME]), vtime);
}

void TestComm32::rxCharCountsWhatWaits()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(far.Path());
    // No line feed is sent, so no RxFlag gets into the list that is compared whole below.
    comm.SetEvtChar('\n');
    comm.Open();
    QVERIFY(comm.Enabled());

    QVERIFY(far.Send("12345"));
    // The first event is awaited before more is sent; otherwise all nine bytes could be reported
    // together in one event.
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 1; }));
    QVERIFY(far.Send("6789"));
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 2; }));
    // The handler read nothing, so the second count is all that waits, not what arrived.
    QCOMPARE(log.events, (QStringList{"RxChar:5", "RxChar:9"}));
    char bytes[9];
    QCOMPARE(comm.Read(bytes, 9), 9);
    QCOMPARE(QByteArray(bytes, 9), QByteArray("123456789"));
    QCOMPARE(comm.InQueCount(), 0);
}

void TestComm32::rxThresholdReportsWholeBlocks_data()
{
    // In the second row InQueCount is called while a block is still incomplete, so the monitor has
    // to allow for bytes that are already counted.
    QTest::addColumn<bool>("countBetween");
    QTest::newRow("pieces left alone") << false;
    QTest::newRow("InQueCount between the pieces") << true;
}

void TestComm32::rxThresholdReportsWholeBlocks()
{
    // With a threshold of 9 a block in pieces fires once, when all of it waits; bytes held
    // back in the kernel still count as received, and counting them must not make the
    // monitor sleep through the rest. The handler takes each whole block, as a reply handler does.
    QFETCH(bool, countBetween);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    comm.SetDeviceName(far.Path());
    comm.SetMonitorEvents({evRxChar});
    comm.SetRxThreshold(9);
    QStringList blocks;
    int events = 0;
    QObject::connect(&comm, &TCustomComm32::OnRxChar, &comm, [&](std::int32_t Count) {
        // Counted before the length is looked at, so an event that comes too early is noticed even
        // though it yields no block.
        ++events;
        char bytes[9];
        if (Count >= 9 && comm.Read(bytes, 9) == 9)
            blocks << QString::fromLatin1(bytes, 9);
    });
    comm.Open();
    QVERIFY(comm.Enabled());

    // One split has a short head, 4 + 5 bytes, the other lacks a single byte, 8 + 1. The second
    // block also shows that the threshold holds again after the first was read.
    for (const auto& [first, rest] : {std::pair{"1234", "56789"}, std::pair{"abcdefgh", "i"}}) {
        const int before = events;
        QVERIFY(far.Send(first));
        if (countBetween)
            QTRY_COMPARE(comm.InQueCount(), int(std::strlen(first)));
        // This wait is meant to run out: false means that no event came within 100 ms. before was
        // taken ahead of the send, so an event fired during the QTRY_COMPARE above is caught here
        // as well.
        QVERIFY(!PumpUntil([&] { return events > before; }, 100));
        QVERIFY(far.Send(rest));
        QVERIFY(PumpUntil([&] { return events == before + 1; }));
        // A further 50 ms of silence shows that the block was announced once and not once per
        // piece.
        QVERIFY(!PumpUntil([&] { return events > before + 1; }, 50));
    }
    QCOMPARE(blocks, (QStringList{"123456789", "abcdefghi"}));
    QCOMPARE(comm.InQueCount(), 0);
}

void TestComm32::rxThresholdCountsFromWhatTheHandlerLeft()
{
    // A block and the head of the next come together; the handler takes the block. The monitor
    // must then wait for the rest of the next one only, not for a whole block more.
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    comm.SetDeviceName(far.Path());
    comm.SetMonitorEvents({evRxChar});
    comm.SetRxThreshold(9);
    QStringList blocks;
    QList<int> counts;
    QObject::connect(&comm, &TCustomComm32::OnRxChar, &comm, [&](std::int32_t Count) {
        counts << Count;
        char bytes[9];
        if (Count >= 9 && comm.Read(bytes, 9) == 9)
            blocks << QString::fromLatin1(bytes, 9);
    });
    comm.Open();
    QVERIFY(comm.Enabled());

    // Thirteen bytes are one block of 9 and 4 of the next. The handler gets a count of 13 and
    // takes 9, so 4 stay and 5 more complete the second block.
    QVERIFY(far.Send("123456789abcd"));
    QVERIFY(PumpUntil([&] { return counts.size() == 1; }));
    QCOMPARE(comm.InQueCount(), 4);
    QVERIFY(far.Send("efghi"));
    QVERIFY(PumpUntil([&] { return counts.size() == 2; }));
    // The second count of 9 is the 4 bytes left over plus the 5 new ones.
    QCOMPARE(counts, (QList<int>{13, 9}));
    // That block emptied the queue: the next one is awaited whole again, not from where the
    // partly filled queue stood.
    QVERIFY(far.Send("jklmnopq"));
    // Eight bytes are one short of a block. A monitor still reckoning with 4 bytes left over would
    // wait for just 5 and fire here.
    QVERIFY(!PumpUntil([&] { return counts.size() > 2; }, 100));
    QVERIFY(far.Send("r"));
    QVERIFY(PumpUntil([&] { return counts.size() == 3; }));
    QCOMPARE(counts, (QList<int>{13, 9, 9}));
    QCOMPARE(blocks, (QStringList{"123456789", "abcdefghi", "jklmnopqr"}));
    QCOMPARE(comm.InQueCount(), 0);
}

void TestComm32::monitorEventsChooseWhatFires_data()
{
    QTest::addColumn<bool>("rxOnly");
    QTest::newRow("all events") << false;
    QTest::newRow("only evRxChar") << true;
}

void TestComm32::monitorEventsChooseWhatFires()
{
    QFETCH(bool, rxOnly);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(far.Path());
    comm.SetEvtChar('#');
    if (rxOnly)
        comm.SetMonitorEvents({evRxChar});
    comm.Open();
    QVERIFY(comm.Enabled());

    // The event character arrives with other bytes: one notification, two events.
    QVERIFY(far.Send("ab#"));
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 1; }));

    // A block larger than the kernel takes at once finishes in the background.
    const QByteArray block = Pattern(256 * 1024);
    // 0 means the block was accepted but not sent whole yet. A write the kernel takes at once
    // returns its length, as in txEmptyAfterWholeWrite.
    QCOMPARE(comm.Write(block.constData(), static_cast<std::int32_t>(block.size())), 0);
    QByteArray got;
    // The far end has to be emptied inside the wait: the terminal's buffer is limited, so the
    // background write would stall if nobody took the bytes.
    QVERIFY(PumpUntil([&] {
        got += far.Take();
        return got.size() >= block.size();
    }));
    QCOMPARE(got, block);
    // The write must be over before the list is judged; until then a missing TxEmpty would prove
    // nothing.
    QVERIFY(PumpUntil([&] { return comm.OutQueCount() == 0; }));

    if (rxOnly) {
        // Both the event character and the finished write happened in this row too, yet they leave
        // no trace in the list.
        QCOMPARE(log.events, QStringList{"RxChar:3"});
    } else {
        // A separate wait, because the notification may be handed over after OutQueCount has
        // already reached 0.
        QVERIFY(PumpUntil([&] { return log.Count("TxEmpty") == 1; }));
        QCOMPARE(log.events, (QStringList{"RxChar:3", "RxFlag", "TxEmpty"}));
    }
}

void TestComm32::readNeverWaits_data()
{
    QTest::addColumn<bool>("simple");
    QTest::newRow("with monitor") << false;
    QTest::newRow("simple mode") << true;
}

void TestComm32::readNeverWaits()
{
    QFETCH(bool, simple);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    comm.SetDeviceName(far.Path());
    comm.SetSimple(simple);
    comm.Open();
    QVERIFY(comm.Enabled());
    // Simple mode runs no monitor, and reading must give the same answers with and without one.
    QCOMPARE(comm.MonitorRunning(), !simple);

    char bytes[16] = {};
    // An empty port answers -1 at once. Asking for 0 bytes succeeds with 0, while a negative count
    // or a null buffer is refused with -1.
    QCOMPARE(comm.Read(bytes, 1), -1);
    QCOMPARE(comm.Read(bytes, 0), 0);
    QCOMPARE(comm.Read(bytes, -1), -1);
    QCOMPARE(comm.Read(nullptr, 1), -1);

    QVERIFY(far.Send("hello"));
    QVERIFY(PumpUntil([&] { return comm.InQueCount() == 5; }));
    // Fewer waiting than asked for: nothing is taken.
    QCOMPARE(comm.Read(bytes, 9), -1);
    QCOMPARE(comm.InQueCount(), 5);
    // The five bytes are taken as 2 and then 3, which shows that a read removes just what it was
    // asked for and keeps the order of the rest.
    QCOMPARE(comm.Read(bytes, 2), 2);
    QCOMPARE(QByteArray(bytes, 2), QByteArray("he"));
    QCOMPARE(comm.Read(bytes, 3), 3);
    QCOMPARE(QByteArray(bytes, 3), QByteArray("llo"));
    QCOMPARE(comm.Read(bytes, 1), -1);
}

void TestComm32::purgeInDiscards_data()
{
    QTest::addColumn<bool>("simple");
    QTest::addColumn<bool>("readBefore");
    QTest::newRow("component's queue") << false << false;
    QTest::newRow("kernel's queue, simple mode") << true << false;
    // A flush right after a read emptied the kernel is skipped; one a while later is not.
    QTest::newRow("kernel's queue, a while after a read emptied it") << true << true;
}

void TestComm32::purgeInDiscards()
{
    QFETCH(bool, simple);
    QFETCH(bool, readBefore);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(far.Path());
    comm.SetSimple(simple);
    comm.Open();
    QVERIFY(comm.Enabled());

    if (readBefore) {
        // A look that finds the port empty, followed by a pause of 5 ms, sets up the "a while
        // after" case: the purge below must then really flush.
        QCOMPARE(comm.InQueCount(), 0);
        QTest::qSleep(5);
    }
    QVERIFY(far.Send("stale"));
    if (simple) {
        // Left in the kernel: only InQueCount or Read would move it.
        struct pollfd p { comm.Handle(), POLLIN, 0 };
        // poll reports that bytes have arrived without taking them, so PurgeIn meets them in the
        // kernel. The expected 1 is the number of ready descriptors; a timeout would give 0.
        QCOMPARE(::poll(&p, 1, 20000), 1);
    } else {
        QVERIFY(PumpUntil([&] { return comm.InQueCount() == 5; }));
    }
    comm.PurgeIn();
    // InQueCount also picks up what the kernel holds, so 0 shows that no stale byte is left in
    // either place.
    QCOMPARE(comm.InQueCount(), 0);
    char bytes[8];
    QCOMPARE(comm.Read(bytes, 1), -1);

    QVERIFY(far.Send("new"));
    // With the monitor running, the log may already hold an event for the stale bytes, so it is
    // searched for "RxChar:3" rather than compared whole. A count of 8 would mean that the purge
    // had missed the first five.
    if (simple)
        QVERIFY(PumpUntil([&] { return comm.InQueCount() == 3; }));
    else
        QVERIFY(PumpUntil([&] { return log.events.contains(QStringLiteral("RxChar:3")); }));
    QCOMPARE(comm.InQueCount(), 3);
    QCOMPARE(comm.Read(bytes, 3), 3);
    QCOMPARE(QByteArray(bytes, 3), QByteArray("new"));
}

void TestComm32::writeWhileDrainingSendsNothing()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    comm.SetDeviceName(far.Path());
    comm.Open();
    QVERIFY(comm.Enabled());

    // A short write is taken whole, so the length comes back.
    QCOMPARE(comm.Write("abc", 3), 3);
    QVERIFY(PumpUntil([&] { return far.Take() == "abc"; }));

    QByteArray block = Pattern(256 * 1024);
    const QByteArray sent = block;
    QCOMPARE(comm.Write(block.constData(), static_cast<std::int32_t>(block.size())), 0);
    // The caller may reuse its block at once.
    block.fill('!');
    QVERIFY(comm.OutQueCount() > 0);
    // While the block is still going out, a further write is refused with 0 and its bytes are
    // dropped, not queued. The caller has to offer them again later.
    QCOMPARE(comm.Write("XYZ", 3), 0);
    QCOMPARE(comm.Write("XYZ", 3), 0);

    QByteArray got;
    QVERIFY(PumpUntil([&] {
        got += far.Take();
        return got.size() >= sent.size();
    }));
    QVERIFY(PumpUntil([&] { return comm.OutQueCount() == 0; }));
    // A last look after the queue has emptied, so that bytes beyond the block, such as a stray
    // XYZ, would show in the size.
    got += far.Take();
    QCOMPARE(got.size(), sent.size());
    QCOMPARE(got, sent);

    // Once the queue is empty the port accepts writes again.
    QCOMPARE(comm.Write("next", 4), 4);
    QVERIFY(PumpUntil([&] { return far.Take() == "next"; }));
}

void TestComm32::closeWithPendingHandOver()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(far.Path());
    comm.Open();
    QVERIFY(comm.Enabled());
    QVERIFY(far.Send("waiting"));
    // The monitor queues the bytes before it hands over; without pumping, the hand-over
    // stays pending.
    QDeadlineTimer bound(20000);
    while (comm.InQueCount() < 7 && !bound.hasExpired())
        QThread::msleep(1);
    QCOMPARE(comm.InQueCount(), 7);

    comm.Close();
    QVERIFY(!comm.Enabled());
    // The stale hand-over runs now and must do nothing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Delivers anything still posted, so a leftover hand-over cannot turn up later and be taken
    // for an event of the reopened port.
    QCoreApplication::sendPostedEvents();
    QVERIFY(log.events.isEmpty());

    // Bytes waiting at Close are gone.
    comm.Open();
    QVERIFY(comm.Enabled());
    QCOMPARE(comm.InQueCount(), 0);
    QVERIFY(far.Send("ab"));
    QVERIFY(PumpUntil([&] { return !log.events.isEmpty(); }));
    // A count of 2 and not 9, and one event in all: neither the seven old bytes nor their
    // notification carried over into the new opening.
    QCOMPARE(log.events, QStringList{"RxChar:2"});
}

void TestComm32::deleteWithPendingHandOver()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    int fired = 0;
    // Made on the heap so that it can be deleted in the middle of the test, while its notification
    // is still pending.
    auto* comm = new TComm32;
    QObject::connect(comm, &TCustomComm32::OnRxChar, comm, [&fired] { ++fired; });
    comm->SetDeviceName(far.Path());
    comm->Open();
    QVERIFY(comm->Enabled());
    QVERIFY(far.Send("x"));
    QDeadlineTimer bound(20000);
    while (comm->InQueCount() < 1 && !bound.hasExpired())
        QThread::msleep(1);
    // Shows that the loop ended because the byte came and not because the bound ran out.
    QCOMPARE(comm->InQueCount(), 1);
    // No events have been handled since the byte arrived, so the hand-over is still to come. The
    // two calls below give it its chance to run, and it must not reach the deleted component.
    delete comm;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(fired, 0);
}

void TestComm32::receiverGoneBeforeTheHandOverHearsNothing()
{
    // A receiver deleted while a line event is on its way loses its connection with it; the
    // other receivers still get the event.
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    int heardByGone = 0;
    // gone is the context of its own connection, which is why Qt drops that connection when the
    // object is deleted.
    auto* gone = new QObject;
    QObject::connect(&comm, &TCustomComm32::OnRxChar, gone, [&heardByGone] { ++heardByGone; });
    comm.SetDeviceName(far.Path());
    comm.Open();
    QVERIFY(comm.Enabled());
    QVERIFY(far.Send("x"));
    // Sleeping instead of pumping keeps the event undelivered until gone has been deleted.
    QVERIFY(SleepUntil([&] { return comm.InQueCount() == 1; }));
    delete gone;
    QVERIFY(PumpUntil([&] { return !log.events.isEmpty(); }));
    QCOMPARE(log.events, QStringList{"RxChar:1"});
    QCOMPARE(heardByGone, 0);
}

void TestComm32::handlerMayEndThePort_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<bool>("held");
    QTest::newRow("handler closes the port") << false << false;
    QTest::newRow("handler deletes the component") << true << false;
    QTest::newRow("held for the tick: handler closes the port") << false << true;
    QTest::newRow("held for the tick: handler deletes the component") << true << true;
}

void TestComm32::handlerMayEndThePort()
{
    QFETCH(bool, destroy);
    QFETCH(bool, held);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    // A QPointer turns null when its object is deleted, so the later checks can tell a deleted
    // component from a closed one without touching freed memory.
    QPointer<TComm32> comm = new TComm32;
    EventLog log;
    log.Attach(*comm);
    // Connected after the log's, so the log has the event first.
    QObject::connect(comm, &TCustomComm32::OnRxChar, &log, [&] {
        // This runs inside the component's own signal. When it returns, the component may be
        // closed or no longer exist, so the RxFlag that '!' would have caused must not follow.
        if (destroy)
            delete comm.data();
        else
            comm->Close();
    });
    comm->SetDeviceName(far.Path());
    comm->SetEvtChar('!');
    if (held)
        comm->SetRxTickWake([] {});
    comm->Open();
    // Comes after Open because a hold asked for earlier does not take, as
    // holdNeedsATickWakeAndAnOpenPort shows. In the rows without a hold it passes false.
    comm->HoldRxForTick(held);
    QCOMPARE(comm->HoldingRxForTick(), held);
    QVERIFY(far.Send("bye!"));
    // Held, the tick's look is what runs the handler.
    QVERIFY(PumpUntil([&] {
        // The handler can delete the component during this call, so the return below looks at the
        // pointer afresh.
        if (!comm.isNull() && comm->Enabled())
            comm->DeliverHeldRx();
        return comm.isNull() || !comm->Enabled();
    }));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The event character's event belonged to the port that is now gone.
    QCOMPARE(log.events, QStringList{"RxChar:4"});
    QCOMPARE(comm.isNull(), destroy);
    // Frees the component in the rows that merely closed it. In the others the pointer is null,
    // and deleting null does nothing.
    delete comm.data();
}

void TestComm32::fullInputQueueLosesNothing()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(far.Path());
    // Far smaller than the 100 bytes sent, so the queue has to fill up and be refilled several
    // times.
    comm.SetReadBufferSize(16);
    comm.Open();
    QVERIFY(comm.Enabled());
    const QByteArray sent = Pattern(100);
    QVERIFY(far.Send(sent));

    // The queue stops at its size; the rest waits in the kernel until there is room.
    QVERIFY(PumpUntil([&] { return comm.InQueCount() == 16; }));
    QByteArray got;
    char bytes[16];
    while (got.size() < sent.size()) {
        // The last round asks for the remainder: 100 is 6 × 16 + 4, so there are six reads of 16
        // and one of 4. Asking for 16 again would wait for bytes that do not come.
        const int want = static_cast<int>(std::min<qsizetype>(16, sent.size() - got.size()));
        QVERIFY(PumpUntil([&] { return comm.InQueCount() >= want; }));
        QVERIFY(comm.InQueCount() <= 16);
        QCOMPARE(comm.Read(bytes, want), want);
        got.append(bytes, want);
    }
    // Equality covers order as well as completeness. The seven events asked for next are the
    // fewest that can bring 100 bytes in refills of 16.
    QCOMPARE(got, sent);
    // Each refill of at most 16 bytes is announced.
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") >= 7; }));
}

void TestComm32::closeWhileBytesStreamIn()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    // Atomic because the test thread sets it while the writer thread reads it.
    std::atomic<bool> stop{false};
    const int master = far.Master();
    std::thread writer([&] {
        const QByteArray chunk = Pattern(64);
        while (!stop.load()) {
            const ssize_t n = ::write(master, chunk.constData(), static_cast<size_t>(chunk.size()));
            // The master does not block, so a full terminal makes write fail. The thread then
            // waits up to 5 ms for room before it looks at stop again.
            if (n < 0) {
                struct pollfd p { master, POLLOUT, 0 };
                ::poll(&p, 1, 5);
            }
        }
    });

    TComm32 comm;
    int rxEvents = 0;
    // Noted here and checked at the end, because a failed QVERIFY inside the handler would leave
    // just the handler and not the test.
    bool readFailed = false;
    QObject::connect(&comm, &TCustomComm32::OnRxChar, &comm, [&](std::int32_t Count) {
        ++rxEvents;
        // Takes all that the event announced. Nothing else in this test reads, so that many bytes
        // must still be there.
        QByteArray bytes(Count, Qt::Uninitialized);
        if (comm.Read(bytes.data(), Count) != Count)
            readFailed = true;
    });
    comm.SetDeviceName(far.Path());
    comm.SetBaudRate(cbr115200);
    comm.SetFlowControl(fcNone);
    bool opened = true;
    for (int round = 0; round < 100 && opened; ++round) {
        comm.Open();
        opened = comm.Enabled();
        // Events are handled only inside PumpUntil, so none can slip by between this copy and the
        // wait.
        const int before = rxEvents;
        if (!PumpUntil([&] { return rxEvents > before; }))
            opened = false;
        // Every other round closes once unread bytes wait, so a hand-over is pending.
        if (round % 2 == 0) {
            QDeadlineTimer bound(20000);
            while (comm.InQueCount() == 0 && !bound.hasExpired())
                QThread::msleep(1);
        }
        comm.Close();
        // A closed component reports 0 even though the far end goes on writing.
        QCOMPARE(comm.InQueCount(), 0);
    }
    // The flag comes first: join waits for the thread, and the thread ends only once it has seen
    // stop.
    stop = true;
    writer.join();
    QVERIFY(opened);
    QVERIFY(!readFailed);
    QVERIFY(!comm.Enabled());
}

void TestComm32::deviceLossEndsMonitor()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    int losses = 0;
    bool closedWhenTold = false;
    QObject::connect(&comm, &TCustomComm32::OnLost, &log, [&] {
        ++losses;
        // Checked from inside the handler: the sender is the component, which is already closed
        // and already marked as lost, so an owner sees the final state as soon as it is told.
        // CurrentSender works because the log is the connection's context.
        closedWhenTold = log.CurrentSender() == &comm && !comm.Enabled() && comm.Lost();
        log.events << QStringLiteral("Lost");
    });
    comm.SetDeviceName(far.Path());
    comm.Open();
    QVERIFY(comm.Enabled());
    QVERIFY(!comm.Lost());
    QVERIFY(far.Send("last"));
    far.Hang();

    // The loss is told once, with the component closed already (the monitor does not wake on
    // the hung-up device for ever).
    QVERIFY(PumpUntil([&] { return losses == 1; }));
    QVERIFY(PumpUntil([&] { return !comm.MonitorRunning(); }));
    // One more pass gives a second report of the same loss its chance to appear.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCOMPARE(losses, 1);
    QVERIFY(closedWhenTold);
    QVERIFY(!comm.Enabled());
    QVERIFY(comm.Lost());
    QCOMPARE(comm.Write("x", 1), -1);
    char byte = 0;
    QCOMPARE(comm.Read(&byte, 1), -1);
    // Bytes that came before the hang-up, if the terminal kept them, are handed on first.
    QCOMPARE(log.events.constLast(), QStringLiteral("Lost"));
    // No RxChar and one RxChar are both accepted, since it depends on the terminal whether the
    // four bytes outlive the hang-up.
    QVERIFY(log.Count("RxChar") <= 1);

    // The next Open starts afresh; a Close of the owner's is no loss.
    PtyFarEnd again;
    QVERIFY(again.IsValid());
    comm.SetDeviceName(again.Path());
    comm.Open();
    QVERIFY(comm.Enabled());
    QVERIFY(!comm.Lost());
    comm.Close();
    QVERIFY(!comm.Lost());
    QCOMPARE(losses, 1);
}

void TestComm32::txEmptyAfterWholeWrite_data()
{
    QTest::addColumn<bool>("watched");
    QTest::newRow("evTxEmpty watched") << true;
    QTest::newRow("evTxEmpty not watched") << false;
}

void TestComm32::txEmptyAfterWholeWrite()
{
    QFETCH(bool, watched);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(far.Path());
    // Without evTxEmpty in the set the writes go out just the same; what differs is whether their
    // end is announced.
    comm.SetMonitorEvents(watched ? TC32EventType{evRxChar, evTxEmpty} : TC32EventType{evRxChar});
    comm.Open();
    QVERIFY(comm.Enabled());

    // A datagram the kernel takes whole: one event after each write, none without the watch.
    const char datagram[9] = {1, 6, (char)180, 0, 0, 0, 0, 0, (char)187};
    // Two rounds show that the event comes for each write and not just for the first one.
    for (int round = 1; round <= 2; ++round) {
        QCOMPARE(comm.Write(datagram, 9), 9);
        QByteArray got;
        QVERIFY(PumpUntil([&] {
            got += far.Take();
            return got.size() == 9 && (!watched || log.Count("TxEmpty") == round);
        }));
    }
    // In the unwatched row this is a marker: once the later RxChar has come through, a TxEmpty
    // from the earlier writes has had its time to appear.
    QVERIFY(far.Send("ok"));
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 1; }));
    QCOMPARE(log.Count("TxEmpty"), watched ? 2 : 0);
}

void TestComm32::modemWatchOnATerminalWithoutLines()
{
    // A pseudo-terminal has no modem lines: with every event watched the line waiter ends at
    // once, data still flows and Close does not wait for a line change that never comes.
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    evalq74::platform::SerialDevice device;
    QVERIFY(!device.Open(far.Path().toStdString()));
    // Declared before the watch that is given it, and in the outer block, so it outlives the
    // watch.
    evalq74::platform::WakeSignal changed;
    {
        evalq74::platform::ModemChangeWatch watch(device, changed);
        QVERIFY(PumpUntil([&] { return !watch.Running(); }));
    }
    // Gives the terminal back, since the component below could not open a port that is held
    // elsewhere.
    device.Close();
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    comm.SetDeviceName(far.Path());
    comm.Open();
    QVERIFY(comm.Enabled());
    QVERIFY(far.Send("abc"));
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 1; }));
    QVERIFY(!comm.CTS() && !comm.DSR() && !comm.RING() && !comm.RLSD());
    comm.Close();
    QCOMPARE(log.Count("CTS") + log.Count("DSR") + log.Count("RLSD") + log.Count("Ring"), 0);
}

void TestComm32::heldBytesWaitForTheTick()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    // An empty function is enough: the hold needs a wake to be set, and the test itself plays the
    // tick by calling DeliverHeldRx.
    comm.SetRxTickWake([] {});
    comm.SetDeviceName(far.Path());
    comm.SetEvtChar('#');
    comm.Open();
    QVERIFY(comm.Enabled());
    QVERIFY(!comm.HoldingRxForTick());
    comm.HoldRxForTick(true);
    QVERIFY(comm.HoldingRxForTick());

    // The bytes arrive and nothing fires by itself: they wait for the tick's look.
    QVERIFY(far.Send("12345678#"));
    // Held bytes may be in the kernel or in the component's queue, so both places are added up to
    // tell that all nine have arrived.
    QVERIFY(PumpUntil([&] { return KernelQueued(comm) + comm.InQueCount() == 9; }));
    QVERIFY(!PumpUntil([&] { return !log.events.isEmpty(); }, 50));
    // The events fire before this call returns, so the list is compared without pumping.
    comm.DeliverHeldRx();
    QCOMPARE(log.events, (QStringList{"RxChar:9", "RxFlag"}));
    // A look that finds nothing new fires nothing.
    comm.DeliverHeldRx();
    QCOMPARE(log.events.size(), 2);
    char bytes[9];
    QCOMPARE(comm.Read(bytes, 9), 9);
    QCOMPARE(QByteArray(bytes, 9), QByteArray("12345678#"));

    // Bytes that came while held are handed on once the hold ends, and later ones by themselves.
    log.events.clear();
    QVERIFY(far.Send("ab"));
    QVERIFY(PumpUntil([&] { return KernelQueued(comm) + comm.InQueCount() == 2; }));
    QVERIFY(log.events.isEmpty());
    // Nothing new is sent here: ending the hold has to bring out the event for the two waiting
    // bytes.
    comm.HoldRxForTick(false);
    QVERIFY(!comm.HoldingRxForTick());
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 1; }));
    QVERIFY(far.Send("cd"));
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 2; }));
    // The second count is 4 because the first two bytes were not read.
    QCOMPARE(log.events, (QStringList{"RxChar:2", "RxChar:4"}));
}

void TestComm32::heldNotificationIsHandedOver_data()
{
    QTest::addColumn<bool>("byTheTick");
    QTest::newRow("by the tick's look") << true;
    QTest::newRow("by turning the hold off") << false;
}

void TestComm32::heldNotificationIsHandedOver()
{
    // The monitor posts a notification while the hold is on (it saw the bytes before it left
    // the device out of its wait): it wakes the tick instead of the thread, and waits for it.
    QFETCH(bool, byTheTick);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    // Atomic because the wake may be called from the monitor's thread while the test reads the
    // count.
    std::atomic<int> wakes{0};
    comm.SetRxTickWake([&wakes] { ++wakes; });
    comm.SetDeviceName(far.Path());
    comm.Open();
    QVERIFY(comm.Enabled());

    // Two arrivals with no events handled: the second notification waits for the first.
    QVERIFY(far.Send("abc"));
    QVERIFY(SleepUntil([&] { return comm.InQueCount() == 3; }));
    QVERIFY(far.Send("def"));
    QVERIFY(SleepUntil([&] { return comm.InQueCount() == 6; }));
    // The first notification was on its way before the hold began, so it still fires through the
    // event loop. The second comes under the hold and has to wait.
    comm.HoldRxForTick(true);
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 1; }));
    QVERIFY(PumpUntil([&] { return wakes.load() == 1; }));
    QVERIFY(!PumpUntil([&] { return log.Count("RxChar") > 1; }, 50));

    if (byTheTick) {
        comm.DeliverHeldRx();
        QCOMPARE(log.Count("RxChar"), 2);
    } else {
        comm.HoldRxForTick(false);
        QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 2; }));
    }
    // The handler read nothing: both tell all that waits.
    QCOMPARE(log.events, (QStringList{"RxChar:6", "RxChar:6"}));
    // Another 50 ms of looks and pumping: the held notification was used up and must not be
    // delivered again.
    QVERIFY(!PumpUntil([&] {
        comm.DeliverHeldRx();
        return log.events.size() > 2;
    }, 50));
    // One held notification gives one wake; neither the looks nor ending the hold adds another.
    QCOMPARE(wakes.load(), 1);
}

void TestComm32::hangUpWhileHeldIsReportedByTheTick()
{
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    int losses = 0;
    QObject::connect(&comm, &TCustomComm32::OnLost, &log, [&] {
        ++losses;
        log.events << QStringLiteral("Lost");
    });
    comm.SetRxTickWake([] {});
    comm.SetDeviceName(far.Path());
    comm.Open();
    QVERIFY(comm.Enabled());
    comm.HoldRxForTick(true);
    far.Hang();

    // The monitor does not watch the device while held; the tick's look finds the hang-up.
    QVERIFY(PumpUntil([&] {
        // The look is repeated because the wait ends only once a look has found the hang-up and
        // reported it.
        comm.DeliverHeldRx();
        return losses > 0;
    }));
    QCOMPARE(losses, 1);
    QVERIFY(comm.Lost());
    QVERIFY(!comm.Enabled());
    // The loss closes the port, and that ends the hold as well.
    QVERIFY(!comm.HoldingRxForTick());
    QVERIFY(PumpUntil([&] { return !comm.MonitorRunning(); }));
    // A look at a component that is already lost must do nothing, above all not report the loss
    // again.
    comm.DeliverHeldRx();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCOMPARE(log.events, QStringList{"Lost"});
}

void TestComm32::holdNeedsATickWakeAndAnOpenPort_data()
{
    // The rows reach the same end, no hold in force, for different reasons: no wake, no open port
    // yet, or a hold that ended with the earlier opening.
    QTest::addColumn<QString>("how");
    QTest::newRow("no tick wake set") << "no wake";
    QTest::newRow("asked before the port opened") << "before open";
    QTest::newRow("asked before the port was reopened") << "reopened";
}

void TestComm32::holdNeedsATickWakeAndAnOpenPort()
{
    // Without a tick that looks, holding would lose the events: the hold does not take.
    QFETCH(QString, how);
    PtyFarEnd far;
    QVERIFY(far.IsValid());
    TComm32 comm;
    EventLog log;
    log.Attach(comm);
    if (how != "no wake")
        comm.SetRxTickWake([] {});
    comm.SetDeviceName(far.Path());
    if (how == "before open")
        comm.HoldRxForTick(true);
    comm.Open();
    QVERIFY(comm.Enabled());
    if (how == "no wake")
        comm.HoldRxForTick(true);
    if (how == "reopened") {
        comm.HoldRxForTick(true);
        QVERIFY(comm.HoldingRxForTick());
        // Close drops the hold and the next Open does not bring it back, so an owner has to ask
        // again after each opening.
        comm.Close();
        QVERIFY(!comm.HoldingRxForTick());
        comm.Open();
        QVERIFY(comm.Enabled());
    }
    QVERIFY(!comm.HoldingRxForTick());
    QVERIFY(far.Send("abc"));
    // DeliverHeldRx is not called here, so an event that arrives at all shows that nothing is
    // being held back.
    QVERIFY(PumpUntil([&] { return log.Count("RxChar") == 1; }));
    QCOMPARE(log.events, QStringList{"RxChar:3"});
}

// Builds a main with a QCoreApplication, which gives the tests an event loop without a display.
// The moc file is included below because a Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestComm32)
#include "tst_comm32.moc"

/*
 * Checks the functions that turn port names and USB device lists into the Open menu, the window
 * caption, the messages for failed opens and lost ports, and the choice of the entry on which a
 * lost port has come back. Most checks are tables: a slot ending in _data fills the rows, and Qt
 * Test then runs the slot of the same name once per row. Texts travel through the tables as
 * QString and are converted to std::string at the call and back for the comparison. The port
 * inventory source is the one state that outlives a call, so the slot that sets it also resets it.
 */
#include "link/port_list.h"

#include <QTest>

#include <cerrno>
#include <cstring>

#include <string>
#include <vector>

using namespace evalq74::link;
using namespace evalq74::platform;

using Names = std::vector<std::string>;
using UsbPorts = std::vector<UsbSerialPortInfo>;

// addColumn and QFETCH store these vectors through Qt's meta-type system, so both types are
// declared at global scope, ahead of the first table that uses them.
Q_DECLARE_METATYPE(Names)
Q_DECLARE_METATYPE(UsbPorts)

namespace {

// As a QStringList the result fits the expected column, and a failing QCOMPARE can report the
// first index that differs.
QStringList ToQt(const Names &names)
{
    QStringList list;
    for (const std::string &name : names)
        list << QString::fromStdString(name);
    return list;
}

} // namespace

class TestPortList : public QObject {
    Q_OBJECT

private slots:
    void portList_data();
    void portList();
    void boardInstance_data();
    void boardInstance();
    void instanceIdentifier_data();
    void instanceIdentifier();
    void portNameOfCaption_data();
    void portNameOfCaption();
    void menuEntries();
    void openFailureReason_data();
    void openFailureReason();
    void boardPortsAndSerialNumbers();
    void inventorySource();
    void displayName_data();
    void displayName();
    void caption_data();
    void caption();
    void lostPortMessage();
    void returnedPort_data();
    void returnedPort();
};

// The port names drive the result: they are filtered by prefix, sorted and then matched with the
// USB list, which can add a description to a name but no item of its own.
void TestPortList::portList_data()
{
    QTest::addColumn<Names>("ports");
    QTest::addColumn<UsbPorts>("usb");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("expected");

    // Rows in which the identifier's own text doesn't matter share this one; the rows about ids or
    // letter case spell out their own.
    const std::string board = FormUsbInstanceId(0x16D0, 0x045E, "0001");

    // The order is by text, not by number: COM10 comes before COM3 because '1' sorts before '3',
    // and after COM1 because it is the longer of the two.
    QTest::newRow("COM names sort ignoring case, COM10 between COM1 and COM3")
        << Names{"COM3", "COM10", "COM1"} << UsbPorts{} << "COM" << QStringList{"COM1", "COM10", "COM3"};
    // The prefix test minds letter case, unlike the sort and the match with the USB list, so
    // "com4" fails against "COM".
    QTest::newRow("non-COM entry and lower-case com are dropped")
        << Names{"CNCA0", "COM2", "com4"} << UsbPorts{} << "COM" << QStringList{"COM2"};
    // An empty prefix lets every non-empty name through. Text order again puts ttyS10 before
    // ttyS2.
    QTest::newRow("tty names keep all, text order")
        << Names{"ttyUSB0", "ttyS10", "ttyACM0", "ttyS2", "rfcomm0"} << UsbPorts{} << ""
        << QStringList{"rfcomm0", "ttyACM0", "ttyS10", "ttyS2", "ttyUSB0"};
    // A plain byte comparison would give ttyA, ttyC, ttyb, since capitals have the lower codes.
    QTest::newRow("sort ignores letter case")
        << Names{"ttyb", "ttyA", "ttyC"} << UsbPorts{} << "" << QStringList{"ttyA", "ttyb", "ttyC"};
    // An empty name would pass the empty prefix, so it needs a rule of its own.
    QTest::newRow("empty names are dropped")
        << Names{"", "ttyS0"} << UsbPorts{} << "" << QStringList{"ttyS0"};
    QTest::newRow("no ports, no items") << Names{} << UsbPorts{{board, "ttyACM0", "Evaluation Board"}} << ""
                                        << QStringList{};

    QTest::newRow("board port gets its description, order kept")
        << Names{"COM7", "COM1", "COM9"} << UsbPorts{{board, "COM7", "Evaluation Board"}} << "COM"
        << QStringList{"COM1", "COM7 Evaluation Board", "COM9"};
    QTest::newRow("board identifier in lower case")
        << Names{"ttyACM0", "ttyS0"} << UsbPorts{{"usb\\vid_16d0&pid_045e\\0001", "ttyACM0", "Evaluation Board"}}
        << "" << QStringList{"ttyACM0 Evaluation Board", "ttyS0"};
    QTest::newRow("board identifier in mixed case, parts in any order")
        << Names{"ttyACM0"} << UsbPorts{{"usb\\Pid_045e&Vid_16D0\\x", "ttyACM0", "Evaluation Board"}} << ""
        << QStringList{"ttyACM0 Evaluation Board"};
    // The spelling matters beyond the display: BuildPortMenu makes the device path from the
    // caption's name, and "ttyacm0" would be another file than "ttyACM0" on a file system that
    // minds case.
    QTest::newRow("port name matched ignoring case, instance's spelling shown")
        << Names{"ttyacm0"} << UsbPorts{{board, "ttyACM0", "Evaluation Board"}} << ""
        << QStringList{"ttyACM0 Evaluation Board"};
    QTest::newRow("same vendor, other product keeps the plain name")
        << Names{"ttyACM0"} << UsbPorts{{FormUsbInstanceId(0x16D0, 0x1234, "1"), "ttyACM0", "Other Device"}} << ""
        << QStringList{"ttyACM0"};
    QTest::newRow("other vendor keeps the plain name")
        << Names{"ttyUSB0"} << UsbPorts{{FormUsbInstanceId(0x0403, 0x045E, "1"), "ttyUSB0", "Serial Cable"}} << ""
        << QStringList{"ttyUSB0"};
    QTest::newRow("instance whose port is absent adds nothing")
        << Names{"ttyS0"} << UsbPorts{{board, "ttyACM3", "Evaluation Board"}} << "" << QStringList{"ttyS0"};
    // The filter comes before the match: "com7" would match COM7 ignoring case, but it is already
    // gone when the descriptions are added.
    QTest::newRow("instance on a port the filter dropped adds nothing")
        << Names{"COM1", "com7"} << UsbPorts{{board, "COM7", "Evaluation Board"}} << "COM" << QStringList{"COM1"};
    // The result is the bare name, with no blank left behind it.
    QTest::newRow("board without a description keeps the plain name")
        << Names{"ttyACM0"} << UsbPorts{{board, "ttyACM0", ""}} << "" << QStringList{"ttyACM0"};
    // Descriptions are paired by port name, not by position: the names come in the reverse order
    // of the USB list. The differing serial numbers don't affect what counts as a board.
    QTest::newRow("two boards, each on its own port")
        << Names{"ttyACM1", "ttyACM0"}
        << UsbPorts{{board, "ttyACM0", "Board A"}, {FormUsbInstanceId(0x16D0, 0x045E, "2"), "ttyACM1", "Board B"}}
        << "" << QStringList{"ttyACM0 Board A", "ttyACM1 Board B"};
    QTest::newRow("description with blanks")
        << Names{"ttyACM0"} << UsbPorts{{board, "ttyACM0", "KVXQ74 Eval Board"}} << ""
        << QStringList{"ttyACM0 KVXQ74 Eval Board"};
}

void TestPortList::portList()
{
    QFETCH(Names, ports);
    QFETCH(UsbPorts, usb);
    QFETCH(QString, prefix);
    QFETCH(QStringList, expected);

    const std::string prefixText = prefix.toStdString();
    QCOMPARE(ToQt(BuildPortList(ports, usb, prefixText)), expected);
}

// Both ids must be present in full, in either letter case; their order and the text around them
// don't count.
void TestPortList::boardInstance_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<bool>("board");

    QTest::newRow("upper case") << "USB\\VID_16D0&PID_045E\\5&1A2B" << true;
    QTest::newRow("lower case") << "usb\\vid_16d0&pid_045e\\5&1a2b" << true;
    // Neither the USB prefix nor the usual separators are needed, because the two parts are looked
    // for separately.
    QTest::newRow("parts anywhere") << "PID_045E..VID_16D0" << true;
    QTest::newRow("vendor only") << "USB\\VID_16D0&PID_0460\\1" << false;
    QTest::newRow("product only") << "USB\\VID_0403&PID_045E\\1" << false;
    // Three of the four product digits match here, which must not be enough.
    QTest::newRow("product id cut short") << "USB\\VID_16D0&PID_045" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPortList::boardInstance()
{
    QFETCH(QString, identifier);
    QFETCH(bool, board);
    QCOMPARE(IsBoardUsbInstance(identifier.toStdString()), board);
}

// The form is USB\VID_vvvv&PID_pppp\serial, with four upper-case hex digits per id, so 1 becomes
// 0001. An empty serial number still leaves the closing backslash, so the identifier itself is not
// empty.
void TestPortList::instanceIdentifier_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("identifier");

    QTest::newRow("board") << 0x16D0 << 0x045E << "A1" << "USB\\VID_16D0&PID_045E\\A1";
    QTest::newRow("leading zeros kept") << 0x0403 << 0x0001 << "" << "USB\\VID_0403&PID_0001\\";
    QTest::newRow("full width") << 0xFFFF << 0xABCD << "s n" << "USB\\VID_FFFF&PID_ABCD\\s n";
}

void TestPortList::instanceIdentifier()
{
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(QString, serial);
    QFETCH(QString, identifier);
    // The table holds the ids as int; its values lie within 0 to 0xFFFF, so narrowing them to 16
    // bits loses nothing.
    QCOMPARE(QString::fromStdString(FormUsbInstanceId(static_cast<std::uint16_t>(vendor),
                                                      static_cast<std::uint16_t>(product), serial.toStdString())),
             identifier);
}

// The name ends at the first blank, which is why a description may hold blanks itself. A caption
// without one is the name as a whole.
void TestPortList::portNameOfCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "ttyS0" << "ttyS0";
    QTest::newRow("with description") << "COM7 Evaluation Board" << "COM7";
    QTest::newRow("empty") << "" << "";
}

void TestPortList::portNameOfCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(PortNameOfCaption(caption.toStdString())), name);
}

void TestPortList::menuEntries()
{
    // Enumerated ports open under the device directory by their port name; command-line
    // devices follow, captioned and opened exactly as given, blanks and all.
    const auto entries = BuildPortMenu({"ttyACM0 Evaluation Board", "ttyS0"},
                                       {"/tmp/kvxq74 sim", "relative/pty", ""}, "/dev/");
    // Two ports and three devices make four entries, because the empty device is dropped. A wrong
    // size ends the test here, before the indexing below could run past the end.
    QCOMPARE(entries.size(), std::size_t{4});
    QCOMPARE(QString::fromStdString(entries[0].Caption), QString("ttyACM0 Evaluation Board"));
    QCOMPARE(QString::fromStdString(entries[0].DevicePath), QString("/dev/ttyACM0"));
    QCOMPARE(QString::fromStdString(entries[1].DevicePath), QString("/dev/ttyS0"));
    QCOMPARE(QString::fromStdString(entries[2].Caption), QString("/tmp/kvxq74 sim"));
    QCOMPARE(QString::fromStdString(entries[2].DevicePath), QString("/tmp/kvxq74 sim"));
    QCOMPARE(QString::fromStdString(entries[3].Caption), QString("relative/pty"));
    QCOMPARE(QString::fromStdString(entries[3].DevicePath), QString("relative/pty"));
}

// The board flag chooses between the two permission texts. The busy row sets it too and still gets
// the general text.
void TestPortList::openFailureReason_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("board");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no error, no line") << 0 << false << "";
    QTest::newRow("permission denied on the board's port names the rule")
        << EACCES << true
        << "Permission denied: install the udev rule that comes with the program (70-kvxq74-eval.rules), then "
           "plug the board in again.";
    QTest::newRow("permission denied on another port names the group")
        << EACCES << false << "Permission denied: add your user to the dialout group, then log in again.";
    // The expected text is asked of the function itself, with the second argument left out: this
    // row ties EPERM to EACCES, and the row above pins the words.
    QTest::newRow("not permitted reads the same") << EPERM << false << QString::fromStdString(OpenFailureReason(EACCES));
    QTest::newRow("held by another program") << EWOULDBLOCK << false << "The port is in use by another program.";
    QTest::newRow("busy") << EBUSY << true << "The port is in use by another program.";
    QTest::newRow("unplugged") << ENOENT << false << "The device is not there; is the board plugged in?";
    QTest::newRow("gone") << ENXIO << false << "The device is not there; is the board plugged in?";
    QTest::newRow("not a terminal") << ENOTTY << false << "The device is not a serial port.";
    // The system's words can vary with the locale, so they are fetched at run time instead of
    // being written out.
    QTest::newRow("anything else in the system's words") << EISDIR << false << QString::fromLocal8Bit(std::strerror(EISDIR));
}

void TestPortList::openFailureReason()
{
    QFETCH(int, error);
    QFETCH(bool, board);
    QFETCH(QString, reason);
    QCOMPARE(QString::fromStdString(OpenFailureReason(error, board)), reason);
}

void TestPortList::boardPortsAndSerialNumbers()
{
    // The board's port and another USB port carry their device instance; only the board's ids
    // make it the board's port. A port the USB list does not know has neither, and a USB device
    // without a serial number has no instance: another of its make would look the same.
    const UsbPorts usb{{FormUsbInstanceId(0x16D0, 0x045E, "KV-0042"), "ttyACM0", "Evaluation Board"},
                       {FormUsbInstanceId(0x0403, 0x6001, "FT1"), "ttyUSB0", "FT232R"},
                       {FormUsbInstanceId(0x1A86, 0x7523, ""), "ttyUSB1", "USB Serial"}};
    // The USB list is passed a second time here: the captions already carry the description, but
    // not the identifier that the entries need.
    const auto entries =
        BuildPortMenu({"ttyACM0 Evaluation Board", "ttyS0", "ttyUSB0", "ttyUSB1"}, {"/tmp/pty"}, "/dev/", usb);
    QCOMPARE(entries.size(), std::size_t{5});
    QVERIFY(entries[0].IsBoard);
    QCOMPARE(QString::fromStdString(entries[0].UsbInstance), QString("USB\\VID_16D0&PID_045E\\KV-0042"));
    QVERIFY(!entries[1].IsBoard);
    QVERIFY(entries[1].UsbInstance.empty());
    QVERIFY(!entries[2].IsBoard);
    QCOMPARE(QString::fromStdString(entries[2].UsbInstance), QString("USB\\VID_0403&PID_6001\\FT1"));
    // FormUsbInstanceId gave this device a non-empty text ending in a backslash, so the menu has
    // to recognise the missing serial number and leave the field empty.
    QVERIFY(entries[3].UsbInstance.empty());
    QVERIFY(!entries[4].IsBoard);
    QVERIFY(entries[4].UsbInstance.empty());
}

void TestPortList::inventorySource()
{
    // A set source stands in for the system's enumerators, directory and all.
    SetPortInventorySource([] {
        return PortInventory{{"ttyB", "ttyA"}, {{FormUsbInstanceId(0x16D0, 0x045E, "S9"), "ttyB", "Board"}}, "/tmp/ports/"};
    });
    // This runs the whole chain: the names are sorted to ttyA, ttyB, the description is added to
    // ttyB, and the source's directory goes in front, giving /tmp/ports/ttyA. The command-line
    // device comes last with its path unchanged.
    const auto entries = EnumeratePortMenu({"/dev/pts/4"});
    SetPortInventorySource({});
    QCOMPARE(entries.size(), std::size_t{3});
    QCOMPARE(QString::fromStdString(entries[0].DevicePath), QString("/tmp/ports/ttyA"));
    QCOMPARE(QString::fromStdString(entries[1].Caption), QString("ttyB Board"));
    QCOMPARE(QString::fromStdString(entries[1].UsbInstance), QString("USB\\VID_16D0&PID_045E\\S9"));
    QCOMPARE(QString::fromStdString(entries[2].DevicePath), QString("/dev/pts/4"));
}

void TestPortList::displayName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("a device node") << "/dev/ttyACM0" << "ttyACM0";
    // Under /dev/ just that directory is cut off, since "7" alone would say little; elsewhere the
    // part after the last slash is the name.
    QTest::newRow("a pseudo-terminal keeps its folder") << "/dev/pts/7" << "pts/7";
    QTest::newRow("a link elsewhere: its file name") << "/tmp/sim/ttyKVXQ74" << "ttyKVXQ74";
    QTest::newRow("a bare name") << "ttyS0" << "ttyS0";
    // The part after the last slash is empty here, and WindowCaption shows no port at all for an
    // empty name.
    QTest::newRow("a trailing slash keeps the path") << "/tmp/odd/" << "/tmp/odd/";
}

void TestPortList::displayName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(PortDisplayName(path.toStdString())), name);
}

// The state travels as int, which needs no meta-type declaration, and is cast back to
// LinkCaptionState at the call.
void TestPortList::caption_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("caption");
    const QString base = QStringLiteral("KVXQ74-EVAL - V1.06");
    // The state decides, not the name: a port name is given here and must not show.
    QTest::newRow("no port") << int(LinkCaptionState::NoPort) << "ttyACM0" << base;
    QTest::newRow("open") << int(LinkCaptionState::Open) << "ttyACM0" << base + " - ttyACM0";
    QTest::newRow("no reply") << int(LinkCaptionState::NoReply) << "ttyACM0" << base + " - ttyACM0 (no reply)";
    QTest::newRow("lost") << int(LinkCaptionState::Lost) << "ttyACM0" << base + " - ttyACM0 (lost)";
    QTest::newRow("polling stopped") << int(LinkCaptionState::PollingStopped) << "ttyACM0"
                                     << base + " - ttyACM0 (polling stopped)";
    QTest::newRow("no name, no port shown") << int(LinkCaptionState::Open) << "" << base;
}

void TestPortList::caption()
{
    QFETCH(int, state);
    QFETCH(QString, port);
    QFETCH(QString, caption);
    QCOMPARE(QString::fromStdString(WindowCaption("KVXQ74-EVAL - V1.06", port.toStdString(), LinkCaptionState(state))),
             caption);
}

// The flag decides whether the message promises a reopening; the first line is the same both ways.
void TestPortList::lostPortMessage()
{
    QCOMPARE(QString::fromStdString(LostPortMessage("ttyACM0", true)),
             QString("Port ttyACM0 is gone!\nThe link was closed; it opens again by itself when the board comes back."));
    QCOMPARE(QString::fromStdString(LostPortMessage("ttyACM0", false)),
             QString("Port ttyACM0 is gone!\nThe link was closed."));
}

void TestPortList::returnedPort_data()
{
    // What was opened (its identity as taken at the open, from its entry and the link at its
    // path), what is at its path now, and which entry, if any, is its return.
    QTest::addColumn<QString>("lostPath");
    // When this is filled, the USB instance alone decides. When it is empty, the port can return
    // just through a link that was there at the open and has been replaced since.
    QTest::addColumn<QString>("lostInstance");
    QTest::addColumn<bool>("linkAtOpen");
    QTest::addColumn<QString>("linkNow");
    QTest::addColumn<QString>("back");

    const QString kv1 = QString::fromStdString(FormUsbInstanceId(0x16D0, 0x045E, "KV1"));
    QTest::newRow("USB: same device, same name") << "/dev/ttyACM0" << kv1 << false << "" << "/dev/ttyACM0";
    QTest::newRow("USB: same device under another name") << "/dev/ttyACM3" << kv1 << false << "" << "/dev/ttyACM0";
    // An entry with this very path is present, but its serial number is FT-B, so the same name
    // doesn't make it the same device.
    QTest::newRow("USB: another serial number at its name")
        << "/dev/ttyUSB0" << QString::fromStdString(FormUsbInstanceId(0x0403, 0x6001, "FT-A")) << false << ""
        << "";
    // The whole identifier has to match: KV1 is present under product 045E, not 0460.
    QTest::newRow("USB: same serial number, another product")
        << "/dev/ttyACM0" << QString::fromStdString(FormUsbInstanceId(0x16D0, 0x0460, "KV1")) << false << "" << "";
    // By the link rule an unchanged link would mean no return. The instance takes precedence and
    // finds the board under its own node.
    QTest::newRow("USB device that is also a link: by its instance")
        << "/tmp/link" << kv1 << true << "same" << "/dev/ttyACM0";
    QTest::newRow("link made anew") << "/tmp/link" << "" << true << "new" << "/tmp/link";
    // Just the last value of the stamp differs, 900 against 500, so the comparison has to take in
    // the whole stamp and not stop at the inode.
    QTest::newRow("link made anew on its old inode") << "/tmp/link" << "" << true << "reused inode" << "/tmp/link";
    // An untouched link may by now lead to a terminal that another program was given under the old
    // number, so it doesn't count as a return.
    QTest::newRow("link the board left") << "/tmp/link" << "" << true << "same" << "";
    QTest::newRow("link gone") << "/tmp/link" << "" << true << "" << "";
    // A new link is not enough by itself: the lost path must still be among the present entries,
    // and /tmp/other is not.
    QTest::newRow("link made anew, its path no longer listed") << "/tmp/other" << "" << true << "new" << "";
    // /dev/pts/3 is listed, but the system hands such numbers out again, and with neither an
    // instance nor a link there is nothing to recognise the board by.
    QTest::newRow("pseudo-terminal by its number") << "/dev/pts/3" << "" << false << "" << "";
    // No link was stamped at the open, so the one found now has nothing to be compared with.
    QTest::newRow("pseudo-terminal, a link there now") << "/dev/pts/3" << "" << false << "new" << "";
}

void TestPortList::returnedPort()
{
    QFETCH(QString, lostPath);
    QFETCH(QString, lostInstance);
    QFETCH(bool, linkAtOpen);
    QFETCH(QString, linkNow);
    QFETCH(QString, back);
    const LinkStamp left{7, 1234, 1700000000, 500};
    // This is the menu at the time of the search, in the field order caption, device path, board
    // flag, USB instance. No path is empty, so an empty result below can only mean that nothing
    // was found.
    const std::vector<PortMenuEntry> present{
        {"ttyACM0 Evaluation Board", "/dev/ttyACM0", true, FormUsbInstanceId(0x16D0, 0x045E, "KV1")},
        {"ttyUSB0", "/dev/ttyUSB0", false, FormUsbInstanceId(0x0403, 0x6001, "FT-B")},
        {"ttyS0", "/dev/ttyS0", false, ""},
        {"/tmp/link", "/tmp/link", false, ""},
        {"/dev/pts/3", "/dev/pts/3", false, ""}};

    // The board flag stays false even in the rows that open KV1, so their matches must come from
    // the instance.
    const PortMenuEntry opened{lostPath.toStdString(), lostPath.toStdString(), false, lostInstance.toStdString()};
    const PortIdentity identity = IdentityOfOpened(opened, linkAtOpen ? std::optional<LinkStamp>(left) : std::nullopt);
    // This stays empty when the row names no link, which stands for a path without a link at the
    // time of the search.
    std::optional<LinkStamp> now;
    if (linkNow == "same")
        now = left;
    else if (linkNow == "new")
        now = LinkStamp{7, 5678, 1700000002, 100};
    else if (linkNow == "reused inode")
        now = LinkStamp{7, 1234, 1700000000, 900};
    const auto found = FindReturnedPort({lostPath.toStdString(), identity}, present, now);
    QCOMPARE(found ? QString::fromStdString(found->DevicePath) : QString(), back);
}

// The functions under test need no widgets, so a core application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestPortList)
#include "tst_port_list.moc"

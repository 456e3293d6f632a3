/*
 * Pins down the byte-exact behaviour of ini profiles, first on text in memory and then on real
 * files. Most slots come in pairs: a _data slot fills a table, and QtTest runs its namesake once
 * per row. Text cases build an IniDocument from a string, edit or query it and compare the result.
 * File cases make their own temporary folder, so they share no state and can run alone or in any
 * order. ReadIniFile and WriteIniFile return an error that tests true on failure, so QVERIFY(!...)
 * demands success there.
 */
#include "platform/file_name.h"
#include "platform/ini_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

using evalq74::platform::IniDocument;
using evalq74::platform::ParseProfileInteger;
using evalq74::platform::ReadIniFile;
using evalq74::platform::WriteIniFile;

// One call of IniDocument::Write, with the members in the order of its arguments. It stays an
// aggregate so that table rows can list writes in plain braces.
struct KeyWrite
{
    std::string section, key, value;
};
using KeyWrites = std::vector<KeyWrite>;
using OptionalText = std::optional<std::string>;

// addColumn and QFETCH carry values through QVariant and need these types registered. The macro
// specialises a Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(KeyWrites)
Q_DECLARE_METATYPE(OptionalText)

namespace {

// Gives a marker text instead of failing, so a comparison in the caller fails with the marker in
// its message. An empty file gives an empty string and so stays distinct from an unreadable one.
std::string ReadBytes(const QString& path)
{
    // Opened without the Text flag, so CR LF pairs arrive unchanged and can be compared byte for
    // byte.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll().toStdString();
}

// A failed check marks the running test as failed but returns from this helper alone; the caller
// goes on. The file is closed when the local QFile goes out of scope, so the bytes are on their
// way to disk before the caller uses the path.
void WriteBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// The writes of a configuration save, as they reach a profile file.
KeyWrites ConfigurationLikeWrites()
{
    // Intpol is written as 1 first and as 0 last, so the sequence also covers replacing a key that
    // an earlier write added, after other sections have been appended behind it.
    return {{"DRVCTRL", "Intpol", "1"}, {"DRVCTRL", "DEdge", "0"},  {"DRVCTRL", "MStepRes", "4"},
            {"CHOPCONF", "Tbl", "2"},   {"CHOPCONF", "Hyst", "5"},  {"LWSCONF", "LWThreshold", "-64"},
            {"Special", "Rsense", "0.165"}, {"Special", "Fullsteps", "300"}, {"DRVCTRL", "Intpol", "0"}};
}

} // namespace

// QtTest finds tests through the private slots, so a new test has to be declared there to run. A
// slot ending in _data is not a test itself; it runs before its namesake to supply the rows.
class TestIniProfile : public QObject
{
    Q_OBJECT

private slots:
    void write_data();
    void write();
    void writesMatchKeyByKeyFile_data();
    void writesMatchKeyByKeyFile();
    void parseKeepsBytes_data();
    void parseKeepsBytes();
    void value_data();
    void value();
    void integer_data();
    void integer();
    void readMissingFile();
    void readRefusesWhatIsNoFile();
    void writeReplacesFileKeepingMode();
    void writeThroughSymbolicLink();
    void writeFailsWhereNoFileCanBe();
    void writeCreatesTargetOfDanglingLink();
    void writeRefusesWhatTheNextReadWould();
    void fileNamesKeepTheirBytes_data();
    void fileNamesKeepTheirBytes();
};

// Each row gives the text before, the writes applied in order, and the exact text that must
// result.
void TestIniProfile::write_data()
{
    QTest::addColumn<std::string>("before");
    QTest::addColumn<KeyWrites>("writes");
    QTest::addColumn<std::string>("after");

    // An empty document gets no blank line above its first section, unlike a section appended to
    // existing text.
    QTest::newRow("new file gets section and key")
        << std::string() << KeyWrites{{"DRVCTRL", "Intpol", "0"}} << std::string("[DRVCTRL]\r\nIntpol=0\r\n");
    QTest::newRow("names match ignoring case, file's spelling kept")
        << std::string("[drvctrl]\r\nINTPOL=1\r\n") << KeyWrites{{"DRVCTRL", "Intpol", "0"}}
        << std::string("[drvctrl]\r\nINTPOL=0\r\n");
    // The matched line is rebuilt as key, equals sign and value: the indent and the blanks around
    // the old value go, while the spelling Key stays although the write says KEY.
    QTest::newRow("replace in place keeps comments and neighbours")
        << std::string("; made by hand\r\n[A]\r\nx=1\r\n  Key = old value \r\ny=2\r\n")
        << KeyWrites{{"a", "KEY", "new"}}
        << std::string("; made by hand\r\n[A]\r\nx=1\r\nKey=new\r\ny=2\r\n");
    // The new line goes after the last line of the section that is not blank, so the gap before
    // [B] survives.
    QTest::newRow("key added at end of its section, before the blank line")
        << std::string("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n") << KeyWrites{{"A", "z", "3"}}
        << std::string("[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
    // With no filled line to follow, the key goes directly under the header and both blank lines
    // stay below it.
    QTest::newRow("key added to a section holding only blank lines")
        << std::string("[A]\r\n\r\n\r\n[B]\r\n") << KeyWrites{{"A", "k", "1"}}
        << std::string("[A]\r\nk=1\r\n\r\n\r\n[B]\r\n");
    // The open last line must be ended first; otherwise the new key would run on from it as
    // x=1y=2.
    QTest::newRow("key added to the last section without line end")
        << std::string("[A]\r\nx=1") << KeyWrites{{"A", "y", "2"}} << std::string("[A]\r\nx=1\r\ny=2\r\n");
    // Three steps show here: x=1 gets its line end, one blank line separates the sections, then
    // header and key follow.
    QTest::newRow("missing section appended after unterminated last line")
        << std::string("[A]\r\nx=1") << KeyWrites{{"B", "y", "2"}}
        << std::string("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    // The blank line already there serves as the separator, so no second one is added and the
    // result equals that of the row above.
    QTest::newRow("missing section appended after a blank last line")
        << std::string("[A]\r\nx=1\r\n\r\n") << KeyWrites{{"B", "y", "2"}}
        << std::string("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    QTest::newRow("LF lines stay LF, added lines are CR LF")
        << std::string("[A]\nx=1\n") << KeyWrites{{"A", "y", "2"}} << std::string("[A]\nx=1\ny=2\r\n");
    QTest::newRow("a commented key is no key")
        << std::string("[A]\r\n;k=1\r\n") << KeyWrites{{"A", "k", "2"}} << std::string("[A]\r\n;k=1\r\nk=2\r\n");
    // Both headers match ignoring case, yet the write stops at the first one and the k=2 in the
    // second stays as it was.
    QTest::newRow("first of duplicate sections wins")
        << std::string("[A]\r\nk=1\r\n[a]\r\nk=2\r\n") << KeyWrites{{"A", "k", "9"}}
        << std::string("[A]\r\nk=9\r\n[a]\r\nk=2\r\n");
    // The k=1 above any header must not be taken for a key of A, so a new section is appended and
    // the old line is left alone.
    QTest::newRow("key before any section belongs to none")
        << std::string("k=1\r\n") << KeyWrites{{"A", "k", "2"}} << std::string("k=1\r\n\r\n[A]\r\nk=2\r\n");
    QTest::newRow("same key in another section is left alone")
        << std::string("[B]\r\nk=1\r\n[A]\r\nj=0\r\n") << KeyWrites{{"A", "k", "2"}}
        << std::string("[B]\r\nk=1\r\n[A]\r\nj=0\r\nk=2\r\n");
    // The section name is the trimmed text between the brackets. Words after the closing bracket
    // do not hinder the match and are kept.
    QTest::newRow("blanks inside brackets")
        << std::string("[ A ] trailing words\r\n") << KeyWrites{{"A", "k", "1"}}
        << std::string("[ A ] trailing words\r\nk=1\r\n");
    // The bytes B5 and FF are not valid UTF-8 here. They must pass through as they are, which a
    // detour over decoded text would not ensure.
    QTest::newRow("8-bit bytes and unknown keys kept")
        << std::string("[A]\r\nunit=0.5\xB5s\r\nUnknown=\xFF\r\n") << KeyWrites{{"A", "unit", "2\xB5s"}}
        << std::string("[A]\r\nunit=2\xB5s\r\nUnknown=\xFF\r\n");
    // The mark sits directly before the bracket, so a header test that looks at the first byte of
    // the line would miss [A] and append a second section.
    QTest::newRow("byte order mark kept, first section found")
        << std::string("\xEF\xBB\xBF[A]\r\nk=1\r\n") << KeyWrites{{"A", "k", "2"}}
        << std::string("\xEF\xBB\xBF[A]\r\nk=2\r\n");
    // CR and LF are dropped from the value and the rest is joined, so the value becomes 2[B]x=1 on
    // a single line and no section B arises.
    QTest::newRow("line breaks in a value cannot add lines")
        << std::string("[A]\r\nk=1\r\n") << KeyWrites{{"A", "k", "2\r\n[B]\nx=1"}}
        << std::string("[A]\r\nk=2[B]x=1\r\n");
    // The third write goes back to S1 and lands above the blank line before S2; the fourth
    // replaces a=1 where it stands, giving a=4, then c=3.
    QTest::newRow("sections appear in order of first write")
        << std::string()
        << KeyWrites{{"S1", "a", "1"}, {"S2", "b", "2"}, {"S1", "c", "3"}, {"S1", "a", "4"}}
        << std::string("[S1]\r\na=4\r\nc=3\r\n\r\n[S2]\r\nb=2\r\n");
}

void TestIniProfile::write()
{
    QFETCH(std::string, before);
    QFETCH(KeyWrites, writes);
    QFETCH(std::string, after);

    IniDocument document(before);
    for (const auto& w : writes)
        document.Write(w.section, w.key, w.value);
    QCOMPARE(document.Text(), after);
    // Asks for presence and not for the value, because a later write may have replaced it or line
    // breaks may have been taken out of it.
    for (const auto& w : writes)
        QVERIFY(document.Value(w.section, w.key).has_value());
}

void TestIniProfile::writesMatchKeyByKeyFile_data()
{
    QTest::addColumn<std::string>("before");
    QTest::newRow("no file") << std::string();
    // Mixes several cases in one run: rsense is replaced despite its other spelling, Fullsteps is
    // added before a blank line, and the lwsconf section ends without a line end.
    QTest::newRow("foreign file with comments")
        << std::string("# notes\r\n[Special]\r\nOwner=lab 3\r\nrsense = 0.1\r\n\r\n[lwsconf]\r\nCS=7");
    QTest::newRow("LF file") << std::string("[CHOPCONF]\nTbl=1\n[Other]\nx=y\n");
}

// Guards the state an IniDocument keeps between writes. If an insertion left that state out of
// step with the text, a later write would land elsewhere than it does after a fresh parse.
void TestIniProfile::writesMatchKeyByKeyFile()
{
    QFETCH(std::string, before);

    // One held document must leave the bytes that re-reading the file before every write would.
    IniDocument held(before);
    std::string keyByKey = before;
    for (const auto& w : ConfigurationLikeWrites()) {
        held.Write(w.section, w.key, w.value);
        // A new document is parsed from the text of the previous round, so nothing but the bytes
        // carries over, as with a file.
        IniDocument reread(keyByKey);
        reread.Write(w.section, w.key, w.value);
        keyByKey = reread.Text();
    }
    QCOMPARE(held.Text(), keyByKey);
}

// Without any write, Text() has to give back the parsed input unchanged, however odd its line ends
// or bytes are.
void TestIniProfile::parseKeepsBytes_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::newRow("empty") << std::string();
    QTest::newRow("CR LF") << std::string("[A]\r\nx=1\r\n");
    QTest::newRow("mixed ends") << std::string("[A]\nx=1\r\ny=2\r\n\r\n\n");
    QTest::newRow("no final end") << std::string("[A]\r\nx=1");
    // There is no LF in this text, so the CR bytes have to survive without being turned into CR LF
    // or dropped.
    QTest::newRow("bare CR lines") << std::string("\r\r[A]\rx=1\r");
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. Ten takes in the nine bytes written out and the closing zero of the literal.
    QTest::newRow("binary") << std::string("\x00\x01[\xFF]=\r\n\x7F", 10);
    QTest::newRow("byte order mark alone") << std::string("\xEF\xBB\xBF");
}

void TestIniProfile::parseKeepsBytes()
{
    QFETCH(std::string, bytes);
    QCOMPARE(IniDocument(bytes).Text(), bytes);
}

void TestIniProfile::value_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("section");
    QTest::addColumn<std::string>("key");
    QTest::addColumn<OptionalText>("expected");

    // MStepRes occurs twice, as 4 and as 7, and Intpol only behind a semicolon. The rows below
    // rely on both.
    const std::string file = "[DrvCtrl]\r\n MStepRes = 4 \r\nquoted=\"0.22\"\r\nsingle='x'\r\nempty=\r\n"
                             "formula=a=b\r\n;Intpol=1\r\nMStepRes=7\r\n[Special]\r\nFullsteps=300\r\n";
    // Also shows that the first of two equal keys counts: the answer is 4 and not the later 7.
    QTest::newRow("blanks trimmed, case ignored") << file << std::string("DRVCTRL") << std::string("mstepres") << OptionalText("4");
    QTest::newRow("double quotes removed") << file << std::string("DRVCTRL") << std::string("quoted") << OptionalText("0.22");
    QTest::newRow("single quotes removed") << file << std::string("DRVCTRL") << std::string("single") << OptionalText("x");
    // OptionalText("") is a key without text, OptionalText() is no key. The difference decides
    // whether ReadString gives an empty string or the fallback.
    QTest::newRow("empty value is present") << file << std::string("DRVCTRL") << std::string("empty") << OptionalText("");
    // The line is split at its first equals sign, so formula=a=b has the key formula and the value
    // a=b.
    QTest::newRow("value keeps later '='") << file << std::string("DRVCTRL") << std::string("formula") << OptionalText("a=b");
    QTest::newRow("commented key missing") << file << std::string("DRVCTRL") << std::string("Intpol") << OptionalText();
    QTest::newRow("key of another section missing") << file << std::string("DRVCTRL") << std::string("Fullsteps") << OptionalText();
    QTest::newRow("missing section") << file << std::string("CHOPCONF") << std::string("Tbl") << OptionalText();
    QTest::newRow("last section") << file << std::string("special") << std::string("FULLSTEPS") << OptionalText("300");
    QTest::newRow("empty file") << std::string() << std::string("A") << std::string("k") << OptionalText();
}

void TestIniProfile::value()
{
    QFETCH(std::string, text);
    QFETCH(std::string, section);
    QFETCH(std::string, key);
    QFETCH(OptionalText, expected);

    const IniDocument document(text);
    QCOMPARE(document.Value(section, key), expected);
    // The fallback stands in for a missing key alone; a present but empty value is returned as it
    // is.
    QCOMPARE(document.ReadString(section, key, "fallback"), expected.value_or("fallback"));
}

void TestIniProfile::integer_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("expected");

    // Must equal the default that integer() passes. No valid row yields -777, so a refused text
    // cannot be mistaken for a parsed one.
    const int fallback = -777;
    QTest::newRow("decimal") << std::string("99") << 99;
    QTest::newRow("negative") << std::string("-64") << -64;
    QTest::newRow("plus sign") << std::string("+5") << 5;
    QTest::newRow("leading zeros") << std::string("007") << 7;
    QTest::newRow("blanks") << std::string(" 42\t") << 42;
    QTest::newRow("hex lower x") << std::string("0x1F") << 31;
    QTest::newRow("hex upper X, lower digits") << std::string("0X1f") << 31;
    // Eight hex digits fill all 32 bits: FFFFFFC0 is 4294967232, and less 4294967296 that is -64.
    QTest::newRow("hex 32-bit is two's complement") << std::string("0xFFFFFFC0") << -64;
    // Needs a 33rd bit, so it is refused and not cut down to 0.
    QTest::newRow("hex past 32 bits") << std::string("0x100000000") << fallback;
    QTest::newRow("0x alone") << std::string("0x") << fallback;
    QTest::newRow("hex with bad digit") << std::string("0x1G") << fallback;
    QTest::newRow("hex with sign") << std::string("0x-1") << fallback;
    QTest::newRow("letters") << std::string("abc") << fallback;
    // Digits followed by something else are refused as a whole; the leading 12 is not used.
    QTest::newRow("trailing letters") << std::string("12abc") << fallback;
    QTest::newRow("empty") << std::string() << fallback;
    QTest::newRow("sign alone") << std::string("-") << fallback;
    QTest::newRow("decimal comma") << std::string("0,22") << fallback;
    QTest::newRow("decimal point") << std::string("1.5") << fallback;
    // Both ends of the int range are accepted, and the two rows one step past them give the
    // fallback instead of wrapping round.
    QTest::newRow("largest") << std::string("2147483647") << INT_MAX;
    QTest::newRow("smallest") << std::string("-2147483648") << INT_MIN;
    QTest::newRow("past largest") << std::string("2147483648") << fallback;
    QTest::newRow("past smallest") << std::string("-2147483649") << fallback;
    // Forty nines overflow 64 bits as well, so collecting the digits in a wider type and checking
    // the range at the end would not be enough.
    QTest::newRow("very long") << std::string(40, '9') << fallback;
}

void TestIniProfile::integer()
{
    QFETCH(std::string, text);
    QFETCH(int, expected);

    QCOMPARE(ParseProfileInteger(text, -777), expected);
    // Runs the same text through a document, where section and key are asked for in another case
    // than they are written. Both ways must agree on each row.
    const IniDocument document("[S]\r\nk=" + text + "\r\n");
    QCOMPARE(document.ReadInteger("s", "K", -777), expected);
    QCOMPARE(document.ReadInteger("S", "missing", -777), -777);
}

void TestIniProfile::readMissingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Starts with content on purpose: a failed read has to leave the document empty, not holding
    // the text from before.
    IniDocument document("[A]\r\nk=1\r\n");
    const auto error = ReadIniFile(dir.filePath("none.Q74").toStdString(), document);
    QVERIFY(error == std::errc::no_such_file_or_directory);
    QCOMPARE(document.Text(), std::string());
}

// Covers a folder, an endless device and a pipe. The document must be empty after all three
// refusals.
void TestIniProfile::readRefusesWhatIsNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    IniDocument document;
    QVERIFY(ReadIniFile(dir.path().toStdString(), document));
    QVERIFY(ReadIniFile("/dev/zero", document));
    // A named pipe without a writer neither blocks the read nor counts as a file.
    const QString fifo = dir.filePath("pipe");
    // Opening a pipe for reading normally waits for a writer, so a regression here may show as a
    // hanging test, not as a failed check.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(ReadIniFile(fifo.toStdString(), document) == std::errc::invalid_argument);
    QCOMPARE(document.Text(), std::string());
}

void TestIniProfile::writeReplacesFileKeepingMode()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("kept.Q74");
    WriteBytes(path, "; lab notes\r\n[A]\r\nk=1\r\n");
    // 0640 differs from the 0644 that the common umask 022 gives a new file and from the 0600
    // usual for temporary files, so keeping the mode cannot happen by chance.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    IniDocument document;
    QVERIFY(!ReadIniFile(path.toStdString(), document));
    document.Write("A", "k", "2");
    document.Write("B", "n", "3");
    QVERIFY(!WriteIniFile(path.toStdString(), document));

    QCOMPARE(ReadBytes(path), std::string("; lab notes\r\n[A]\r\nk=2\r\n\r\n[B]\r\nn=3\r\n"));
    // The keyword struct is needed because a function of the same name hides the type.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask removes the file type bits and leaves the permission, set-id and sticky bits to
    // compare.
    QCOMPARE(info.st_mode & 07777, 0640u);
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.Q74"});
}

// A save through a link has to change the file it points to and leave the link in place.
void TestIniProfile::writeThroughSymbolicLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("real.Q74");
    const QString link = dir.filePath("link.Q74");
    WriteBytes(target, "[A]\r\nk=1\r\n");
    QVERIFY(QFile::link(target, link));

    IniDocument document;
    QVERIFY(!ReadIniFile(link.toStdString(), document));
    document.Write("A", "k", "5");
    QVERIFY(!WriteIniFile(link.toStdString(), document));

    // Renaming a new file over the given path would put a regular file where the link was; this
    // check would catch that.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadBytes(target), std::string("[A]\r\nk=5\r\n"));
}

void TestIniProfile::writeFailsWhereNoFileCanBe()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainFile = dir.filePath("plain");
    WriteBytes(plainFile, "x");
    IniDocument document;
    document.Write("A", "k", "1");

    // A path below a regular file cannot exist, also for root.
    QVERIFY(WriteIniFile((plainFile + "/sub.Q74").toStdString(), document) == std::errc::not_a_directory);
    // The missing folder is reported, not created.
    QVERIFY(WriteIniFile(dir.filePath("missing/x.Q74").toStdString(), document)
            == std::errc::no_such_file_or_directory);
    QVERIFY(WriteIniFile(dir.path().toStdString(), document) == std::errc::is_a_directory);
    // The failed attempt below this file must not have changed it.
    QCOMPARE(ReadBytes(plainFile), std::string("x"));
}

// The links exist but the file at their end does not, so the write has to follow them itself to
// find where the new file belongs.
void TestIniProfile::writeCreatesTargetOfDanglingLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    // Relative to the link's folder, through a second link.
    QCOMPARE(::symlink("sub/middle.Q74", QFile::encodeName(dir.filePath("first.Q74")).constData()), 0);
    // This target is relative to sub, where the second link lives. The new file therefore belongs
    // at sub/real.Q74 and not beside first.Q74.
    QCOMPARE(::symlink("real.Q74", QFile::encodeName(dir.filePath("sub/middle.Q74")).constData()), 0);
    IniDocument document;
    document.Write("A", "k", "1");
    QVERIFY(!WriteIniFile(dir.filePath("first.Q74").toStdString(), document));

    QVERIFY(QFileInfo(dir.filePath("first.Q74")).isSymLink());
    QVERIFY(QFileInfo(dir.filePath("sub/middle.Q74")).isSymLink());
    QCOMPARE(ReadBytes(dir.filePath("sub/real.Q74")), std::string("[A]\r\nk=1\r\n"));
}

// The size limit for reading also binds writing; otherwise a save could leave a file that the
// program then refuses to open.
void TestIniProfile::writeRefusesWhatTheNextReadWould()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("full.Q74");
    // Blank lines up to a few bytes under the limit, then a section: a save adding keys would
    // grow it past the limit.
    std::string bytes(evalq74::platform::MaxIniFileSize - 20, '\n');
    // These are 10 bytes after limit minus 20 line feeds, so the file ends 10 bytes under the
    // limit and is still readable.
    bytes += "[A]\r\nk=1\r\n";
    WriteBytes(path, bytes);

    IniDocument document;
    QVERIFY(!ReadIniFile(path.toStdString(), document));
    QCOMPARE(document.Value("A", "k"), OptionalText("1"));
    // Replaces one digit by another, so the size does not change and the save succeeds.
    document.Write("A", "k", "2");
    QVERIFY(!WriteIniFile(path.toStdString(), document));
    // The added line takes 43 bytes with its CR LF while 10 are free, so the text would end 33
    // bytes over the limit.
    document.Write("A", "longer", "a value that does not fit any more");
    QVERIFY(WriteIniFile(path.toStdString(), document) == std::errc::file_too_large);
    // Reading again replaces the oversized document with what is on disk: the refused save must
    // have left the earlier one, with k=2, intact.
    QVERIFY(!ReadIniFile(path.toStdString(), document));
    QCOMPARE(document.Value("A", "k"), OptionalText("2"));
}

void TestIniProfile::fileNamesKeepTheirBytes_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("ASCII") << std::string("/tmp/a.Q74") << true;
    // The four-byte character lies beyond U+FFFF and becomes two UTF-16 units, so this row covers
    // surrogate pairs too.
    QTest::newRow("UTF-8 of two, three and four bytes") << std::string("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << true;
    QTest::newRow("Latin-1 byte") << std::string("caf\xE9.Q74") << false;
    // E2 announces a sequence of three bytes, but the text ends after two.
    QTest::newRow("cut sequence at the end") << std::string("a\xE2\x82") << false;
    // The bits of C0 AF work out to 2F, the slash, in a longer form than UTF-8 permits.
    QTest::newRow("overlong slash") << std::string("\xC0\xAF") << false;
    // These bytes work out to U+DC80, a lone surrogate, which valid UTF-8 may not contain.
    QTest::newRow("encoded surrogate") << std::string("\xED\xB2\x80") << false;
    // Works out to U+110000, one past the last code point U+10FFFF.
    QTest::newRow("past Unicode") << std::string("\xF4\x90\x80\x80") << false;
}

// Whatever the bytes are, turning them into text and back must give the same bytes, or a file with
// such a name could not be opened again.
void TestIniProfile::fileNamesKeepTheirBytes()
{
    QFETCH(std::string, bytes);
    QFETCH(bool, utf8);
    const std::u16string text = evalq74::platform::FileNameText(bytes);
    QCOMPARE(evalq74::platform::FileNameBytes(text), bytes);
    // Valid UTF-8 reads as Qt reads it; other bytes come out as their own escape.
    QCOMPARE(QString::fromStdU16String(text) == QString::fromUtf8(bytes.data(), qsizetype(bytes.size())), utf8);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestIniProfile)
#include "tst_ini_profile.moc"

/*
 * Checks how load samples become text lines and how LoadLogWriter gathers them into blocks for a
 * QIODevice. Start writes the header at once, WriteSample fills a buffer that is passed on when
 * full, and Finish hands over the rest and ends the log. A test device counts and can refuse
 * writes, and a replaced operator new counts allocations, to show that logging a sample needs
 * none.
 */
#include "files/load_log.h"

#include <QBuffer>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

using evalq74::files::FormatLogLine;
using evalq74::files::LoadLogWriter;
using evalq74::files::MaxLogLineLength;

Q_DECLARE_METATYPE(std::string)

namespace {

// Initialised at compile time, so it is ready for allocations made while other static objects are
// still being constructed. It is atomic because operator new may run on any thread.
std::atomic<long> allocations{0};

// Takes bytes into storage reserved up front; can be told to refuse them.
class SinkDevice : public QIODevice
{
public:
    SinkDevice()
    {
        // Reserved so that append need not allocate during the allocation test: 100000 lines of at
        // most 11 bytes stay well under 4 MiB.
        bytes.reserve(4 * 1024 * 1024);
        // Unbuffered keeps QIODevice's own buffer out of the way, so the count and the bytes
        // reflect what the writer hands over.
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    std::string bytes;
    bool refuse = false;
    int writes = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // Counted before the refusal, so failed attempts show in the number too.
        ++writes;
        if (refuse)
            return -1;
        bytes.append(data, static_cast<std::size_t>(size));
        return size;
    }
};

// Builds the expected text without FormatLogLine, so a formatting error cannot cancel itself out.
// Sample 300 gives 300;44, since 300 - 256 is 44.
std::string Lines(std::uint32_t first, std::uint32_t count)
{
    std::string text;
    for (std::uint32_t i = first; i < first + count; ++i)
        text += std::to_string(i) + ";" + std::to_string(i % 256) + "\r\n";
    return text;
}

} // namespace

// Replaces the global operator for the whole test program. A request for zero bytes asks malloc
// for one, as malloc(0) may return null, which would look like a failure.
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form must be replaced along with the plain one, so that memory from malloc goes back
// through free whichever the compiler calls.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

class TestLoadLog : public QObject
{
    Q_OBJECT

private slots:
    void line_data();
    void line();
    void headerAtOnceLinesBuffered();
    void fullBlockIsHandedOver();
    void failedWritesAreDroppedAndLoggingGoesOn();
    void headerThatFailsStartsNoLog();
    void noAllocationPerLine();
};

void TestLoadLog::line_data()
{
    QTest::addColumn<uint>("loadWatch");
    QTest::addColumn<uint>("fluxTrim");
    QTest::addColumn<std::string>("text");

    QTest::newRow("typical") << 512u << 17u << std::string("512;17\r\n");
    QTest::newRow("zeros") << 0u << 0u << std::string("0;0\r\n");
    QTest::newRow("16-bit top is unsigned") << 65535u << 255u << std::string("65535;255\r\n");
    // Two numbers of ten digits, the semicolon and CR LF make 23 characters, which
    // MaxLogLineLength must hold.
    QTest::newRow("widest") << 4294967295u << 4294967295u << std::string("4294967295;4294967295\r\n");
}

void TestLoadLog::line()
{
    QFETCH(uint, loadWatch);
    QFETCH(uint, fluxTrim);
    QFETCH(std::string, text);

    std::array<char, MaxLogLineLength> out{};
    const std::size_t length = FormatLogLine(loadWatch, fluxTrim, out);
    QCOMPARE(std::string(out.data(), length), text);
}

void TestLoadLog::headerAtOnceLinesBuffered()
{
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    LoadLogWriter writer;
    QVERIFY(writer.Start(&buffer));
    QVERIFY(writer.Active());
    QCOMPARE(buffer.data(), QByteArray("loadWatch; fluxTrim\r\n"));

    // Both samples stay in the buffer, so the device still shows the header alone until Finish.
    writer.WriteSample(512, 17);
    writer.WriteSample(65535, 0);
    QCOMPARE(buffer.data(), QByteArray("loadWatch; fluxTrim\r\n"));
    QVERIFY(writer.Finish());
    QVERIFY(!writer.Active());
    QCOMPARE(buffer.data(), QByteArray("loadWatch; fluxTrim\r\n512;17\r\n65535;0\r\n"));

    // After Finish the writer holds nothing and touches the device no more.
    writer.WriteSample(1, 1);
    QVERIFY(writer.Finish());
    // 21 bytes of header, 8 for the first line and 9 for the second make 38; the sample after
    // Finish added nothing.
    QCOMPARE(buffer.data().size(), qsizetype(38));
}

void TestLoadLog::fullBlockIsHandedOver()
{
    SinkDevice sink;
    LoadLogWriter writer;
    QVERIFY(writer.Start(&sink));
    const std::uint32_t count = 5000;
    for (std::uint32_t i = 0; i < count; ++i)
        writer.WriteSample(i, i % 256);
    // Lines reach the device in whole blocks, before Finish.
    QVERIFY(sink.bytes.size() > LoadLogWriter::BufferSize);
    QVERIFY(writer.Pending() <= LoadLogWriter::BufferSize);
    // Allows one write for the header, then blocks with less than one longest line left free.
    // Twelve bytes per line is a generous figure, since 4999;255 with CR LF takes 10, and the 2
    // covers rounding.
    QVERIFY(sink.writes < 1 + int(count * 12 / (LoadLogWriter::BufferSize - MaxLogLineLength)) + 2);
    QVERIFY(writer.Finish());
    QCOMPARE(sink.bytes, "loadWatch; fluxTrim\r\n" + Lines(0, count));
}

void TestLoadLog::failedWritesAreDroppedAndLoggingGoesOn()
{
    SinkDevice sink;
    LoadLogWriter writer;
    QVERIFY(writer.Start(&sink));
    sink.refuse = true;
    for (std::uint32_t i = 0; i < 2000; ++i)
        writer.WriteSample(i, i % 256);
    QVERIFY(writer.Active());
    // The header was the first write, so more than one means that at least one full block was
    // offered and refused.
    QVERIFY(sink.writes > 1);

    // The device takes bytes again: the following samples are logged.
    sink.refuse = false;
    const std::size_t before = sink.bytes.size();
    writer.WriteSample(7, 8);
    QVERIFY(writer.Finish());
    // The CR LF in front shows that the new sample starts on a line of its own and does not follow
    // a torn one.
    QVERIFY(sink.bytes.ends_with("\r\n7;8\r\n"));
    QVERIFY(sink.bytes.size() > before);
    QVERIFY(sink.bytes.starts_with("loadWatch; fluxTrim\r\n"));
}

void TestLoadLog::headerThatFailsStartsNoLog()
{
    SinkDevice sink;
    sink.refuse = true;
    LoadLogWriter writer;
    QVERIFY(!writer.Start(&sink));
    QVERIFY(!writer.Active());
    writer.WriteSample(1, 2);
    QCOMPARE(writer.Pending(), std::size_t{0});

    QBuffer closed;
    // Has to come before the call that causes the warning; the test also fails if the warning does
    // not appear.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
    QVERIFY(!writer.Start(&closed));
    QVERIFY(!writer.Start(nullptr));
}

void TestLoadLog::noAllocationPerLine()
{
    SinkDevice sink;
    LoadLogWriter writer;
    QVERIFY(writer.Start(&sink));
    // The counter sees allocations at all.
    const long probe = allocations.load();
    delete new std::string(100, 'x');
    QVERIFY(allocations.load() > probe);

    // Taken after the sink and the writer are set up, so what they reserve is not counted. Finish
    // falls inside the measured span.
    const long before = allocations.load();
    for (std::uint32_t i = 0; i < 100000; ++i)
        writer.WriteSample(i & 0xFFFF, i & 0xFF);
    QVERIFY(writer.Finish());
    QCOMPARE(allocations.load() - before, 0L);
    // Shows that the samples really arrived; dropping them would need no allocation either.
    QVERIFY(sink.bytes.size() > 100000 * 6);
}

QTEST_GUILESS_MAIN(TestLoadLog)
#include "tst_load_log.moc"

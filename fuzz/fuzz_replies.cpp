// Bytes from the board, in any pieces and at any time, fed through a real pseudo-terminal into
// the serial component and the link's reply handler, while the polling cycle ticks and user
// operations wait for their replies. The input is a script:
//   op 0  bytes arrive: a length byte, then that many bytes
//   op 1  a timer tick, after a delay of 4 ms times the next byte
//   op 2  a user operation (one command with its wait), with up to three pieces of reply
//         arriving during its suspend and its wait, each after a scripted delay
//   op 3  the DRVSTATUS tab comes on view or goes away
// Checked: each reply taken is the next 9 bytes that arrived since the last purge, a reply
// handler call with fewer than 9 waiting changes nothing, the cycle only visits its states,
// every datagram sent reaches the line whole, an operation's reply never goes to the polling
// cycle, and an operation's wait ends with its reply or with "The board does not respond!" as
// the bytes that came in its time say.
#include "link/board_error.h"
#include "link/board_link.h"
#include "link/comm32.h"
#include "link/datagram.h"
#include "status/polling_cycle.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace evalq74::link;
using namespace evalq74::status;
using namespace evalq74::platform;

namespace {

// Bytes the model lets wait at most, well inside the component's 4096-byte input queue.
constexpr std::size_t MaxWaiting = 3000;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_replies: %s\n", what);
    std::abort();
}

struct Line
{
    int master = -1;
    TComm32* comm = nullptr;
};

Line& TheLine()
{
    static Line line = [] {
        static int argc = 1;
        static char name[] = "fuzz_replies";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        Line l;
        l.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (l.master < 0 || ::grantpt(l.master) != 0 || ::unlockpt(l.master) != 0)
            Fail("no pseudo-terminal");
        ::fcntl(l.master, F_SETFL, ::fcntl(l.master, F_GETFL) | O_NONBLOCK);
        // The window's settings, without the monitor thread: the script hands over itself.
        l.comm = new TComm32;
        l.comm->SetDeviceName(QString::fromLocal8Bit(::ptsname(l.master)));
        l.comm->SetBaudRate(cbr115200);
        l.comm->SetMonitorEvents({evRxChar});
        l.comm->SetFlowControl(fcNone);
        l.comm->SetOptions({});
        l.comm->SetSimple(true);
        l.comm->Open();
        if (!l.comm->Enabled())
            Fail("the serial component did not open the pseudo-terminal");
        return l;
    }();
    return line;
}

class Script
{
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Done() const { return at_ >= size_; }
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::vector<std::uint8_t> Bytes(std::size_t n)
    {
        n = std::min(n, size_ - std::min(at_, size_));
        std::vector<std::uint8_t> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Piece
{
    std::uint32_t due = 0; // fake tick at which it arrives
    std::vector<std::uint8_t> bytes;
};

class Harness
{
public:
    explicit Harness(Script& script)
        : script_(script), line_(TheLine()), now_(0),
          link_(*line_.comm, [this] { Pump(); }, [this] { return now_; },
                [this](std::uint32_t ms) { now_ += std::min<std::uint32_t>(ms, 7); })
    {
        DrainMaster();
        line_.comm->PurgeIn();
        waiting_.clear();
        // Any start on the 32-bit tick, the turn-over included.
        now_ = static_cast<std::uint32_t>(script_.Byte()) << 24 | static_cast<std::uint32_t>(script_.Byte()) << 16
               | 0xFF00u;
        QObject::connect(&link_, &BoardLink::pollReplyTaken, &link_, [this] { PollReply(); });
        // As after the port opened: the link is free and the cycle starts at 180.
        link_.MarkFree();
        link_.ResumeTracking();
    }

    void Run()
    {
        while (!script_.Done()) {
            switch (script_.Byte() % 4) {
            case 0:
                Arrive(script_.Bytes(script_.Byte() % 40));
                break;
            case 1:
                now_ += 4u * script_.Byte();
                Tick();
                break;
            case 2:
                Operation();
                break;
            case 3:
                drvStatusOnView_ = !drvStatusOnView_;
                break;
            }
        }
    }

private:
    void DrainMaster()
    {
        std::uint8_t buffer[512];
        while (::read(line_.master, buffer, sizeof buffer) > 0) {
        }
    }

    // Writes bytes on the board's side and waits until all of them wait in the component's
    // input queue, then hands the arrival to the reply handler, as the monitor would.
    void Arrive(const std::vector<std::uint8_t>& bytes)
    {
        if (bytes.empty() || waiting_.size() + bytes.size() > MaxWaiting)
            return;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const auto n = ::write(line_.master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{line_.master, POLLOUT, 0};
                ::poll(&p, 1, 10);
            } else {
                Fail("write to the pseudo-terminal failed");
            }
        }
        waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
        std::int32_t count = 0;
        for (int spin = 0; spin < 20000; ++spin) {
            count = line_.comm->InQueCount();
            if (count >= static_cast<std::int32_t>(waiting_.size()))
                break;
            ::usleep(50);
        }
        if (count != static_cast<std::int32_t>(waiting_.size()))
            Fail("bytes written on the line did not reach the input queue, or more came");
        Handover(count);
    }

    void Handover(std::int32_t count)
    {
        const ReplyDatagram before = link_.RxData();
        const bool readyBefore = link_.ReplyReady();
        const bool pollBefore = link_.WaitForAsyncReply();
        const std::size_t pollsBefore = pollReplies_;
        // The hand-over as the monitor makes it: the link follows the component's event itself.
        emit line_.comm->OnRxChar(count);
        if (waiting_.size() < DatagramSize) {
            if (link_.RxData() != before || link_.ReplyReady() != readyBefore || pollReplies_ != pollsBefore)
                Fail("fewer than 9 bytes waiting changed the link");
            return;
        }
        ReplyDatagram expected{};
        std::copy_n(waiting_.begin(), DatagramSize, expected.begin());
        waiting_.erase(waiting_.begin(), waiting_.begin() + DatagramSize);
        if (link_.RxData() != expected)
            Fail("the reply taken is not the next 9 bytes that arrived");
        if (!link_.ReplyReady())
            Fail("a reply taken left the link busy");
        if (pollReplies_ != pollsBefore + (pollBefore ? 1 : 0) || link_.WaitForAsyncReply())
            Fail("a reply went to the polling cycle other than once for its poll");
        if (line_.comm->InQueCount() != static_cast<std::int32_t>(waiting_.size()))
            Fail("the reply handler took other than 9 bytes");
    }

    void PollReply()
    {
        ++pollReplies_;
        if (counting_)
            Fail("a user operation's reply went to the polling cycle");
        const std::uint8_t state = link_.ActualParameterIndex();
        if (!IsCycleState(state))
            Fail("the polling cycle reached a parameter outside its states");
        const PollReplyEffect effect = DecodePollReply(state, link_.RxData(), drvStatusOnView_);
        if (effect.Handled != state || !IsCycleState(effect.Next))
            Fail("a poll reply moved the cycle outside its states");
        link_.MovePollTo(effect.Next);
    }

    static bool IsCycleState(std::uint8_t p)
    {
        return p == ParamFluxTrim || p == ParamLoadWatch || p == ParamMicroStep || p == ParamStatusFlags
               || p == ParamLwTestPin;
    }

    // The datagram the host wrote must reach the board's side whole and alone.
    void ExpectSent(const CommandDatagram& expected)
    {
        std::vector<std::uint8_t> got;
        for (int spin = 0; spin < 20000 && got.size() < DatagramSize; ++spin) {
            std::uint8_t buffer[64];
            const auto n = ::read(line_.master, buffer, sizeof buffer);
            if (n > 0)
                got.insert(got.end(), buffer, buffer + n);
            else
                ::usleep(50);
        }
        if (got.size() != DatagramSize || !std::equal(got.begin(), got.end(), expected.begin()))
            Fail("the command datagram did not reach the line as built");
    }

    // The window's timer tick.
    void Tick()
    {
        switch (DecidePollTick(link_.TrackingEnabled(), link_.ReplyReady(), timeStamp_, now_)) {
        case PollTickAction::SendRequest: {
            const std::uint8_t parameter = link_.ActualParameterIndex();
            link_.SendPollRequest();
            waiting_.clear(); // the send discards what was waiting
            if (line_.comm->InQueCount() != 0)
                Fail("bytes survived the purge before a request");
            ExpectSent(BuildCommandDatagram(1, cmdReadParameter, parameter, 0, 0));
            timeStamp_ = now_;
            break;
        }
        case PollTickAction::GiveUp:
            if (link_.ReplyReady() || ElapsedMs(timeStamp_, now_) <= PollGiveUpMs)
                Fail("a poll given up before its time");
            link_.GiveUpReply();
            break;
        case PollTickAction::Nothing:
            break;
        }
    }

    std::vector<Piece> ScriptPieces(std::uint32_t from)
    {
        std::vector<Piece> pieces;
        const int n = script_.Byte() % 3;
        std::uint32_t due = from;
        for (int i = 0; i < n; ++i) {
            due += 8u * script_.Byte();
            pieces.push_back({due, script_.Bytes(script_.Byte() % 24)});
        }
        return pieces;
    }

    // Inside the waits: the next piece whose time has come arrives, one hand-over a pump, as
    // the monitor waits for each hand-over to run before it reads again.
    void Pump()
    {
        if (!pending_.empty() && ElapsedMs(pendingBase_, now_) >= ElapsedMs(pendingBase_, pending_.front().due)) {
            const Piece piece = pending_.front();
            pending_.pop_front();
            if (counting_) {
                if (ElapsedMs(waitStart_, now_) <= BoardLink::ReplyTimeoutMs)
                    arrivedInTime_ += piece.bytes.size();
                arrivedAtAll_ += piece.bytes.size();
                firstAfterPurge_.insert(firstAfterPurge_.end(), piece.bytes.begin(), piece.bytes.end());
            }
            Arrive(piece.bytes);
        }
    }

    void Operation()
    {
        const std::uint8_t command = script_.Byte();
        const std::uint8_t type = script_.Byte();
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(script_.Byte()) << 24 | script_.Byte());

        // Late poll replies during the suspend.
        pendingBase_ = now_;
        for (auto& piece : ScriptPieces(now_))
            pending_.push_back(std::move(piece));
        link_.SuspendTracking();
        if (link_.TrackingEnabled() || !link_.ReplyReady())
            Fail("the suspend left the polling on or the link busy");
        pending_.clear();

        // The operation's own reply, in pieces.
        waitStart_ = now_;
        pendingBase_ = now_;
        for (auto& piece : ScriptPieces(now_))
            pending_.push_back(std::move(piece));
        counting_ = true;
        arrivedInTime_ = arrivedAtAll_ = 0;
        firstAfterPurge_.clear();
        bool answered = false;
        bool raised = false;
        // Pieces arrive from the first pump of the wait on, which runs after the purge.
        waiting_.clear();
        try {
            answered = link_.SendCommand(1, command, type, 0, value, true, true);
        } catch (const BoardError& error) {
            raised = true;
            if (std::strcmp(error.what(), BoardNoResponseMessage) != 0)
                Fail("the no-reply error has another text");
        }
        counting_ = false;
        pending_.clear();
        ExpectSent(BuildCommandDatagram(1, command, type, 0, value));

        if (answered == raised)
            Fail("a wait neither answered nor raised, or both");
        if (arrivedInTime_ >= DatagramSize && !answered)
            Fail("a reply that came in time was not taken");
        if (arrivedAtAll_ < DatagramSize && answered)
            Fail("a wait ended as answered without 9 bytes");
        if (answered) {
            ReplyDatagram expected{};
            std::copy_n(firstAfterPurge_.begin(), DatagramSize, expected.begin());
            if (link_.RxData() != expected)
                Fail("the operation's reply is not the first 9 bytes after its request");
            link_.ResumeTracking();
        }
    }

    Script& script_;
    Line& line_;
    std::uint32_t now_;
    BoardLink link_;
    std::deque<std::uint8_t> waiting_;
    std::deque<Piece> pending_;
    std::uint32_t pendingBase_ = 0;
    std::uint32_t timeStamp_ = 0;
    std::uint32_t waitStart_ = 0;
    bool counting_ = false;
    std::size_t arrivedInTime_ = 0;
    std::size_t arrivedAtAll_ = 0;
    std::vector<std::uint8_t> firstAfterPurge_;
    std::size_t pollReplies_ = 0;
    bool drvStatusOnView_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Script script(data, size);
    Harness harness(script);
    harness.Run();
    return 0;
}

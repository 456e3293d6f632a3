#pragma once
// What the port life tests share: a stand-in port enumerator, links made and remade, the
// register reads an opening sends, and another program's terminals.
#include "config/parameter_map.h"
#include "link/port_list.h"
#include "platform/port_enumeration.h"
#include "sim/pty_board.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace evalq74::test::ports {

inline const QString Base = QStringLiteral("KVXQ74-EVAL - V1.06");

// The ports a stand-in enumerator reports; tests change it between looks.
struct FakePorts {
    std::vector<std::string> names;
    std::vector<UsbSerialPortInfo> usb;
    std::string directory = "/dev/";
};

// Installs a stand-in enumerator for its lifetime.
class FakeEnumerator {
public:
    explicit FakeEnumerator(FakePorts &ports)
    {
        evalq74::link::SetPortInventorySource([&ports] { return evalq74::link::PortInventory{ports.names, ports.usb, ports.directory}; });
    }
    ~FakeEnumerator() { evalq74::link::SetPortInventorySource({}); }
};

inline bool Link(const QString &link, const std::string &target)
{
    QFile::remove(link);
    return ::symlink(target.c_str(), QFile::encodeName(link).constData()) == 0;
}

inline std::vector<int> RegisterReads()
{
    std::vector<int> reads;
    for (const evalq74::config::RegisterInfo &reg : evalq74::config::Registers)
        for (const evalq74::config::ParameterField &field : evalq74::config::FieldsOf(reg.id))
            reads.push_back(field.parameter);
    return reads;
}

inline std::vector<int> FirstReads(const evalq74::sim::PtyBoard &board, std::size_t count)
{
    std::vector<int> types;
    for (const CommandDatagram &command : board.ReceivedCommands())
        if (command[1] == cmdReadParameter && types.size() < count)
            types.push_back(command[2]);
    return types;
}

// Another program's terminals, opened until one of them gets the number path had: the kernel
// hands out the lowest free number, but another process may take it first.
class OtherOpener {
public:
    explicit OtherOpener(const std::string &path)
    {
        for (int tries = 0; tries < 32 && slave_ < 0; ++tries) {
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (master < 0)
                break;
            masters_.push_back(master);
            const char *name = ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
            if (name && path == name) {
                master_ = master;
                slave_ = ::open(name, O_RDWR | O_NOCTTY);
            }
        }
        termios mode{};
        if (slave_ >= 0 && ::tcgetattr(slave_, &mode) == 0)
            lflag_ = mode.c_lflag;
    }
    ~OtherOpener()
    {
        if (slave_ >= 0)
            ::close(slave_);
        for (int master : masters_)
            ::close(master);
    }
    OtherOpener(const OtherOpener &) = delete;
    OtherOpener &operator=(const OtherOpener &) = delete;

    /// It holds the terminal of that number.
    bool HasIt() const { return slave_ >= 0; }
    /// Nothing was written to its terminal, and its mode is as it set it.
    bool Untouched() const
    {
        char byte = 0;
        termios mode{};
        return ::read(master_, &byte, 1) < 0 && errno == EAGAIN && ::tcgetattr(slave_, &mode) == 0
               && mode.c_lflag == lflag_;
    }

private:
    std::vector<int> masters_;
    int master_ = -1;
    int slave_ = -1;
    tcflag_t lflag_ = 0;
};

inline UsbSerialPortInfo BoardUsb(const std::string &port, const std::string &serial)
{
    return {evalq74::platform::FormUsbInstanceId(0x16D0, 0x045E, serial), port, "Evaluation Board"};
}

} // namespace evalq74::test::ports

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace evalq74::link {

/// Length in bytes of every datagram exchanged with the board.
inline constexpr std::size_t DatagramSize = 9;

/// Raw bytes of one 9-byte datagram, in wire order.
using Datagram = std::array<std::uint8_t, DatagramSize>;

} // namespace evalq74::link

/// A command to the board: address, command, type, motor, value bytes 4..7 most significant first, checksum.
using CommandDatagram = evalq74::link::Datagram;

/// A reply from the board: only the value bytes 4..7 mean anything to the host, nothing is validated.
using ReplyDatagram = evalq74::link::Datagram;

/// Command numbers (byte 1 of a command datagram) that the tool sends.
enum BoardCommand : std::uint8_t {
    cmdRotate = 1,
    cmdStop = 3,
    cmdMove = 4,
    cmdWriteParameter = 5,
    cmdReadParameter = 6,
    cmdDriverEnable = 64,
    cmdClockSelect = 65,
};

namespace evalq74::link {

/// Sum of bytes 0 to 7 modulo 256, the checksum carried in byte 8.
constexpr std::uint8_t DatagramChecksum(const Datagram &bytes)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < DatagramSize - 1; ++i)
        sum += bytes[i];
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

/// Writes value into bytes 4..7, most significant byte first (two's complement).
constexpr void PutDatagramValue(Datagram &bytes, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    bytes[4] = static_cast<std::uint8_t>(u >> 24);
    bytes[5] = static_cast<std::uint8_t>(u >> 16);
    bytes[6] = static_cast<std::uint8_t>(u >> 8);
    bytes[7] = static_cast<std::uint8_t>(u);
}

/// The command datagram for these fields: byte 0 is the low byte of address, byte 8 the checksum.
constexpr CommandDatagram BuildCommandDatagram(std::uint16_t address, std::uint8_t command,
                                               std::uint8_t type, std::uint8_t motor,
                                               std::int32_t value)
{
    CommandDatagram bytes{};
    bytes[0] = static_cast<std::uint8_t>(address & 0xFFu);
    bytes[1] = command;
    bytes[2] = type;
    bytes[3] = motor;
    PutDatagramValue(bytes, value);
    bytes[8] = DatagramChecksum(bytes);
    return bytes;
}

/// A reply datagram with this header (bytes 0..3) and value, checksum in byte 8, as the board sends it.
constexpr ReplyDatagram BuildReplyDatagram(std::uint8_t replyAddress, std::uint8_t moduleAddress,
                                           std::uint8_t status, std::uint8_t command,
                                           std::int32_t value)
{
    ReplyDatagram bytes{};
    bytes[0] = replyAddress;
    bytes[1] = moduleAddress;
    bytes[2] = status;
    bytes[3] = command;
    PutDatagramValue(bytes, value);
    bytes[8] = DatagramChecksum(bytes);
    return bytes;
}

/// Byte 7 alone, unsigned: the decoding of most register fields.
constexpr std::uint8_t DatagramByteValue(const Datagram &bytes)
{
    return bytes[7];
}

/// Bytes 6 and 7 as an unsigned 16-bit number, byte 6 high.
constexpr std::uint16_t DatagramWordValue(const Datagram &bytes)
{
    return static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
}

/// Bytes 4 to 7 as a signed 32-bit number, byte 4 highest.
constexpr std::int32_t DatagramLongValue(const Datagram &bytes)
{
    const std::uint32_t u = (static_cast<std::uint32_t>(bytes[4]) << 24)
                            | (static_cast<std::uint32_t>(bytes[5]) << 16)
                            | (static_cast<std::uint32_t>(bytes[6]) << 8)
                            | static_cast<std::uint32_t>(bytes[7]);
    return static_cast<std::int32_t>(u);
}

/// True if byte 8 holds the checksum of bytes 0 to 7 (the board checks commands; the host never checks replies).
constexpr bool HasValidChecksum(const Datagram &bytes)
{
    return bytes[8] == DatagramChecksum(bytes);
}

/// The bytes as upper-case hex pairs separated by blanks, e.g. "01 06 B4 00 00 00 00 00 BB".
std::string FormatDatagram(const Datagram &bytes);

static_assert(BuildCommandDatagram(1, cmdReadParameter, 180, 0, 0)
              == Datagram{0x01, 0x06, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBB});
static_assert(BuildCommandDatagram(1, cmdWriteParameter, 4, 0, 131000)
              == Datagram{0x01, 0x05, 0x04, 0x00, 0x00, 0x01, 0xFF, 0xB8, 0xC2});
static_assert(DatagramLongValue(BuildCommandDatagram(1, cmdRotate, 0, 0, -1000)) == -1000);
static_assert(DatagramLongValue(BuildCommandDatagram(1, cmdMove, 1, 0, INT32_MIN)) == INT32_MIN);
static_assert(DatagramLongValue(BuildReplyDatagram(2, 1, 100, 6, INT32_MAX)) == INT32_MAX);
static_assert(DatagramWordValue(BuildReplyDatagram(2, 1, 100, 6, 0x0300)) == 768);
static_assert(DatagramByteValue(BuildReplyDatagram(2, 1, 100, 6, -64)) == 0xC0);
static_assert(HasValidChecksum(BuildReplyDatagram(2, 1, 100, 6, 12345)));

} // namespace evalq74::link

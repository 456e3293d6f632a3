/*
 * Renders the nine bytes as 26 characters, looking up the high nibble before the low one, with
 * blanks only between pairs.
 */
#include "link/datagram.h"

namespace evalq74::link {

std::string FormatDatagram(const Datagram &bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(DatagramSize * 3);
    for (std::size_t i = 0; i < DatagramSize; ++i) {
        if (i > 0)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace evalq74::link

#include "files/load_log.h"

#include <QIODevice>

#include <charconv>
#include <cstring>

namespace evalq74::files {

std::size_t FormatLogLine(std::uint32_t loadWatch, std::uint32_t fluxTrim, std::span<char, MaxLogLineLength> out)
{
    char* const first = out.data();
    char* const last = first + out.size();
    char* p = std::to_chars(first, last, loadWatch).ptr;
    *p++ = ';';
    p = std::to_chars(p, last, fluxTrim).ptr;
    *p++ = '\r';
    *p++ = '\n';
    return static_cast<std::size_t>(p - first);
}

bool LoadLogWriter::Start(QIODevice* device)
{
    device_ = nullptr;
    used_ = 0;
    if (device == nullptr)
        return false;
    static constexpr char header[] = "loadWatch; fluxTrim\r\n";
    const auto size = static_cast<qint64>(sizeof header - 1);
    // Written at once, so a log that cannot even take its header never starts.
    if (device->write(header, size) != size)
        return false;
    device_ = device;
    return true;
}

bool LoadLogWriter::WriteSample(std::uint32_t loadWatch, std::uint32_t fluxTrim)
{
    if (device_ == nullptr)
        return true;
    bool ok = true;
    if (buffer_.size() - used_ < MaxLogLineLength)
        ok = Drain();
    used_ += FormatLogLine(loadWatch, fluxTrim, std::span<char, MaxLogLineLength>(buffer_.data() + used_, MaxLogLineLength));
    return ok;
}

bool LoadLogWriter::Drain()
{
    std::size_t done = 0;
    bool ok = true;
    while (done < used_) {
        const qint64 n = device_->write(buffer_.data() + done, static_cast<qint64>(used_ - done));
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // What the device would not take is lost, as a failed write loses its line; the block is
    // free again for the samples that follow.
    used_ = 0;
    return ok;
}

bool LoadLogWriter::Finish()
{
    if (device_ == nullptr)
        return true;
    const bool ok = Drain();
    device_ = nullptr;
    return ok;
}

} // namespace evalq74::files

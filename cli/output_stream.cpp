#include "cli/output_stream.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace evalq74::cli {

OutputStream::OutputStream(int fd, std::size_t limit) : fd_(fd), limit_(limit)
{
    // Not open for writing (a closed stdout held for its number): fails as a write would, before
    // a descriptor of its own could be opened for writing where the caller gave none.
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
        error_ = EBADF;
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))
        return;
    lineByLine_ = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || ::isatty(fd) == 1;
    // A descriptor of its own: O_NONBLOCK on fd would reach the shell and every other
    // process that shares its open file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    ownFd_ = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (ownFd_ >= 0) {
        fd_ = ownFd_;
        return;
    }
    // A socket cannot be opened again; its own flags are set and put back at the end.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0)
        restoreFlags_ = flags;
}

OutputStream::~OutputStream()
{
    if (ownFd_ >= 0)
        ::close(ownFd_);
    if (restoreFlags_ >= 0)
        ::fcntl(fd_, F_SETFL, restoreFlags_);
}

bool OutputStream::Write(std::string_view text)
{
    if (error_ != 0 || stalled_)
        return false;
    if (Pending() + text.size() > limit_) {
        stalled_ = true;
        return false;
    }
    if (taken_ == held_.size()) {
        held_.clear();
        taken_ = 0;
    }
    held_.append(text);
    if (lineByLine_ || Pending() >= BlockSize)
        HandOver();
    return error_ == 0;
}

void OutputStream::HandOver()
{
    while (taken_ < held_.size()) {
        const ssize_t n = ::write(fd_, held_.data() + taken_, held_.size() - taken_);
        if (n > 0) {
            taken_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        error_ = n < 0 ? errno : EIO;
        return;
    }
    // What was taken is dropped once it is most of the buffer, so a long stall's copy stays cheap.
    if (taken_ > BlockSize && taken_ * 2 > held_.size()) {
        held_.erase(0, taken_);
        taken_ = 0;
    }
}

bool OutputStream::Finish()
{
    while (error_ == 0 && Pending() > 0) {
        HandOver();
        if (error_ != 0 || Pending() == 0)
            break;
        pollfd wait{fd_, POLLOUT, 0};
        if (::poll(&wait, 1, -1) < 0 && errno != EINTR) {
            error_ = errno;
            break;
        }
    }
    return error_ == 0;
}

} // namespace evalq74::cli

#include "model/readRegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Closes the descriptor on every way out.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};
} // namespace

std::string readRegularFile (const char* path, std::size_t maxBytes)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one. The type is checked on the
    // opened descriptor, so a name swapped between a check and the open cannot slip through.
    const Descriptor file { ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) };
    if (file.fd < 0)
        return {};

    struct stat info {};
    if (::fstat (file.fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0
        || static_cast<std::size_t> (info.st_size) > maxBytes)
        return {};

    // One byte more than allowed tells a file that grew meanwhile (or reports no size) past the limit.
    const std::size_t limit = maxBytes + 1;
    std::string text;
    text.resize (std::min (static_cast<std::size_t> (info.st_size) + 1, limit));
    std::size_t used = 0;
    for (;;)
    {
        if (used == text.size())
        {
            if (text.size() == limit)
                return {};
            text.resize (std::min (text.size() * 2, limit));
        }
        const ssize_t got = ::read (file.fd, text.data() + used, text.size() - used);
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return {};
        }
        used += static_cast<std::size_t> (got);
    }
    text.resize (used);
    return text;
}

#include "readRegularFile.h"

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

std::string readRegularFile (const char* path)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one. The type is checked on the
    // opened descriptor, so a name swapped between a check and the open cannot slip through.
    const Descriptor file { ::open (path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) };
    if (file.fd < 0)
        return {};

    struct stat info {};
    if (::fstat (file.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    std::string text;
    text.resize (static_cast<size_t> (info.st_size) + 1); // one more byte tells a file that grew meanwhile
    size_t used = 0;
    for (;;)
    {
        if (used == text.size())
            text.resize (text.size() * 2);
        const ssize_t got = ::read (file.fd, text.data() + used, text.size() - used);
        if (got == 0)
            break;
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return {};
        }
        used += static_cast<size_t> (got);
    }
    text.resize (used);
    return text;
}

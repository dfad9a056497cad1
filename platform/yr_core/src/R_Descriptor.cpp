/*
 * Closes descriptors at most once and writes buffers out in full.
 */
#include "R_Descriptor.h"

#include <cerrno>
#include <unistd.h>

R_Descriptor::~R_Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool R_Descriptor::close()
{
    const int fd = m_fd;
    // Cleared before closing so that the destructor does not close the number again, which may by
    // then belong to another file.
    m_fd = -1;
    return fd >= 0 && ::close(fd) == 0;
}

bool R_writeAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the caller's message.
            if (written == 0)
                errno = EIO;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

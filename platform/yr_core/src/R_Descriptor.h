#pragma once
// A file descriptor closed when it goes out of scope, and a write that writes everything.

#include <cstddef>

class R_Descriptor {
public:
    explicit R_Descriptor(int fd = -1) : m_fd(fd) {}
    ~R_Descriptor();
    R_Descriptor(const R_Descriptor&) = delete;
    R_Descriptor& operator=(const R_Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now; false (errno set) when the system reports a failure, such as a delayed write
    // error of the file.
    bool close();

private:
    int m_fd;
};

// Writes all `size` bytes, going on after interrupted and partial writes; false (errno set) on
// the first failure.
bool R_writeAll(int fd, const void* data, size_t size);

#pragma once
// The stream a project, template or database image is read from or written to. The operations
// carry the framework's names, so the application's and Tallyview's own archive classes can
// implement this interface directly.

#include <cstddef>
#include <cstdint>

class Archive {
public:
    virtual ~Archive();

    // Reads up to `count` bytes at the position and advances it; returns how many bytes were
    // read (fewer only at the end of the file). An I/O error throws R_FileException.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes `count` bytes at the position and advances it. A failure throws an R_Exception
    // (R_FileException for the disk, R_MemoryException_Allocation for memory).
    virtual void Write(const void* data, size_t count) = 0;
    // Length of the whole file under the archive, not of what follows the position.
    virtual uint64_t GetLength() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual void Seek(uint64_t position) = 0;

protected:
    Archive() = default;
    Archive(const Archive&) = default;
    Archive& operator=(const Archive&) = default;
};

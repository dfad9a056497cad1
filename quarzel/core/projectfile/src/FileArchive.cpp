/*
 * Reads or writes one file through a stdio stream, with failures of opening, reading, writing and
 * seeking raised as R_FileException. Loading works on the named file directly. Storing writes to a
 * temporary file beside it, and only commit renames that file over the target, so a store that is
 * abandoned or fails before the rename leaves the earlier target as it was. A non-empty
 * m_storePath marks a temporary file that still has to be renamed or removed.
 */
#include "projectfile/FileArchive.h"

#include "yr_core/R_Exception.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A new file beside `path`, created exclusively with the usual permissions (0666 less the
// umask), so no other file is ever followed or truncated.
std::FILE* createBeside(const std::string& path, std::string& created)
{
    // The process id separates names between processes and the counter separates them within one;
    // a leftover with the same name only costs another attempt.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::FILE* file = ::fdopen(fd, "wb");
            if (!file)
                ::close(fd);
            // When fdopen fails this returns null but leaves `created` set, which tells the
            // constructor that a file exists on disk and must be removed.
            return file;
        }
        if (errno != EEXIST)
            break;
    }
    created.clear();
    return nullptr;
}
}

FileArchive::FileArchive(const std::string& path, Mode mode) : m_path(path), m_mode(mode)
{
    if (mode == Mode::Load) {
        m_file = std::fopen(path.c_str(), "rbe");
        if (!m_file)
            fail("Could not open %s: %s");
    } else {
        m_file = createBeside(path, m_storePath);
        // A constructor that throws runs no destructor, so the temporary file is removed here.
        if (!m_file) {
            if (!m_storePath.empty())
                ::unlink(m_storePath.c_str());
            m_storePath.clear();
            fail("Could not create %s: %s");
        }
    }
}

FileArchive::~FileArchive()
{
    // Without a completed commit the path is still set, and the temporary file is discarded.
    closeFile();
    if (!m_storePath.empty())
        ::unlink(m_storePath.c_str());
}

void FileArchive::fail(const char* what) const
{
    // The message uses errno as it stands at this call, which is why Write sets EBADF itself when
    // no system call has failed.
    R_FileException exception;
    exception.setError(what, m_path.c_str(), std::strerror(errno));
    R_throw(exception);
}

void FileArchive::closeFile()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

size_t FileArchive::Read(void* buffer, size_t count)
{
    if (!m_file || m_mode != Mode::Load)
        return 0;
    // A short count at the end of the file is returned as it is; only a stream error throws.
    const size_t n = std::fread(buffer, 1, count, m_file);
    if (n < count && std::ferror(m_file))
        fail("Could not read %s: %s");
    return n;
}

void FileArchive::Write(const void* data, size_t count)
{
    if (!m_file || m_mode != Mode::Store) {
        errno = EBADF;
        fail("Could not write %s: %s");
    }
    if (std::fwrite(data, 1, count, m_file) != count)
        fail("Could not write %s: %s");
}

uint64_t FileArchive::GetLength() const
{
    struct stat status {};
    if (!m_file || ::fstat(::fileno(m_file), &status) != 0)
        return 0;
    // Bytes still in the stream's buffer belong to the file as well.
    const off_t position = ::ftello(m_file);
    // With 100 bytes on disk and 40 more buffered after them, st_size is 100 but the position is
    // 140, so 140 is returned.
    return static_cast<uint64_t>(std::max<off_t>(status.st_size, position));
}

uint64_t FileArchive::GetPosition() const
{
    const off_t position = m_file ? ::ftello(m_file) : 0;
    return position > 0 ? static_cast<uint64_t>(position) : 0;
}

void FileArchive::Seek(uint64_t position)
{
    if (!m_file || ::fseeko(m_file, static_cast<off_t>(position), SEEK_SET) != 0)
        fail("Could not seek in %s: %s");
}

void FileArchive::commit()
{
    if (m_mode != Mode::Store || m_storePath.empty())
        return;
    // The data must reach the disk before the rename; otherwise a crash could leave the target
    // name on an incomplete file.
    const bool written = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    const bool closed = std::fclose(m_file) == 0;
    // fclose ends the stream even when it reports an error, so the pointer is dropped before fail
    // can throw and the destructor cannot close it twice.
    m_file = nullptr;
    if (!written || !closed || ::rename(m_storePath.c_str(), m_path.c_str()) != 0)
        fail("Could not write %s: %s");
    // The temporary name no longer exists; clearing it keeps the destructor from unlinking it and
    // makes a second commit do nothing.
    m_storePath.clear();
}

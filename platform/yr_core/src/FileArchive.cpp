/*
 * Gives an archive over a disk file, either reading it through a stdio stream or writing it
 * through an R_ReplaceFile. The mode given to the constructor decides which of m_load and m_store
 * is set, and the other methods choose their path by testing them. Failures are raised with the
 * path and a reason. A stored file must be finished with commit, which gives up the store and so
 * ends writing.
 */
#include "yr_core/FileArchive.h"

#include "yr_core/R_Exception.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

FileArchive::FileArchive(const std::string& path, Mode mode) : m_path(path)
{
    if (mode == Mode::Load) {
        m_load = std::fopen(path.c_str(), "rbe");
        if (!m_load)
            R_raise<R_FileException>("Could not open %s: %s", m_path.c_str(), std::strerror(errno));
    } else {
        m_store = std::make_unique<R_ReplaceFile>(path);
        if (m_store->failed())
            R_raise<R_FileException>("Could not create %s: %s", m_path.c_str(), m_store->reason().c_str());
    }
}

FileArchive::~FileArchive()
{
    if (m_load)
        std::fclose(m_load);
}

size_t FileArchive::Read(void* buffer, size_t count)
{
    // An archive that is not loading reads as empty, while a short count from the stream is raised
    // just when it comes from an error and not from the end of the file.
    if (!m_load)
        return 0;
    const size_t n = std::fread(buffer, 1, count, m_load);
    if (n < count && std::ferror(m_load))
        R_raise<R_FileException>("Could not read %s: %s", m_path.c_str(), std::strerror(errno));
    return n;
}

void FileArchive::Write(const void* data, size_t count)
{
    // After commit m_store is null, so a late write is raised as a bad descriptor.
    if (!m_store)
        R_raise<R_FileException>("Could not write %s: %s", m_path.c_str(), std::strerror(EBADF));
    if (!m_store->write(data, count))
        R_raise<R_FileException>("Could not write %s: %s", m_path.c_str(), m_store->reason().c_str());
}

uint64_t FileArchive::GetLength() const
{
    if (m_store)
        return m_store->length();
    struct stat status {};
    return m_load && ::fstat(::fileno(m_load), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

uint64_t FileArchive::GetPosition() const
{
    if (m_store)
        return m_store->position();
    // ftello answers -1 on failure, which is reported as position 0 and not as a huge unsigned
    // number.
    const off_t position = m_load ? ::ftello(m_load) : 0;
    return position > 0 ? static_cast<uint64_t>(position) : 0;
}

void FileArchive::Seek(uint64_t position)
{
    if (m_store) {
        if (!m_store->seek(position))
            R_raise<R_FileException>("Could not seek in %s: %s", m_path.c_str(), m_store->reason().c_str());
    } else if (!m_load || ::fseeko(m_load, static_cast<off_t>(position), SEEK_SET) != 0) {
        R_raise<R_FileException>("Could not seek in %s: %s", m_path.c_str(), std::strerror(errno));
    }
}

void FileArchive::commit()
{
    if (!m_store)
        return;
    // The store leaves the member before it is committed, so a second commit does nothing even
    // when the first one failed. The local keeps it alive long enough to read its reason.
    const std::unique_ptr<R_ReplaceFile> store = std::move(m_store);
    if (!store->commit())
        R_raise<R_FileException>("Could not write %s: %s", m_path.c_str(), store->reason().c_str());
}

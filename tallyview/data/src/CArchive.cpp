/*
 * Reads and writes a file through one of two back ends picked by the mode at construction. In
 * create mode the bytes go to an R_ReplaceFile and take effect at Commit; the other modes work
 * straight on a stdio stream of an existing regular file. Exactly one back end is set after
 * construction, and each later method chooses its path by testing m_replacement first. Failures of
 * opening, reading, writing, seeking and committing are raised as R_FileException with the file
 * name.
 */
#include "tv_data/CArchive.h"

#include "yr_core/R_Exception.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

CArchive::CArchive(const std::string& fileName, uint16_t mode) : m_fileName(fileName)
{
    if (mode == modeCreate) {
        m_replacement = std::make_unique<R_ReplaceFile>(fileName);
        if (m_replacement->failed())
            R_raise<R_FileException>("Cannot create file %s. %s", fileName.c_str(),
                                     m_replacement->reason().c_str());
        return;
    }
    // Neither mode creates a missing file. The "e" keeps the descriptor from being inherited
    // across an exec.
    m_file = std::fopen(fileName.c_str(), mode == modeReadWrite ? "r+be" : "rbe");
    struct stat status {};
    if (!m_file)
        R_raise<R_FileException>("Cannot open file %s. %s", fileName.c_str(), std::strerror(errno));
    // fopen can succeed on a directory opened for reading, hence the check for a regular file. The
    // stream is closed by hand because a constructor that throws runs no destructor.
    if (::fstat(::fileno(m_file), &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fclose(m_file);
        m_file = nullptr;
        R_raise<R_FileException>("Cannot open file %s. Not a file", fileName.c_str());
    }
    m_length = static_cast<uint64_t>(status.st_size);
}

CArchive::~CArchive()
{
    if (m_file)
        std::fclose(m_file);
}

size_t CArchive::Read(void* buffer, size_t count)
{
    if (!m_file)
        return 0;
    const size_t n = std::fread(buffer, 1, count, m_file);
    // A short count at the end of the file is a normal result, which callers must check; only a
    // stream error raises.
    if (n < count && std::ferror(m_file))
        R_raise<R_FileException>("Read error on %s. %s", m_fileName.c_str(), std::strerror(errno));
    return n;
}

void CArchive::Write(const void* data, size_t count)
{
    if (m_replacement) {
        if (!m_replacement->write(data, count))
            R_raise<R_FileException>("Write error on %s. %s", m_fileName.c_str(),
                                     m_replacement->reason().c_str());
        return;
    }
    // Flushing on each write makes an error such as a full disk surface in this call. EBADF gives
    // the message a reason when errno is 0, as it may be with no open stream.
    if (!m_file || std::fwrite(data, 1, count, m_file) != count || std::fflush(m_file) != 0)
        R_raise<R_FileException>("Write error on %s. %s", m_fileName.c_str(), std::strerror(errno ? errno : EBADF));
}

uint64_t CArchive::GetPosition() const
{
    if (m_replacement)
        return m_replacement->position();
    const off_t position = m_file ? ::ftello(m_file) : 0;
    return position > 0 ? static_cast<uint64_t>(position) : 0;
}

void CArchive::Seek(uint64_t position)
{
    const bool done = m_replacement ? m_replacement->seek(position)
                                    : m_file && ::fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
    if (!done)
        R_raise<R_FileException>("Seek error on %s.", m_fileName.c_str());
}

void CArchive::SeekToEnd()
{
    if (m_replacement ? !m_replacement->seek(m_replacement->length())
                      : !m_file || ::fseeko(m_file, 0, SEEK_END) != 0)
        R_raise<R_FileException>("Seek error on %s.", m_fileName.c_str());
}

void CArchive::Commit()
{
    if (!m_replacement)
        return;
    // Moving the replacement into a local releases it whether or not the commit succeeds.
    // Afterwards the archive has no back end: a second Commit does nothing, Read returns 0 and
    // Write raises.
    const std::unique_ptr<R_ReplaceFile> replacement = std::move(m_replacement);
    if (!replacement->commit())
        R_raise<R_FileException>("Write error on %s. %s", m_fileName.c_str(), replacement->reason().c_str());
}

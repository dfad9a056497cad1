#include "yr_core/R_ReplaceFile.h"

#include "R_Descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
constexpr int kNameAttempts = 100;

// The file a link leads to, so that replacing it keeps the link; the name itself otherwise.
std::string linkTarget(const std::string& path)
{
    struct stat info;
    char resolved[PATH_MAX];
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name in the target's folder that no other save picks: the process and a counter.
std::string temporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
}

// The rename reaches the disk only with the folder's own entry.
void syncFolder(const std::string& folder)
{
    R_Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        fsync(fd.get());
}
}

R_ReplaceFile::R_ReplaceFile(const std::string& target) : m_target(linkTarget(target))
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        m_temporary = temporaryName(m_target);
        // Created exclusively, so no other file is ever followed or truncated.
        m_fd = open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return;
        if (errno != EEXIST)
            break;
    }
    m_temporary.clear();
    fail();
}

R_ReplaceFile::~R_ReplaceFile()
{
    discard();
}

bool R_ReplaceFile::fail()
{
    if (m_reason.empty())
        m_reason = std::strerror(errno);
    return false;
}

void R_ReplaceFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

bool R_ReplaceFile::write(const void* data, size_t size)
{
    if (failed() || m_fd < 0)
        return false;
    return R_writeAll(m_fd, data, size) || fail();
}

bool R_ReplaceFile::seek(uint64_t position)
{
    if (failed() || m_fd < 0)
        return false;
    return lseek(m_fd, static_cast<off_t>(position), SEEK_SET) >= 0 || fail();
}

uint64_t R_ReplaceFile::position() const
{
    const off_t position = m_fd >= 0 ? lseek(m_fd, 0, SEEK_CUR) : 0;
    return position > 0 ? static_cast<uint64_t>(position) : 0;
}

uint64_t R_ReplaceFile::length() const
{
    struct stat info;
    return m_fd >= 0 && fstat(m_fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

bool R_ReplaceFile::commit()
{
    if (failed() || m_fd < 0) {
        discard();
        return false;
    }
    struct stat old;
    if (stat(m_target.c_str(), &old) == 0 && fchmod(m_fd, old.st_mode & 0777) != 0)
        fail();
    if (fsync(m_fd) != 0)
        fail();
    const int fd = m_fd;
    m_fd = -1;
    // close() may report a write the file system delayed until now.
    if (::close(fd) != 0)
        fail();
    if (failed() || rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        fail();
        discard();
        return false;
    }
    m_temporary.clear();
    // After the rename the new file is the file; a folder that cannot be synced (some file
    // systems refuse) does not make the save a failure, since undoing it is no longer possible.
    syncFolder(folderOf(m_target));
    return true;
}

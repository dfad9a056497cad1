#pragma once
// Replacing a file whole: the one way the runtime and everything above it saves a file, so a
// save that fails half-way (a full disk, a write error, a crash) never leaves a damaged file.
//
// The new bytes go to a temporary file in the target's folder (the same file system, so the
// final rename is atomic). commit() syncs the temporary to disk, gives it the permission bits
// of the file it replaces, renames it over the target and syncs the folder so that the rename
// outlives a crash. Until that rename the target is not touched; on any failure, and when the
// object goes away without a successful commit, the temporary is removed. A target that is a
// symbolic link is replaced at the file it points at, and the link stays.
//
// Failures answer false and are kept: reason() gives the first one in the system's words, and
// every later call fails as well, so a writer may check once, at commit.

#include <cstddef>
#include <cstdint>
#include <string>

class R_ReplaceFile {
public:
    // Creates the temporary file; failed() when that is impossible (no folder, no permission).
    explicit R_ReplaceFile(const std::string& target);
    ~R_ReplaceFile();
    R_ReplaceFile(const R_ReplaceFile&) = delete;
    R_ReplaceFile& operator=(const R_ReplaceFile&) = delete;

    // Writes at the position and advances it.
    bool write(const void* data, size_t size);
    bool seek(uint64_t position);
    uint64_t position() const;
    uint64_t length() const;

    // Once committed, the target holds exactly what was written; nothing is left to remove.
    bool commit();

    bool failed() const { return !m_reason.empty(); }
    const std::string& reason() const { return m_reason; }
    const std::string& target() const { return m_target; }

private:
    bool fail();  // keeps errno's text as the reason (the first one only) and answers false
    void discard();

    std::string m_target;
    std::string m_temporary;  // empty once committed or removed
    int m_fd = -1;
    std::string m_reason;
};

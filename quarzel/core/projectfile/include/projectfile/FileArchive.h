#pragma once
// An archive over a file on disk.
//
// Storing never writes into the named file: the bytes go to a new file beside it, and commit()
// renames that over the old one. A save that fails half-way (a full disk) therefore leaves the
// previous file as it was; an archive destroyed without commit() removes its new file.

#include "projectfile/Archive.h"

#include <cstdio>
#include <string>

class FileArchive final : public Archive {
public:
    enum class Mode { Load, Store };

    // Throws R_FileException when the file cannot be opened (Load) or created (Store).
    FileArchive(const std::string& path, Mode mode);
    ~FileArchive() override;
    FileArchive(const FileArchive&) = delete;
    FileArchive& operator=(const FileArchive&) = delete;

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* data, size_t count) override;
    uint64_t GetLength() const override;
    uint64_t GetPosition() const override;
    void Seek(uint64_t position) override;

    // Store: flushes the new file to disk and renames it over the path; throws R_FileException
    // when that fails (the old file then stays). Load: nothing to do.
    void commit();

    const std::string& getPath() const { return m_path; }

private:
    [[noreturn]] void fail(const char* what) const;
    void closeFile();

    std::string m_path;
    std::string m_storePath;  // the new file while storing, empty otherwise
    Mode m_mode;
    std::FILE* m_file = nullptr;
};

#pragma once
// An archive over a file on disk.
//
// Storing never writes into the named file: the bytes go to an R_ReplaceFile, and commit()
// puts them in place. A save that fails half-way (a full disk) therefore leaves the previous
// file as it was, mode included; an archive destroyed without commit() leaves nothing behind.

#include "yr_core/Archive.h"
#include "yr_core/R_ReplaceFile.h"

#include <cstdio>
#include <memory>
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

    // Store: puts the written file in place; throws R_FileException when that fails (the old
    // file then stays). Load: nothing to do.
    void commit();

    const std::string& getPath() const { return m_path; }

private:
    std::string m_path;
    std::FILE* m_load = nullptr;              // while loading
    std::unique_ptr<R_ReplaceFile> m_store;  // while storing, until committed
};

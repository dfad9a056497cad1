#pragma once
// Tallyview's file class: a file opened by name in one of three modes, with the length it had
// when it was opened. It is itself an Archive, so the project and database codecs read and
// write through it.
//
// Creating never writes into the named file: the bytes go to a replacement in the same folder
// that Commit() puts in place, so a save that fails half-way, or one the writer refuses, leaves
// the old file as it was. Appending writes behind the existing bytes directly.

#include "yr_core/Archive.h"
#include "yr_core/R_ReplaceFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CArchive final : public Archive {
public:
    static constexpr uint16_t modeRead = 0;
    static constexpr uint16_t modeReadWrite = 2;
    static constexpr uint16_t modeCreate = 0xFFFF;

    // Throws R_FileException when the file cannot be opened (read, read-write) or created.
    CArchive(const std::string& fileName, uint16_t mode);
    ~CArchive() override;
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    size_t Read(void* buffer, size_t count) override;
    void Write(const void* data, size_t count) override;
    // The length taken at open; it does not follow later writes.
    uint64_t GetLength() const override { return m_length; }
    uint64_t GetPosition() const override;
    void Seek(uint64_t position) override;
    void SeekToEnd();

    // Create mode: puts the written file in place; throws R_FileException when that fails (the
    // old file then stays). Without Commit the replacement is dropped. Other modes: nothing.
    void Commit();

    const std::string& FileName() const { return m_fileName; }

private:
    std::string m_fileName;
    uint64_t m_length = 0;
    std::FILE* m_file = nullptr;                 // read and read-write
    std::unique_ptr<R_ReplaceFile> m_replacement;  // create, until committed
};

#pragma once
// An archive over bytes in memory: Tallyview's databases embed project images this way, and
// the tests read and write images without files. One position serves reading and writing.

#include "yr_core/Archive.h"

#include <vector>

class MemoryArchive final : public Archive {
public:
    MemoryArchive() = default;
    explicit MemoryArchive(std::vector<uint8_t> bytes);
    MemoryArchive(const void* data, size_t size);

    size_t Read(void* buffer, size_t count) override;
    // Overwrites at the position and grows the bytes as needed.
    void Write(const void* data, size_t count) override;
    uint64_t GetLength() const override { return m_bytes.size(); }
    uint64_t GetPosition() const override { return m_position; }
    // A position beyond the end is allowed; reading there gives nothing.
    void Seek(uint64_t position) override { m_position = position; }

    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_position = 0;
};

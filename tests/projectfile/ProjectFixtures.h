#pragma once
// Record sets with a distinct value in every field, a fixed clock for the seed, and an image
// editor that changes a saved file's records in the clear and seals it again with consistent
// CRCs, so that a test reaches the checks behind the CRCs.

#include "projectfile/File_Project.h"
#include "projectfile/File_Template.h"
#include "yr_core/MemoryArchive.h"

#include <cstdint>
#include <string>
#include <vector>

File_Project sampleProject();
File_Template sampleTemplate();

// Fixes the second the seed clock reports while it lives.
class FixedSecond {
public:
    explicit FixedSecond(int64_t second);
    ~FixedSecond();
    void set(int64_t second);
};

template <class RecordSet>
std::vector<uint8_t> savedImage(RecordSet& set)
{
    MemoryArchive archive;
    if (!set.save(archive))
        return {};
    return archive.bytes();
}

class TestImage {
public:
    explicit TestImage(std::vector<uint8_t> bytes);

    std::vector<uint8_t> bytes;

    size_t titleLength() const;  // T, the NUL's offset
    size_t seedOffset() const { return titleLength() + 13; }
    size_t bodyOffset() const { return titleLength() + 25; }
    uint32_t u32(size_t offset) const;
    void setU32(size_t offset, uint32_t value);

    // Offsets of the records of a project image (version field of each).
    size_t projectRecord() const { return bodyOffset(); }
    size_t templateRecord() const { return following(projectRecord()); }
    size_t resultsRecord() const { return following(templateRecord()); }
    size_t systemInfoRecord() const { return following(resultsRecord()); }

    // Unscrambles the body, so the records can be edited in the clear.
    TestImage& open();
    // Replaces the title and keeps the rest.
    TestImage& retitle(const std::string& title);
    // Scrambles the body again and rewrites total length, body CRC and title CRC to match.
    TestImage& seal();

private:
    size_t following(size_t record) const { return record + 8 + u32(record + 4); }
};

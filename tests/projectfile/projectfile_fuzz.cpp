// Fuzz target of the project and template readers.
//
// Each input is loaded as it is, which exercises the header, length and CRC checks. A random
// change almost never keeps the CRCs consistent, so the input is also loaded a second time
// with its title CRC, total length and body CRC made to match: a changed body byte then
// reaches the record readers as a changed byte in the clear (the scrambler works byte by
// byte). What loads is saved again, and that image must load to the same bytes.
#include "projectfile/FileCoding.h"
#include "projectfile/File_Project.h"
#include "projectfile/File_Template.h"
#include "projectfile/SeedClock.h"
#include "yr_core/MemoryArchive.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
int64_t fixedSecond()
{
    return 946684800;
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Title CRC, total length and body CRC consistent with the rest; false without a header.
bool sealed(std::vector<uint8_t>& bytes)
{
    const size_t window = std::min<size_t>(bytes.size(), 128);
    if (!window)
        return false;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(bytes.data(), 0, window));
    if (!nul)
        return false;
    const size_t t = static_cast<size_t>(nul - bytes.data());
    if (bytes.size() < t + 25)
        return false;
    put32(bytes, t + 9, static_cast<uint32_t>(bytes.size()));
    put32(bytes, t + 5, calcCrc32(bytes.data() + t + 13, bytes.size() - t - 13));
    put32(bytes, t + 1, calcCrc32(bytes.data(), t + 1));
    return true;
}

template <class RecordSet>
void loadAndResave(const std::vector<uint8_t>& bytes)
{
    MemoryArchive in(bytes);
    RecordSet set;
    while (set.load(in)) {
        MemoryArchive first;
        if (!set.save(first))
            continue;  // read, but too large for the writer's buffer
        first.Seek(0);
        RecordSet again;
        if (!again.load(first))
            std::abort();
        MemoryArchive second;
        if (!again.save(second) || second.bytes() != first.bytes())
            std::abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setSeedClock(fixedSecond);
    std::vector<uint8_t> bytes(data, data + size);
    loadAndResave<File_Project>(bytes);
    loadAndResave<File_Template>(bytes);
    if (sealed(bytes)) {
        loadAndResave<File_Project>(bytes);
        loadAndResave<File_Template>(bytes);
    }
    return 0;
}

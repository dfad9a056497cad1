// Fuzz target of the results database reader. Inputs are loaded as they are and once more with
// the title CRC made to match, so that a changed record reaches the checks behind it. What
// loads is saved again and must load to the same records.
#include "tv_data/File_Database.h"

#include "projectfile/FileCoding.h"
#include "projectfile/SeedClock.h"
#include "yr_core/MemoryArchive.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
int64_t fixedSecond()
{
    return 946684800;
}

void loadAndResave(const std::vector<uint8_t>& bytes)
{
    MemoryArchive in(bytes);
    File_Database database;
    if (!database.load(in))
        return;
    std::vector<File_Project*> images;
    for (auto& project : database.projects)
        images.push_back(project.get());
    MemoryArchive out;
    if (!database.save(out, images))
        return;  // read, but too large for the writer
    out.Seek(0);
    File_Database again;
    if (!again.load(out) || again.projects.size() != database.projects.size() ||
        again.record.name != database.record.name)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setSeedClock(fixedSecond);
    std::vector<uint8_t> bytes(data, data + size);
    loadAndResave(bytes);
    if (size == 0)
        return 0;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(bytes.data(), 0, std::min<size_t>(size, 1024)));
    if (nul && static_cast<size_t>(nul - bytes.data()) + 5 <= size) {
        const size_t t = static_cast<size_t>(nul - bytes.data());
        const uint32_t crc = calcCrc32(bytes.data(), t + 1);
        std::memcpy(bytes.data() + t + 1, &crc, 4);
        loadAndResave(bytes);
    }
    return 0;
}

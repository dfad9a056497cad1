// Fuzz entry for the data archive reader: the bytes become an archive file, which File opens
// and, when it is accepted, reads entry by entry. Entries are named by absolute paths: the
// working folder stays where the fuzzer was started, so its corpus folders and the files it
// writes on a crash may be given relative to it.
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
constexpr size_t kMaxEntrySize = 1 << 20;

struct Folder {
    std::string path;
    Folder()
    {
        char pattern[] = "/tmp/qz-archive-fuzz-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folder folder;
    const std::string archive = folder.path + "/fuzz.qza";
    std::FILE* out = std::fopen(archive.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    try {
        File->openArchive(archive.c_str());
    } catch (R_Exception*) {
        return 0;
    }
    for (const char* prefix : {"\\", "\\data\\", "\\data\\fillrate\\"}) {
        const std::string folderName = folder.path + prefix;
        std::vector<std::string> names;
        for (const char* name = File->findFirst((folderName + "*").c_str()); name; name = File->findNext())
            names.push_back(folderName + name);
        for (const std::string& name : names) {
            if (File->where(name.c_str()) != R_File::InArchive || File->size(name.c_str()) > kMaxEntrySize)
                continue;
            File->timeStamp(name.c_str());
            try {
                File->free(File->load(name.c_str()));
            } catch (R_Exception*) {
            }
        }
    }
    File->closeArchive();
    return 0;
}

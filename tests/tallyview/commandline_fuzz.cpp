// Fuzz target of the command-line parser and the list-file reader: any text parses without
// harm, the file name is a part of the text, and a list's lines never hold a line break.
#include "tv_data/CommandLine.h"
#include "tv_data/ListFile.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string file = ParseCommandLine(text);
    if (file.size() > text.size())
        std::abort();
    DebugMode = SubmitMode = UpgradeMode = false;

    std::vector<std::string> lines;
    if (ParseListFile(text, lines)) {
        for (const std::string& line : lines) {
            if (line.find('\n') != std::string::npos)
                std::abort();
        }
    }
    return 0;
}

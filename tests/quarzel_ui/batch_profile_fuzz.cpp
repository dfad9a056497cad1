// The batch wizard's profile section from any bytes: the first byte picks the four flags, the
// rest splits at NUL into the five texts. Whatever is read keeps its limits and writes back to
// what reads the same again.
#include "quarzel_ui/BatchChoices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    std::vector<std::string> texts(5);
    size_t part = 0;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0 && part < 4)
            ++part;
        else
            texts[part] += static_cast<char>(data[i]);
    }
    const char* keys[] = {"Selected Settings", "Selected Tests", "Save Folder", "Custom File Name", "Custom Project Name"};
    BatchProfileReader reader;
    reader.text = [&](const char* key) {
        for (int i = 0; i < 5; ++i)
            if (std::strcmp(key, keys[i]) == 0)
                return texts[static_cast<size_t>(i)];
        return std::string("-");
    };
    int flagIndex = 0;
    reader.number = [&](const char*) { return (flags >> (2 * flagIndex++)) & 3; };
    BatchChoices choices;
    if (!readBatchProfile(reader, choices))
        return 0;
    if (choices.codes.size() > BatchChoices::kMaxNumbers || choices.tests.size() > BatchChoices::kMaxNumbers ||
        choices.saveFolder.size() > BatchChoices::kMaxText || choices.customFileName.size() > BatchChoices::kMaxText)
        std::abort();
    checkBatchChoices(choices);
    (void)choices.runs();
    if (parseBatchNumbers(formatBatchNumbers(choices.codes)) != choices.codes)
        std::abort();
    return 0;
}

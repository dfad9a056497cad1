// The opening screen's tips reader on any bytes and any stored offset: every tip stays within
// its limit and the offset within the text.
#include "quarzel_ui/TipReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes are the stored offset.
    const size_t offset = static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    TipReader tips(text, offset);
    for (int i = 0; i < 64; ++i) {
        const std::string tip = tips.next();
        if (tip.size() > TipReader::kMaxTip || tips.offset() > text.size() || tip.find('\n') != std::string::npos)
            std::abort();
    }
    return 0;
}

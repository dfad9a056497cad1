// Fuzz target of the checked data file (OEM.BIN) and the logo decode behind it: any bytes are
// refused or unpacked to 8 bytes less, and the unpacked bytes decode as a BMP or are refused.
#include "tv_data/Submission.h"

#include "px_core/G_Image.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    if (!UnpackCheckedData(bytes))
        return 0;
    if (bytes.size() + 8 != size)
        std::abort();
    G_Image logo;
    try {
        logo.loadBuffer(G_Image::FORMAT_BMP, bytes.data(), bytes.size(), "OEM.BIN");
    } catch (R_Exception*) {
    }
    return 0;
}

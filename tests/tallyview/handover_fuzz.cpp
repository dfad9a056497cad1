// Fuzz target of the hand-over decoder: what it accepts is within the limits and encodes back
// to the same bytes.
#include "tv_data/HandOver.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    const auto arguments = DecodeHandOver(bytes);
    if (arguments && EncodeHandOver(*arguments) != bytes)
        std::abort();
    return 0;
}

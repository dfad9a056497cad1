// Feeds arbitrary bytes to one picture decoder (FUZZ_FORMAT); a refusal is the expected outcome,
// anything else (a crash, a read past the buffer, a leak) is a fault.
#include <px_core/G_Image.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    G_Image image;
    try {
        image.loadBuffer(FUZZ_FORMAT, data, size, "fuzz input");
    } catch (R_Exception*) {
    }
    return 0;
}

#pragma once
// A reader over a whole file: the bytes are loaded through File, handed to the parser and given
// back however the parser ends; memory running out while parsing is the allocation error.

#include <yr_core/R_Allocation.h>
#include <yr_core/R_File.h>

#include <cstddef>

namespace KF {

template <class Parse>
auto parseFile(const char* fileName, Parse parse)
{
    size_t size = 0;
    void* bytes = File->load(fileName, &size);
    try {
        auto result = orOutOfMemory([&] { return parse(bytes, size, fileName); });
        R_File::free(bytes);
        return result;
    } catch (...) {
        R_File::free(bytes);
        throw;
    }
}

} // namespace KF

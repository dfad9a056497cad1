#include "yr_core/R_Crc32.h"

#include <zlib.h>

uint32_t R_crc32(const void* data, size_t size, uint32_t crc)
{
    // zlib's CRC is this one, computed several bytes at a time; it answers a null buffer with
    // the initial value, so an empty block must not reach it.
    if (size == 0)
        return crc;
    return static_cast<uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

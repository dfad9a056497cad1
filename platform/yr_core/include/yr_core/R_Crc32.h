#pragma once
// Standard CRC-32 (reflected, polynomial 0xEDB88320, initial and final value 0xFFFFFFFF).

#include <cstddef>
#include <cstdint>

// Pass the previous result as `crc` to continue over a further block.
uint32_t R_crc32(const void* data, size_t size, uint32_t crc = 0);

#pragma once
// The image shared by project and template files: the header in the clear, then the records,
// scrambled, guarded by the title CRC and the body CRC.

#include "projectfile/Struct_FileHeader.h"
#include "yr_core/Archive.h"
#include "yr_core/ByteCursor.h"

#include <functional>

// Seconds of the seed clock (SeedClock.h).
int64_t seedClockSeconds();

namespace FileImage {
// Sets the header (title, kind, a new seed, body CRC, total length), builds the image in a
// buffer of `capacity` bytes and writes it with one Write. False when the image does not fit
// (nothing is written) or the Write throws an R_Exception.
bool save(Archive& archive, Struct_FileHeader& header, const char* title, uint32_t kind,
          size_t capacity, const std::function<void(WriteCursor&)>& writeRecords);

// Reads one image of the given kind into `header`, and its records through `readRecords`
// over the unscrambled body. True only when the image passed every check and the records
// were read whole. Consumes the image's total length when the header is sound.
bool load(Archive& archive, uint32_t kind, Struct_FileHeader& header,
          const std::function<void(ReadCursor&)>& readRecords);
}

#pragma once
// A template file (.qzt): its header and one Struct_Template.

#include "projectfile/Struct_FileHeader.h"
#include "projectfile/Struct_Template.h"
#include "yr_core/Archive.h"

class File_Template {
public:
    static constexpr const char* kTitle = "Quarzel Template File\n\x1A";
    static constexpr size_t kImageCapacity = 16384;

    Struct_FileHeader header;
    Struct_Template settings;

    void copyFrom(const File_Template& other);

    // Writes one template image at the archive's position. False when the image would exceed
    // kImageCapacity or the archive's Write failed; nothing is written in the first case.
    // A failed allocation throws R_MemoryException_Allocation.
    bool save(Archive& archive);
    // Reads one template image at the archive's position. False when it is not a valid
    // template file; the record set is then left as it was.
    bool load(Archive& archive);

    bool operator==(const File_Template&) const = default;
};

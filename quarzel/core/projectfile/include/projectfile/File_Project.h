#pragma once
// A project file (.qzp) and the record set of a project in memory: header, project
// description, settings (in a File_Template whose header is not stored), results and the
// machine it ran on.

#include "projectfile/File_Template.h"
#include "projectfile/Struct_FileHeader.h"
#include "projectfile/Struct_Project.h"
#include "projectfile/Struct_Results.h"
#include "projectfile/Struct_SystemInfo.h"
#include "yr_core/Archive.h"

class File_Project {
public:
    static constexpr const char* kTitle = "Quarzel Project File\n\x1A";
    static constexpr size_t kImageCapacity = 65536;

    Struct_FileHeader header;
    Struct_Project project;
    File_Template templateFile;
    Struct_Results results;
    Struct_SystemInfo systemInfo;

    // Each record's copyFrom: versions and lengths stay.
    void copyFrom(const File_Project& other);
    // Header, project, settings, results and system information.
    void reset();

    // Writes one project image at the archive's position. False when the image would exceed
    // kImageCapacity or the archive's Write failed; nothing is written in the first case.
    // A failed allocation throws R_MemoryException_Allocation.
    bool save(Archive& archive);
    // Reads one project image at the archive's position and consumes exactly its length, so
    // images written back to back are read by as many loads. False when it is not a valid
    // project file; the record set is then left as it was.
    bool load(Archive& archive);
    // As load, but straight into this set, which a refused image leaves partly read: for a
    // set that is dropped when the load fails, without load's copy of the whole set.
    bool loadInPlace(Archive& archive);

    bool operator==(const File_Project&) const = default;
};

#pragma once
// A results database file (.qzb): a header like a project file's, a small database record in
// the clear, then every project as a complete project-file image.

#include "projectfile/File_Project.h"
#include "projectfile/Struct_FileHeader.h"
#include "yr_core/Archive.h"
#include "yr_core/ByteCursor.h"

#include <memory>
#include <string>
#include <vector>

class Struct_Database {
public:
    static constexpr int32_t kVersion = 2;

    int32_t version = kVersion;
    std::string name;
    uint32_t projectCount = 0;

    void reset();
    // Version, name (NUL-terminated within 1024 bytes) and count; fails the cursor otherwise.
    void read(ReadCursor& cursor);
    void write(WriteCursor& cursor);
};

class File_Database {
public:
    static constexpr const char* kTitle = "Quarzel Database File\n\x1A";
    // The header and the record are written through a buffer of this size.
    static constexpr size_t kHeaderCapacity = 4096;
    static constexpr size_t kReadWindow = 8192;

    // Body CRC and total length are never computed: a save writes what the last load read.
    Struct_FileHeader header;
    Struct_Database record;
    // The project records of the last load, in file order, until the model takes them over.
    std::vector<std::unique_ptr<File_Project>> projects;

    File_Database();

    // Reads a whole database from the archive's position. False for a bad header, a damaged
    // record, a count the remaining bytes cannot hold or any image that fails its checks; this
    // object is then left as it was. Stream and allocation errors pass as R_Exception*.
    bool load(Archive& archive);
    // Writes the header, the record and the given images in order. False when the header and
    // record exceed kHeaderCapacity (nothing is written) or an image does not fit its own
    // buffer (the images before it are written: a CArchive that is not committed drops them).
    bool save(Archive& archive, const std::vector<File_Project*>& images);
};

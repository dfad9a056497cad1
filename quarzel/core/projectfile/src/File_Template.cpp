#include "projectfile/File_Template.h"

#include "FileImage.h"

void File_Template::copyFrom(const File_Template& other)
{
    header.copyFrom(other.header);
    settings.copyFrom(other.settings);
}

bool File_Template::save(Archive& archive)
{
    return FileImage::save(archive, header, kTitle, Struct_FileHeader::kKindTemplate,
                           kImageCapacity, [this](WriteCursor& cursor) { settings.write(cursor); });
}

bool File_Template::load(Archive& archive)
{
    // Read into a copy: fields an older file lacks keep this set's values, and a file refused
    // half-way through leaves this set untouched.
    File_Template parsed = *this;
    if (!FileImage::load(archive, Struct_FileHeader::kKindTemplate, parsed.header,
                         [&parsed](ReadCursor& cursor) { parsed.settings.read(cursor); }))
        return false;
    *this = std::move(parsed);
    return true;
}

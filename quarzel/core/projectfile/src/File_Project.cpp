/*
 * Stores a project as one image: the header, then the project, template settings, results and
 * system info records. save and loadInPlace hand FileImage a callback that walks the records, and
 * both must keep the same order because nothing in the image tags a record. load works on a copy
 * and replaces this set only after everything was accepted.
 */
#include "projectfile/File_Project.h"

#include "FileImage.h"

void File_Project::copyFrom(const File_Project& other)
{
    header.copyFrom(other.header);
    project.copyFrom(other.project);
    templateFile.copyFrom(other.templateFile);
    results.copyFrom(other.results);
    systemInfo.copyFrom(other.systemInfo);
}

void File_Project::reset()
{
    header.reset();
    project.reset();
    // Only the settings belong to the project image; the template's own header is left alone.
    templateFile.settings.reset();
    results.reset();
    systemInfo.reset();
}

bool File_Project::save(Archive& archive)
{
    return FileImage::save(archive, header, kTitle, Struct_FileHeader::kKindProject,
                           kImageCapacity, [this](WriteCursor& cursor) {
                               project.write(cursor);
                               templateFile.settings.write(cursor);
                               results.write(cursor);
                               systemInfo.write(cursor);
                           });
}

bool File_Project::load(Archive& archive)
{
    // Read into a copy: fields an older file lacks keep this set's values, and a file refused
    // half-way through leaves this set untouched.
    File_Project parsed = *this;
    if (!parsed.loadInPlace(archive))
        return false;
    *this = std::move(parsed);
    return true;
}

bool File_Project::loadInPlace(Archive& archive)
{
    // A failure can leave some records already overwritten, so load calls this on its copy.
    return FileImage::load(archive, Struct_FileHeader::kKindProject, header, [this](ReadCursor& cursor) {
        project.read(cursor);
        templateFile.settings.read(cursor);
        results.read(cursor);
        systemInfo.read(cursor);
    });
}

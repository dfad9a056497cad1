/*
 * Reads and writes a database archive: a file header, a record with the name and project count,
 * then that many project images one after another. Loading collects everything in local variables
 * and hands it to the members at the end, so a failed load leaves the earlier contents in place.
 */
#include "tv_data/File_Database.h"

#include "projectfile/FieldCodec.h"

#include <cstring>

namespace {
// The least a project image can take: its header with the project title and nothing behind.
size_t smallestImage()
{
    Struct_FileHeader header;
    header.title = File_Project::kTitle;
    return header.headerLength();
}
}

void Struct_Database::reset()
{
    name.clear();
    projectCount = 0;
}

void Struct_Database::read(ReadCursor& cursor)
{
    getValue(version, cursor);
    getValue(name, cursor);
    getValue(projectCount, cursor);
}

void Struct_Database::write(WriteCursor& cursor)
{
    // The current version is stamped on writing, whatever version was read.
    version = kVersion;
    putValue(version, cursor);
    putValue(name, cursor);
    putValue(projectCount, cursor);
}

File_Database::File_Database()
{
    header.reset();
    record.reset();
}

bool File_Database::load(Archive& archive)
{
    const uint64_t start = archive.GetPosition();
    const uint64_t length = archive.GetLength();
    std::vector<uint8_t> window(kReadWindow);
    // Header and record are read from one block, which is shortened if the archive ends sooner.
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(kReadWindow, length > start ? length - start : 0));
    const size_t got = archive.Read(window.data(), wanted);

    ReadCursor cursor(window.data(), got);
    Struct_FileHeader readHeader;
    if (!readHeader.check(cursor))
        return false;
    Struct_Database readRecord;
    readRecord.read(cursor);
    if (cursor.failed())
        return false;

    const uint64_t imagesStart = start + cursor.position();
    const uint64_t remaining = length > imagesStart ? length - imagesStart : 0;
    // Bounds a damaged count before the loop: with 100 bytes left and a smallest image of 40, more
    // than 2 projects cannot be there.
    if (readRecord.projectCount > remaining / smallestImage())
        return false;
    // The block usually reaches into the images, so the archive goes back to where the first one
    // begins.
    archive.Seek(imagesStart);

    std::vector<std::unique_ptr<File_Project>> readProjects;
    for (uint32_t i = 0; i < readRecord.projectCount; ++i) {
        // A fresh set, dropped with the others when an image fails.
        auto project = std::make_unique<File_Project>();
        if (!project->loadInPlace(archive))
            return false;
        readProjects.push_back(std::move(project));
    }
    header = std::move(readHeader);
    record = std::move(readRecord);
    projects = std::move(readProjects);
    return true;
}

// Saves the images passed in, not the projects member, and takes the count from them. The caller
// keeps ownership of the images.
bool File_Database::save(Archive& archive, const std::vector<File_Project*>& images)
{
    header.title = kTitle;
    header.kind = Struct_FileHeader::kKindProject;
    header.seed = 0;
    record.projectCount = static_cast<uint32_t>(images.size());

    std::vector<uint8_t> buffer(kHeaderCapacity);
    WriteCursor cursor(buffer.data(), buffer.size());
    header.write(cursor);
    record.write(cursor);
    // A name too long for the buffer ends the save before anything is written.
    if (cursor.failed())
        return false;

    archive.Write(buffer.data(), cursor.position());
    for (File_Project* image : images) {
        // A failure here leaves the header and the earlier images already in the archive.
        if (!image->save(archive))
            return false;
    }
    return true;
}

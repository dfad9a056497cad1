#pragma once
// Loading and saving the program's files through CArchive: projects (.qzp), databases (.qzb)
// and templates (.qzt), and the copying of a project's pictures when it moves to another folder.

#include "tv_data/File_Database.h"

#include <functional>
#include <string>
#include <vector>

class CProject;

// "File %s not found" when the file is missing; false for any file that cannot be read.
bool LoadProjectFile(File_Project& file, const std::string& path);
bool LoadDatabaseFile(File_Database& file, const std::string& path);

// Replace the file whole; false when the writer refused (the old file stays). File errors
// pass as R_Exception*.
bool SaveDatabaseFile(File_Database& file, const std::vector<File_Project*>& images, const std::string& path);
bool SaveTemplateFile(File_Project& file, const std::string& path);
// Append: behind what the file holds, adding no recent file. Otherwise the file is replaced,
// listed as a recent file, the pictures follow, and a standalone project moves to the path.
bool SaveProjectFile(CProject& project, const std::string& path, bool append);

// Copies thumbnails and pictures named "quality\<name>" into the destination's quality folder,
// never overwriting; other names are not copied. Silent; stops when the progress is cancelled.
void CopyProjectPictures(const File_Project& file, const std::string& sourceFolder,
                         const std::string& destinationFolder);
// The plain name of a picture name of the form "quality\<name>" ('/' too, any case); empty for
// any other form.
std::string QualityPictureName(const std::string& name);

// A picture of a project's two lists as stored: picture and thumbnail names, and the picture id
// (position + 1 in the first list, position + 8 in the second).
struct PictureEntry {
    const std::string& picture;
    const std::string& thumbnail;
    int id;
};
// The entries whose thumbnail name is set, in list order, while `visit` answers true.
void ForEachPictureEntry(const Struct_Results& results, const std::function<bool(const PictureEntry&)>& visit);

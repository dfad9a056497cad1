/*
 * Loads and saves project, database and template files through CArchive, and brings a project's
 * pictures along when it is saved elsewhere. Saves that create a file call Commit only after the
 * records were written successfully. A project save then copies the pictures named in its results
 * from the old "quality" folder to the new one, using ForEachPictureEntry to find the names and
 * QualityPictureName to filter them.
 */
#include "tv_data/LoadSave.h"

#include "tv_data/CArchive.h"
#include "tv_data/CProject.h"
#include "tv_data/FileNames.h"
#include "tv_data/MainFormSite.h"

#include "yr_core/R_Exception.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A missing file is reported to the user here; a failed load or a thrown R_Exception only yields
// false, so the caller has to report it.
template <class RecordSet>
bool loadFile(RecordSet& file, const std::string& path)
{
    if (!FileExists(path)) {
        ShowMessage(FormatText("File %s not found", path.c_str()));
        return false;
    }
    try {
        CArchive archive(path, CArchive::modeRead);
        return file.load(archive);
    } catch (R_Exception*) {
        return false;
    }
}

// Copies without ever replacing a file that exists; false when nothing was copied.
bool copyNew(const std::string& from, const std::string& to)
{
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat status {};
    // Only regular files are copied; a folder or a device is turned away before the target is
    // created.
    if (::fstat(source, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(source);
        return false;
    }
    // O_EXCL makes the check for an existing file and its creation a single step, so a file that
    // appears in between is not overwritten.
    const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (target < 0) {
        ::close(source);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    // A read of 0 ends the loop and a negative one clears ok. The inner loop is needed because
    // write may take fewer bytes than it was given.
    for (ssize_t n; ok && (n = ::read(source, buffer, sizeof buffer)) != 0;) {
        ok = n > 0;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t written = ::write(target, buffer + done, static_cast<size_t>(n - done));
            ok = written > 0;
            done += written;
        }
    }
    ::close(source);
    // close can still report a failed write. A partial target is removed, as otherwise the next
    // attempt would find it and refuse to copy.
    if (::close(target) != 0 || !ok) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}
}

bool LoadProjectFile(File_Project& file, const std::string& path)
{
    return loadFile(file, path);
}

bool LoadDatabaseFile(File_Database& file, const std::string& path)
{
    return loadFile(file, path);
}

bool SaveDatabaseFile(File_Database& file, const std::vector<File_Project*>& images, const std::string& path)
{
    CArchive archive(path, CArchive::modeCreate);
    if (!file.save(archive, images))
        return false;
    archive.Commit();
    return true;
}

bool SaveTemplateFile(File_Project& file, const std::string& path)
{
    CArchive archive(path, CArchive::modeCreate);
    if (!file.templateFile.save(archive))
        return false;
    archive.Commit();
    return true;
}

bool SaveProjectFile(CProject& project, const std::string& path, bool append)
{
    // Appending writes the records after the existing content and returns at once: the recent
    // files, the pictures and the project's path are left alone.
    if (append) {
        CArchive archive(path, CArchive::modeReadWrite);
        archive.SeekToEnd();
        return project.File().save(archive);
    }
    CArchive archive(path, CArchive::modeCreate);
    if (!project.File().save(archive))
        return false;
    archive.Commit();
    if (MainForm())
        MainForm()->AddRecentFile(path);
    const std::string folder = ExtractFilePath(path);
    CopyProjectPictures(project.File(), project.folder, folder);
    // A project inside a database keeps its folder and path. The pictures are copied before this
    // point because project.folder must still name the old folder.
    if (!project.database) {
        project.folder = folder;
        project.path = path;
    }
    return true;
}

std::string QualityPictureName(const std::string& name)
{
    // Gives "a.jpg" for "quality\a.jpg", and an empty string for a name without a folder, in
    // another folder or with a second separator.
    const size_t separator = name.find_first_of("\\/");
    if (separator == std::string::npos || !SameText(name.substr(0, separator), "quality"))
        return {};
    const std::string plain = name.substr(separator + 1);
    if (plain.empty() || plain == "." || plain == ".." || plain.find_first_of("\\/") != std::string::npos ||
        plain.find('\0') != std::string::npos)
        return {};
    return plain;
}

void CopyProjectPictures(const File_Project& file, const std::string& sourceFolder,
                         const std::string& destinationFolder)
{
    if (sourceFolder.empty() || SameText(sourceFolder, destinationFolder))
        return;
    MainFormSite* site = MainForm();
    if (site)
        site->ShowProgressMessage("Copying Image Files");
    // An existing "Quality" folder of any spelling is the quality folder.
    std::string quality = ResolvePath(destinationFolder + "quality");
    ::mkdir(quality.c_str(), 0755);
    quality += '/';
    const std::string sourceQuality = ResolvePath(sourceFolder + "quality") + '/';

    ForEachPictureEntry(file.results, [&](const PictureEntry& entry) {
        for (const std::string* name : {&entry.thumbnail, &entry.picture}) {
            const std::string plain = QualityPictureName(*name);
            // The result is ignored, so a picture that is missing or already present does not stop
            // the rest.
            if (!plain.empty())
                copyNew(ResolvePath(sourceQuality + plain), quality + plain);
            // Returning false ends the whole walk; files copied so far stay.
            if (site && site->ProgressCancelled())
                return false;
        }
        return true;
    });
    if (site)
        site->CloseProgressMessage();
}

// Visits the first list, then the second, skipping entries without a thumbnail, until visit
// returns false. Ids start at 1 and 8, so index 2 of the second list has id 10. The stored counts
// are capped at kMaxPictures to stay within the arrays.
void ForEachPictureEntry(const Struct_Results& results, const std::function<bool(const PictureEntry&)>& visit)
{
    const struct {
        uint32_t count;
        const Struct_Results::PictureNames& pictures;
        const Struct_Results::PictureNames& thumbnails;
        int firstId;
    } lists[2] = {{results.pictureCount1, results.pictures1, results.thumbnails1, 1},
                  {results.pictureCount2, results.pictures2, results.thumbnails2, 8}};
    for (const auto& list : lists) {
        for (uint32_t i = 0; i < list.count && i < Struct_Results::kMaxPictures; ++i) {
            if (!list.thumbnails[i].empty() &&
                !visit({list.pictures[i], list.thumbnails[i], static_cast<int>(i) + list.firstId}))
                return;
        }
    }
}

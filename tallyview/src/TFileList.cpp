/*
 * Finds picture files that no project or database file names, and deletes them once the user
 * agrees. RefreshFileInfo drives the work: it scans the pictures, then the result files, whose
 * records are turned into two-way links, and then collects the pictures left without a link. The
 * entries live in one TFileList, which the caller keeps between runs. Links are raw pointers
 * between entries, so an entry that goes away has to take itself out of its partners first.
 */
#include "TFileList.h"

#include "TFFileList.h"

#include "tv_data/FileNames.h"
#include "tv_data/LoadSave.h"
#include "tv_data/MainFormSite.h"

#include "vcl/Prompts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// The regular files of the folder (found without regard to case) whose extension is listed.
std::vector<std::string> filesOf(const std::string& folder, std::initializer_list<const char*> extensions)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that is missing or can't be opened gives an empty list instead
    // of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(ResolvePath(folder), error)) {
        const std::string name = entry.path().filename().string();
        const bool listed = std::any_of(extensions.begin(), extensions.end(),
                                        [&](const char* extension) { return SameText(ExtractFileExt(name), extension); });
        if (listed && entry.is_regular_file(error))
            names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the scan, and so the questions and the list
    // shown, come in a fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string pictureKey(const std::string& plainName)
{
    return "quality\\" + plainName;
}
}

TFileInfo::~TFileInfo()
{
    // While the list is being torn down, linked entries may already be freed, so they must not be
    // touched.
    if (m_list.Destroying())
        return;
    // Passing false keeps the partner from calling back and changing m_links during this loop. A
    // partner linked twice appears twice here and loses one link each time.
    for (size_t i = m_links.size(); i-- > 0;)
        m_links[i]->Unlink(this, false);
}

void TFileInfo::Link(TFileInfo* other, bool both)
{
    // Repeated links are kept, so a picture named by two projects of one database is linked twice
    // to that database's entry.
    m_links.push_back(other);
    if (both)
        other->Link(this, false);
}

void TFileInfo::LinkTo(int index)
{
    Link(m_list.Info(index), true);
}

void TFileInfo::Unlink(TFileInfo* other, bool both)
{
    auto found = std::find(m_links.begin(), m_links.end(), other);
    if (found != m_links.end())
        m_links.erase(found);
    if (both)
        other->Unlink(this, false);
}

TFileList::~TFileList()
{
    // Has to be set before the first entry goes, because the entry destructors read it.
    m_destroying = true;
    while (!m_files.empty())
        m_files.pop_back();
}

int TFileList::Find(const std::string& name) const
{
    if (name.empty())
        return -1;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (SameText(m_files[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

int TFileList::AddFile(const std::string& name, int kind)
{
    if (name.empty())
        return -1;
    const int known = Find(name);
    if (known >= 0)
        return known;
    // The entry is held by pointer, so its address, which the links store, stays the same when the
    // vector grows or shifts.
    m_files.push_back({name, std::make_unique<TFileInfo>(*this, kind)});
    return Count() - 1;
}

void TFileList::RemoveFile(const std::string& name)
{
    const int index = Find(name);
    // Destroying the entry also removes it from its partners' links. Later entries move down by
    // one, so positions obtained earlier are no longer valid.
    if (index >= 0)
        m_files.erase(m_files.begin() + index);
}

void ScanPictureFiles(TFileList& known, const std::string& folder)
{
    for (const std::string& name : filesOf(folder, {".bmp"}))
        known.AddFile(pictureKey(name), TFileInfo::Picture);
}

void ScanResultFiles(QWidget* owner, TFileList& known, const std::string& folder)
{
    bool asking = true;
    const std::string resolved = ResolvePath(folder) + '/';
    for (const std::string& name : filesOf(folder, {".qzb", ".qzp"})) {
        // A file that failed to load was never added, so a later refresh tries it again.
        if (known.Find(name) >= 0)
            continue;
        const std::string path = resolved + name;
        bool loaded = false;
        if (SameText(ExtractFileExt(name), ".qzp")) {
            File_Project project;
            loaded = LoadProjectFile(project, path);
            if (loaded)
                RegisterResultFile(known, project, path, TFileInfo::Project);
        } else {
            File_Database database;
            loaded = LoadDatabaseFile(database, path);
            // All projects of a database register under the same file name, so their pictures
            // gather on one entry. A failed load skips the loop and registers nothing.
            for (size_t i = database.projects.size(); loaded && i-- > 0;)
                RegisterResultFile(known, *database.projects[i], path, TFileInfo::Database);
        }
        // Cancel returns -1 and ends the questions, but the scan goes on and still registers the
        // remaining files that load. No returns 0 and keeps asking.
        if (!loaded && asking)
            asking = AskDeleteUnreadableFile(owner, path) >= 0;
    }
}

void RegisterResultFile(TFileList& known, const File_Project& record, const std::string& path, int kind)
{
    if (path.empty() || !SameText(ResolvePath(ExtractFilePath(path)) + '/', ResolvePath(ProgramFolder()) + '/'))
        return;
    // Returns the existing entry when the file is known, so registering it again adds links to
    // that entry.
    const int index = known.AddFile(ExtractFileName(path), kind);
    if (index < 0)
        return;
    TFileInfo* file = known.Info(index);
    ForEachPictureEntry(record.results, [&](const PictureEntry& entry) {
        for (const std::string* name : {&entry.picture, &entry.thumbnail}) {
            const std::string plain = QualityPictureName(*name);
            // A picture is linked only if it is already in the list; names without an entry are
            // passed over.
            const int picture = plain.empty() ? -1 : known.Find(pictureKey(plain));
            if (picture >= 0)
                file->LinkTo(picture);
        }
        return true;
    });
}

bool CollectUnreferencedPictures(const TFileList& known, QStringList& lines)
{
    lines.clear();
    for (int i = 0; i < known.Count(); ++i) {
        // Links run both ways, so a picture with no links of its own is one that no registered
        // result file names.
        const TFileInfo* info = known.Info(i);
        if (info->kind == TFileInfo::Picture && info->Links().empty())
            lines << QString::fromStdString(known.Name(i));
    }
    return !lines.isEmpty();
}

int AskDeleteUnreadableFile(QWidget* owner, const std::string& path)
{
    char text[1024];
    // A very long path is cut off in the message, but the deletion below uses the full path.
    std::snprintf(text, sizeof text,
                  "File '%s' Couldn't be opened. This could be the result of\na version conflict or sharing error. "
                  "Delete file ?",
                  path.c_str());
    const DialogResult answer = Prompts().message(owner, QString::fromUtf8(text), "Warning",
                                                  DialogButtons::YesNoCancelNoFirst, DialogIcon::Error);
    if (answer == DialogResult::Yes) {
        if (::unlink(path.c_str()) != 0)
            ShowMessageFmt("File :'%s' couldn't be deleted.(%d)", path.c_str(), errno);
        // Also returned when the deletion failed; the user has been told by then.
        return 1;
    }
    return answer == DialogResult::No ? 0 : -1;
}

void RefreshFileInfo(QWidget* owner, TFileList& known, const ConfirmDeletion& confirm)
{
    // Pictures must come first: result files link only to pictures already listed, and files
    // already known are not read again.
    ScanPictureFiles(known, ProgramFolder() + "Quality");
    ScanResultFiles(owner, known, ProgramFolder());
    QStringList files;
    if (!CollectUnreferencedPictures(known, files)) {
        ShowMessage("File Information is consistent - nothing to do.");
        return;
    }
    const bool yes = confirm ? confirm(files) : TFFileList(owner, files).exec() == QDialog::Accepted;
    if (!yes)
        return;
    for (const QString& file : files) {
        const std::string name = file.toStdString();
        const std::string path = ResolvePath(ProgramFolder() + name);
        if (fs::is_regular_file(path))
            ::unlink(path.c_str());
        // The entry goes whether or not the file was deleted. If the file is still there, the next
        // picture scan adds it again.
        known.RemoveFile(name);
    }
}

#pragma once
// The bookkeeping of the picture clean-up: every picture file of the program folder's quality
// folder and every project and database file beside the program, each linked both ways to the
// pictures it names. Names compare without regard to case; pictures are "quality\<name>",
// result files their bare names. Kept for the whole run: a result file is read once.

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class File_Project;
class QWidget;
class TFileList;

class TFileInfo {
public:
    enum Kind { Project = 1, Database = 2, Picture = 3 };

    TFileInfo(TFileList& list, int kind) : kind(kind), m_list(list) {}
    // Leaves the links of the entries it links to, unless the whole list is going.
    ~TFileInfo();
    TFileInfo(const TFileInfo&) = delete;
    TFileInfo& operator=(const TFileInfo&) = delete;

    void Link(TFileInfo* other, bool both);
    void LinkTo(int index);
    // Takes out the first link to other.
    void Unlink(TFileInfo* other, bool both);
    const std::vector<TFileInfo*>& Links() const { return m_links; }

    const int kind;

private:
    std::vector<TFileInfo*> m_links;
    TFileList& m_list;
};

class TFileList {
public:
    TFileList() = default;
    ~TFileList();
    TFileList(const TFileList&) = delete;
    TFileList& operator=(const TFileList&) = delete;

    // -1 for an empty or unknown name.
    int Find(const std::string& name) const;
    // The position of the name, added with a new entry of the kind when unknown; -1 when empty.
    int AddFile(const std::string& name, int kind);
    void RemoveFile(const std::string& name);
    int Count() const { return static_cast<int>(m_files.size()); }
    const std::string& Name(int index) const { return m_files[static_cast<size_t>(index)].name; }
    TFileInfo* Info(int index) const { return m_files[static_cast<size_t>(index)].info.get(); }
    bool Destroying() const { return m_destroying; }

private:
    struct File {
        std::string name;
        std::unique_ptr<TFileInfo> info;
    };
    std::vector<File> m_files;
    bool m_destroying = false;
};

// Every "*.bmp" of the folder as "quality\<name>".
void ScanPictureFiles(TFileList& known, const std::string& folder);
// Every .qzp and .qzb of the folder not known yet; a file that does not load is offered for
// deletion until the user answers Cancel.
void ScanResultFiles(QWidget* owner, TFileList& known, const std::string& folder);
// The result file and the pictures its record names, linked; only files of the program folder.
void RegisterResultFile(TFileList& known, const File_Project& record, const std::string& path, int kind);
// The pictures no result file names; true when there is one.
bool CollectUnreferencedPictures(const TFileList& known, QStringList& lines);

// "File '%s' Couldn't be opened. ..." with Yes, No (the default) and Cancel; Yes deletes it.
// The answer: 1 Yes, 0 No, -1 Cancel.
int AskDeleteUnreadableFile(QWidget* owner, const std::string& path);

// The "Refresh File Info" command: the unreferenced pictures are listed for confirmation
// (TFFileList unless another confirmation is given) and deleted on Yes.
using ConfirmDeletion = std::function<bool(const QStringList& files)>;
void RefreshFileInfo(QWidget* owner, TFileList& known, const ConfirmDeletion& confirm = {});

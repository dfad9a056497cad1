#pragma once
// One open project: its loaded file, the path it came from, its values in the result
// catalogue, its node in the result tree, its window when it stands alone, and the database
// it belongs to. Every project is in the global list, which also keeps names unique.

#include "tv_data/CommonTexts.h"
#include "tv_data/TestLists.h"

#include "projectfile/File_Project.h"

#include <memory>
#include <string>
#include <vector>

class CDatabase;
class ChildWindow;
class TreeNode;

// A project's image-quality pictures as the program's picture cache holds them; LoadImages
// makes them, the project frees them.
class ProjectPictures {
public:
    virtual ~ProjectPictures();
};

class CProject {
public:
    // Takes the file; maps its values; with a database, makes its tree node under it (the
    // caller adds it to the database's list).
    CProject(std::unique_ptr<File_Project> file, CDatabase* database);
    ~CProject();
    CProject(const CProject&) = delete;
    CProject& operator=(const CProject&) = delete;

    int submitted = 0;
    int hidden = 0;
    ChildWindow* window = nullptr;
    int shownPosition = 0;
    CDatabase* database = nullptr;
    TreeNode* node = nullptr;
    std::string path;    // empty for a pasted or dropped copy
    std::string folder;  // ends in '/'; picture names are relative to it
    int id = 0;          // position in its database
    int baseLine = 0;
    int build = 0;
    std::unique_ptr<ProjectPictures> pictures;  // none until LoadImages

    File_Project& File() { return *m_file; }
    const File_Project& File() const { return *m_file; }
    TTestValueList& Values() { return m_values; }
    const TTestValueList& Values() const { return m_values; }
    // Takes a newly loaded file in place of the current one and maps it again.
    void ReplaceFile(std::unique_ptr<File_Project> file);

    void UpdateTreeText();
    void SetDatabase(CDatabase* newDatabase);
    void SetForm(ChildWindow* form) { window = form; }
    void FormClosed(ChildWindow* form);
    bool Show();
    bool IsUnnamed() const;
    std::string GetName() const;
    std::string GetCaption() const { return GetName(); }
    void SetNameText(const std::string& name);
    void SetName(const std::string& name, const void* sender);
    void NameChanged(const void* sender);
    std::string GetComments() const;
    void SetComments(const std::string& text);
    void Changed();
    void SetHidden(bool flag);
    void SetSubmitted(bool flag);
    bool HasFailed() const;
    const Struct_3DAcc& AcceleratorRecord() const;
    bool LoadImages();
    bool NeedsFileName() const;
    std::string DefaultSavePath() const;
    void Print(int kind);
    void MakeNameUnique();
    int MapResultValues();

    // Settings texts.
    std::string RenderingPlatformText() const;
    std::string ResolutionText() const;
    std::string ColorDepthText(bool shortForm) const;
    std::string ZBufferText() const;
    std::string FrameBufferText(bool shortForm) const;
    std::string RefreshRateText() const;
    std::string TextureFormatText() const;
    std::string CpuOptimizationText() const;
    std::string LoopingText() const;
    std::string TitleScreenText() const;
    std::string RunTestsText() const;
    std::string DateTimeText() const;
    std::string VersionText() const;
    // System texts.
    std::string DirectXVersionText() const;
    std::string TotalMemoryText() const;
    std::string FreeMemoryText() const;
    std::string ProcessorSpeedText() const;
    std::string ProcessorCapsText() const;
    std::string L1CacheText() const;
    std::string L2CacheText() const;
    // Accelerator lists; without an accelerator, the one the run used.
    void AddSupportedFeatureLines(TStrings& lines, const Struct_3DAcc* accelerator = nullptr) const;
    int MissingFeatureLines(TStrings& lines, const Struct_3DAcc* accelerator = nullptr) const;
    void AddTextureFormatLines(const std::string& prefix, TStrings& lines,
                               const Struct_3DAcc* accelerator = nullptr) const;
    // The plain-text description of the project.
    void Describe(TStrings& lines) const;

private:
    void IndexName();

    std::unique_ptr<File_Project> m_file;
    TTestValueList m_values;
    std::string m_nameKey;  // the name as the global list's index holds it
};

// Every project, in the order they were made.
const std::vector<CProject*>& AllProjects();
CProject* FindProjectByName(const std::string& name, const CProject* except);
// Changes the name so that no project other than `except` has it: "Run" becomes "Run(1)",
// "Run (4)" becomes "Run (5)".
void MakeUniqueProjectName(std::string& name, const CProject* except);
// Destroys every project, the last first.
void FreeAllProjects();

// Lines of the capability bits that are set, each behind the prefix.
void AddFeatureLines(TStrings& lines, uint32_t bits, const std::string& prefix);
void DescribeAccelerator(const Struct_3DAcc& accelerator, TStrings& lines, const std::string& prefix);
// A comparison grid's cell: the project's value text of the item, or its settings text.
std::string ComparisonCellText(const TTestEntry& entry, const CProject& project);

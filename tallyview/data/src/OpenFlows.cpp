/*
 * Opens whatever a file name stands for: a project, a database, or a list file marked by a leading
 * '&', whose lines are opened in turn. A project is loaded first and then either submitted, put in
 * place of one with the same name, added to the active database or given its own window. While a
 * file is being loaded and checked it is held by a unique_ptr, so leaving early frees it.
 */
#include "tv_data/OpenFlows.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"
#include "tv_data/CommandLine.h"
#include "tv_data/FileNames.h"
#include "tv_data/ListFile.h"
#include "tv_data/LoadSave.h"
#include "tv_data/MainFormSite.h"

#include "yr_core/R_Exception.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {
const char* const kBuildMismatch =
    "The database contains projects with different version numbers. This project couldn't be loaded.\n"
    "Create a new blank database to open this project.";

void refuseBuild()
{
    Prompt(kBuildMismatch, "Warning", TButtons::Ok, TIcon::Warning);
}

std::string nameOf(const File_Project& file)
{
    return file.project.name.empty() ? "Unnamed" : file.project.name;
}

// The project of that name takes the loaded file in place of its own, with its folder and
// pictures, unless that would mix builds in its database.
void replaceProject(CProject& existing, std::unique_ptr<File_Project> file, const std::string& path)
{
    CDatabase* database = existing.database;
    const int newBuild = static_cast<int>(file->project.buildNumber);
    // The build only matters if other projects share the database. With a single project the
    // replacement is allowed, and the database takes over its build below.
    if (database && database->ProjectCount() > 1 && database->build != 0 && database->build != newBuild) {
        refuseBuild();
        return;
    }
    existing.ReplaceFile(std::move(file));
    // Read after ReplaceFile, so that the build belongs to the new file.
    if (database && database->ProjectCount() == 1)
        database->build = existing.build;
    existing.path = path;
    existing.folder = ExtractFilePath(path);
    existing.LoadImages();
    existing.Changed();
}

// If RaiseSubmission returns true, the loaded file is dropped and SubmitMode stays set. Otherwise
// the mode is cleared before the submission runs.
void submit(std::unique_ptr<File_Project> file)
{
    MainFormSite* site = MainForm();
    if (site && site->RaiseSubmission())
        return;
    SubmitMode = false;
    if (site && site->CheckNetworkStack()) {
        // The project belongs to no database and lives only until RunSubmission returns.
        auto project = std::make_unique<CProject>(std::move(file), nullptr);
        site->RunSubmission(*project, UpgradeMode);
    }
    if (site) {
        site->RaiseBenchmarkWindow();
        if (AllProjects().empty())
            site->Terminate();
    }
}

// chain holds the list files being opened at this moment, outermost first. It stops a list that
// leads back to itself and limits the depth. Empty names, such as blank lines in a list, are
// skipped.
void openFile(const std::string& name, std::vector<std::string>& chain)
{
    if (name.empty())
        return;
    if (name[0] == '&') {
        const std::string list = ResolvePath(name.substr(1));
        if (std::find(chain.begin(), chain.end(), list) != chain.end()) {
            ShowMessageFmt("List file %s is already being opened; it is skipped.", list.c_str());
            return;
        }
        if (static_cast<int>(chain.size()) >= kMaxListNesting) {
            ShowMessageFmt("List files nest deeper than %d levels; %s is skipped.", kMaxListNesting, list.c_str());
            return;
        }
        std::vector<std::string> lines;
        if (!ReadListFile(list, lines)) {
            ShowMessageFmt("List file %s couldn't be read.", list.c_str());
            return;
        }
        chain.push_back(list);
        for (const std::string& line : lines)
            openFile(line, chain);
        // Removing the list again lets the same file appear twice side by side; only opening it
        // inside itself is refused.
        chain.pop_back();
        return;
    }
    const std::string extension = ExtractFileExt(name);
    if (SameText(extension, ".qzp"))
        OpenProject(ResolvePath(name));
    else if (SameText(extension, ".qzb"))
        OpenDatabase(ResolvePath(name));
    else
        ShowMessage("Unsupported file type");
}
}

void OpenProject(const std::string& path)
{
    MainFormSite* site = MainForm();
    if (site)
        site->BringToFront();
    if (AllDatabases().empty() && !SubmitMode && site)
        site->NewDatabase();

    // Both failures below clear SubmitMode, so that the next file opened is not taken for a
    // submission.
    std::unique_ptr<File_Project> file;
    try {
        file = std::make_unique<File_Project>();
    } catch (const std::bad_alloc&) {
        ShowMessageFmt("Memory allocation failed.");
        SubmitMode = false;
        return;
    }
    if (!LoadProjectFile(*file, path)) {
        ShowMessageFmt("File %s counldn't be opened.", path.c_str());
        SubmitMode = false;
        return;
    }
    if (SubmitMode) {
        submit(std::move(file));
        return;
    }

    // An unnamed file is compared as "Unnamed", so a second one also raises the question.
    std::string name = nameOf(*file);
    if (CProject* existing = FindProjectByName(name, nullptr)) {
        const TAnswer answer = Prompt("Project Name :\"" + name + "\" already Exists. Overwrite ?", "Warning",
                                      TButtons::YesNoCancel, TIcon::Warning);
        if (answer == TAnswer::Yes) {
            replaceProject(*existing, std::move(file), path);
            return;
        }
        // Yes has already replaced the project and Cancel ends here. No carries on under a new
        // name, which has to be in the file before the CProject is built from it.
        if (answer != TAnswer::No)
            return;
        MakeUniqueProjectName(name, nullptr);
        file->project.name = name;
    }

    const TActiveChild active = site ? site->ActiveChild() : TActiveChild();
    // The target is the active database window, or else the database of the active project window.
    // If both are missing, the project gets a window of its own.
    CDatabase* target = active.database ? active.database : active.project ? active.project->database : nullptr;
    auto* project = new CProject(std::move(file), target);
    // A result of 2 means the builds do not match. The project has not been added yet, so it is
    // still deleted here.
    if (target && target->CheckProject(project) == 2) {
        delete project;
        refuseBuild();
        return;
    }
    project->folder = ExtractFilePath(path);
    project->path = path;
    project->LoadImages();
    project->UpdateTreeText();
    if (target)
        target->AddProject(project);
    else if (site)
        project->SetForm(site->CreateProjectWindow(*project));
}

// The database is deleted here if loading fails or an R_Exception is thrown, also one from
// creating the window or from Refresh.
void OpenDatabase(const std::string& path)
{
    auto* database = new CDatabase;
    try {
        if (!database->Load(path)) {
            delete database;
            return;
        }
        if (MainForm())
            database->SetForm(MainForm()->CreateDatabaseWindow(*database));
        database->Refresh();
    } catch (R_Exception*) {
        delete database;
    }
}

// Each call starts with an empty chain, so separate calls do not count towards each other's
// nesting.
void OpenFile(const std::string& path)
{
    std::vector<std::string> chain;
    openFile(path, chain);
}

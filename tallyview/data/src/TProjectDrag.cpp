/*
 * Carries a set of projects of one build through a drag and, once the drop is accepted, moves or
 * copies them into the target. All living carriers register in a shared list, through which
 * ProjectDestroyed removes a dying project from each of them. Finished works from the carrier's
 * copy flag and targetDatabase, so both must be set before it is called.
 */
#include "tv_data/TProjectDrag.h"

#include "tv_data/CDatabase.h"
#include "tv_data/CProject.h"

#include <algorithm>
#include <memory>

namespace {
std::vector<TProjectDrag*>& carriers()
{
    static std::vector<TProjectDrag*> list;
    return list;
}
}

TProjectDrag::TProjectDrag(CProject* first)
{
    carriers().push_back(this);
    AddProject(first);
    // Judged by the first project alone; projects added later do not change it.
    fromDatabase = first && first->database && first->database->Contains(first) ? 1 : 0;
}

TProjectDrag::~TProjectDrag()
{
    auto& list = carriers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TProjectDrag::ProjectDestroyed(CProject* project)
{
    for (TProjectDrag* carrier : carriers()) {
        auto& held = carrier->projects;
        held.erase(std::remove(held.begin(), held.end(), project), held.end());
    }
}

void TProjectDrag::AddProject(CProject* project)
{
    if (!project)
        return;
    // The first project fixes the build for the whole drag, and later ones with a different build
    // are left out without a message.
    if (!m_hasBuild) {
        build = project->build;
        m_hasBuild = true;
    }
    if (project->build == build)
        projects.push_back(project);
}

void TProjectDrag::Finished(const TDropTarget& target, bool accepted)
{
    if (!accepted || projects.empty())
        return;
    if (copy) {
        // The loop variable refers to the list's own slot, so each duplicate replaces its original
        // and the code below adds the duplicates.
        for (CProject*& project : projects) {
            auto file = std::make_unique<File_Project>();
            file->copyFrom(project->File());
            auto* duplicate = new CProject(std::move(file), targetDatabase);
            duplicate->folder = project->folder;
            duplicate->LoadImages();
            duplicate->MakeNameUnique();
            duplicate->UpdateTreeText();
            project = duplicate;
        }
    }

    CDatabase* destination = nullptr;
    switch (target.kind) {
    case TDropKind::ResultTree:
        destination = targetDatabase ? targetDatabase : target.database;
        break;
    case TDropKind::DatabaseList:
        destination = target.database;
        break;
    case TDropKind::MainWindow:
        if (fromDatabase && !copy) {
            // Looping over a copy of the list keeps the iteration valid if a call leads back to
            // ProjectDestroyed, which erases from the original.
            for (CProject* project : std::vector<CProject*>(projects)) {
                if (project->database)
                    project->database->RemoveProject(project);
                project->SetDatabase(nullptr);
            }
        }
        return;
    }
    // Membership is the database's list: copies already point at it but are not in it yet.
    if (!destination || destination->Contains(FirstProject()))
        return;
    for (CProject* project : std::vector<CProject*>(projects)) {
        if (destination->Contains(project))
            continue;
        // A moved project leaves its old database before it joins the new one, so it is not listed
        // in both.
        if (!copy && project->database && project->database->Contains(project))
            project->database->RemoveProject(project);
        destination->AddProject(project);
    }
}

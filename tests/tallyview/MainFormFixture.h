/*
 * Gives each test a fresh main window over private folders, with the global state it reads set
 * beforehand. A test writes database or project files into `folder`, acts on `form`, and compares
 * the lines of tree() or the messages kept in `prompts`. The window is made last and destroyed
 * first, so the prompt service is installed for its whole life.
 */
#pragma once
// The main window offscreen for the window tests: settings and folders of its own, boxes and
// dialogs answered from a script (the print dialog sends the reports to a PDF file).

#include "GuiFixtures.h"
#include "TallyviewFixtures.h"

#include "TFMainForm.h"

#include "tv_data/CommandLine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
using Lines = std::vector<std::string>;

class MainForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartTestApplication(); }

    MainForm()
    {
        // Must come before the form is made: setPath has no effect on QSettings objects that exist
        // already.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings.path()));
        SetPromptService(&prompts);
        DebugMode = SubmitMode = UpgradeMode = false;
        StartupFile.clear();
        form = std::make_unique<TFMainForm>();
    }
    ~MainForm() override
    {
        form.reset();
        SetPromptService(nullptr);
    }

    std::string database(const std::string& file, const std::string& name, const std::vector<WantedProject>& projects)
    {
        return writeDatabase(folder, file, name, projects);
    }
    std::string project(const std::string& file, const WantedProject& wanted) { return writeProject(folder, file, wanted); }
    // Walks two levels below the root: a database "Five" holding "Alpha" gives "Five" and then
    // "Five/Alpha".
    Lines tree() const
    {
        Lines lines;
        QTreeWidgetItem* root = form->RootNode();
        for (int d = 0; d < root->childCount(); ++d) {
            lines.push_back(root->child(d)->text(0).toStdString());
            for (int p = 0; p < root->child(d)->childCount(); ++p)
                lines.push_back(root->child(d)->text(0).toStdString() + "/" +
                                root->child(d)->child(p)->text(0).toStdString());
        }
        return lines;
    }
    // `items` must not be empty, as its last entry becomes the current one. NoUpdate keeps that
    // step from replacing the selection just made.
    void select(const std::vector<QTreeWidgetItem*>& items)
    {
        form->MainTree()->clearSelection();
        for (QTreeWidgetItem* item : items)
            item->setSelected(true);
        form->MainTree()->setCurrentItem(items.back(), 0, QItemSelectionModel::NoUpdate);
    }
    // Keeps the loop turning for the whole time even when no event waits, so timers due within it
    // fire.
    static void processEventsFor(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    TempFolder settings;
    TempFolder folder;
    ScriptedPrompts prompts;
    std::unique_ptr<TFMainForm> form;
};
}

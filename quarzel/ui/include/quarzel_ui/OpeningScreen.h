#pragma once
// The opening screen of start-up: new project, the last project, an existing project or the
// batch wizard, with a tip of the day. DoModal answers the button (1061, 1062, 1063, 1065);
// "&Cancel" answers IDOK, which opens nothing. The next start shows the following tip.

#include "afx_widgets/CDialog.h"
#include "quarzel_ui/TipReader.h"

#include <memory>

class CWinApp;
class QLabel;

class OpeningScreen : public CDialog {
public:
    static constexpr int kNew = 1061;
    static constexpr int kOpenLast = 1062;
    static constexpr int kOpenExisting = 1063;
    static constexpr int kBatchWizard = 1065;

    // Reads "tips.txt" (R_File: the archive) and the tip offset of the profile; a missing tips
    // file throws the runtime's file exception. lastFileKnown: the recent-file list has an entry.
    OpeningScreen(CWinApp& app, bool lastFileKnown);
    ~OpeningScreen() override;

    void showNextTip();
    QString tipText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CWinApp& m_app;
    std::unique_ptr<TipReader> m_tips;
    QLabel* m_tip;
    QWidget* m_tipFrame;
};

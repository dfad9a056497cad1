#pragma once
// The project window: the summary of the project in five groups and the buttons that work on
// it (edit its parts, run the benchmark, the demo or a batch, Tallyview, help). The frame's
// menu commands of a project lead to the same handlers.

#include "afx_widgets/CFormView.h"

#include <functional>
#include <map>

class CMDIFrameWnd;
class CQuarzelDoc;
class QLabel;
class QPushButton;

class CQuarzelView : public CFormView {
public:
    // Binds the project's menu commands of the frame for the view's lifetime.
    CQuarzelView(CQuarzelDoc& document, CMDIFrameWnd* frame);
    ~CQuarzelView() override;

    CQuarzelDoc& document() const;
    void OnUpdate() override;

    void OnBenchmark();
    void OnDemo();
    // The project's dialogs: each changes the project only on OK, then marks it modified and
    // updates its views.
    void OnProjectDescription();
    void OnOptions();
    void OnSelectTests();
    void OnDisplaySettings();
    // The batch wizard; on Finish the save folder is made (one level), the choices become the
    // document's batch state and the batch run starts.
    void OnBatchRun();

    // The summary control with that id (1065, 1022, ...).
    QLabel* summaryLabel(int id) const;
    QPushButton* button(int id) const;

private:
    bool isIdle() const;
    void projectChanged();

    CMDIFrameWnd* m_frame;
    std::map<int, QLabel*> m_labels;
    std::map<int, QPushButton*> m_buttons;
};

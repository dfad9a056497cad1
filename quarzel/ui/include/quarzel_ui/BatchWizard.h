#pragma once
// The batch-run wizard "Batch Run": step 1 the rendering and CPU settings to combine, step 2 the
// tests of every run, step 3 where and under which names the projects are saved, step 4 the
// summary. The choices come from the profile section "Batch Run" (or the defaults) and go back
// to it unless the wizard is cancelled. Leaving steps 1 to 3 either way, and Finish, run the full
// check of the choices.

#include "afx_widgets/CPropertySheet.h"
#include "quarzel_ui/BatchChoices.h"

class CCustomTreeCtrl;
class CQuarzelDoc;
class CWinApp;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "640 * 480", "Internal", ... : the label of a setting code in the wizard's tree.
const char* batchCodeLabel(uint32_t code);

class CBRSheet : public CPropertySheet {
public:
    CBRSheet(CQuarzelDoc& document, CWinApp& app, QWidget* parent = nullptr);

    // Loads the choices, runs the wizard and, unless it was cancelled, stores them. Answers
    // ID_WIZFINISH or IDCANCEL.
    int DoModal();

    CQuarzelDoc& document() const { return m_document; }
    BatchChoices choices;
    unsigned treeTestTotal = 0;

    // Every choice's default: the usual settings with this machine's CPU code, all tests, the
    // program folder, the platform's accelerator name.
    void takeDefaults();
    static std::vector<uint32_t> defaultCodes();
    // The first rule the choices break, shown; true when they pass.
    bool fullCheck();
    std::string estimateText() const;

private:
    void loadProfile();
    void storeProfile();

    CQuarzelDoc& m_document;
    CWinApp& m_app;
};

class CBRSettings : public CPropertyPage {
public:
    explicit CBRSettings(CBRSheet& sheet);
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    CCustomTreeCtrl& tree() const { return *m_tree; }
    void recount();

private:
    CBRSheet& m_sheet;
    CCustomTreeCtrl* m_tree;
    QLabel* m_runs;
    QLabel* m_estimate;
};

class CBRTests : public CPropertyPage {
public:
    explicit CBRTests(CBRSheet& sheet);
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    CCustomTreeCtrl& tree() const { return *m_tree; }
    void recount();

private:
    CBRSheet& m_sheet;
    CCustomTreeCtrl* m_tree;
    QLabel* m_count;
    QLabel* m_estimate;
};

class CBRSaving : public CPropertyPage {
public:
    explicit CBRSaving(CBRSheet& sheet);
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    // A folder the run can save into: an existing folder, or a missing one whose parent exists
    // (made at Finish).
    static bool isUsableSaveFolder(const std::string& folder);

private:
    void readControls();
    void showControls();

    CBRSheet& m_sheet;
    QLineEdit* m_folder;
    QLineEdit* m_fileName;
    QLineEdit* m_projectName;
    QButtonGroup* m_fileNaming;
    QButtonGroup* m_sequencing;
    QButtonGroup* m_projectNaming;
    QCheckBox* m_appendSettings;
};

class CBRFinish : public CPropertyPage {
public:
    explicit CBRFinish(CBRSheet& sheet);
    BOOL OnSetActive() override;
    BOOL OnWizardFinish() override;
    QString summary() const;

private:
    CBRSheet& m_sheet;
    QPlainTextEdit* m_summary;
};

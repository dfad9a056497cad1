#pragma once
// The window of one project: its settings and a chart of one result category at a time, its
// full description, its system information and its name and comments. A standalone project
// owns its window and dies with it; a database window reuses one for whichever project it shows.

#include "TFMDIChildForm.h"

class CProject;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class TChart;
class TFDatabase;

class TFProject : public TFMDIChildForm {
public:
    TFProject(QMdiArea& area, CProject* project);
    ~TFProject() override;

    CProject* project = nullptr;
    TFDatabase* databaseWindow = nullptr;

    void RefreshView() override;
    void UpdateTitle(const void* sender) override;
    void PrintView(int kind) override;
    void Release() override;

    void SpeedButton1Click();
    void SpeedButton2Click();
    // The preview chart of the chosen category.
    void RedrawPreview();

    QTabWidget* PageControl = nullptr;
    QComboBox* cbPreview = nullptr;
    TChart* chart = nullptr;
    QLabel* LNoneRun = nullptr;
    QTextEdit* MRequired = nullptr;
    QPlainTextEdit* MDetails = nullptr;
    QTabWidget* PCSystemInfo = nullptr;
    QLineEdit* EDescription = nullptr;
    QPlainTextEdit* MComments = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MCommentsExit();
    void FillSystemInfo();
    void ShowOverallNotice();
    QLabel* Value(const char* name) const;
};

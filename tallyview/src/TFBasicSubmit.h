#pragma once
// The submission dialog that Peerscope and Hardware Upgrade share: it writes the upload body
// (the project file image between multipart fields) into a private folder of its own, posts
// it to the results service and acts on the reply. One dialog at a time.

#include "vcl/RegIniFile.h"

#include <QDialog>
#include <QTemporaryDir>

class CProject;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class TAdvHTTP;

class TFBasicSubmit : public QDialog {
public:
    TFBasicSubmit(QWidget* owner, CProject* project);
    ~TFBasicSubmit() override;

    // Rejected at once when another dialog is open, there is no private folder or no project.
    int exec() override;
    void done(int result) override;

    void SetStatus(const QString& text);
    void SetBusy(bool busy);
    bool Busy() const { return m_busy; }
    bool Done() const { return m_done; }
    QString StatusText() const;
    // The folder of "submit.tmp" and "head.txt" (removed with the dialog).
    QString TemporaryFolder() const { return m_folder.path(); }
    TAdvHTTP& HTTP() { return *m_http; }

    void BSendClick();
    void BDetailsClick();
    void BproxyClick();
    void BHelpClick();
    void Label4Click();

    QLineEdit* EName = nullptr;
    QLineEdit* EEmail = nullptr;
    QCheckBox* CbJoin = nullptr;
    QPushButton* BSend = nullptr;

protected:
    // The explanation above the form, the results pages' link and the form's texts.
    void AddExplanation(const QStringList& lines);
    QVBoxLayout* TopLayout() const { return m_top; }

    QString QuerySource = "0";
    QString Country;

private:
    QString UploadAddress() const;
    QString ResultsPages() const;
    bool WriteBody(const QString& path);
    void HTTPSuccess();
    void HTTPFailure();
    void NoConnection(const QString& status);

    TRegIniFile m_settings;
    QTemporaryDir m_folder;
    bool m_released = false;
    bool m_busy = false;
    bool m_done = false;
    CProject* m_project;
    TAdvHTTP* m_http;
    QVBoxLayout* m_top = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_animate = nullptr;
};

// The open dialog, if any.
TFBasicSubmit* CurrentSubmission();

#pragma once
// The document template: it makes the one document of the program together with its child
// frame and form view inside the main frame's MDI area, and carries the framework's file
// commands around it (new, open, close, save, save as, the question whether changes may be
// dropped) and the recent-file list.
//
// The template text is the framework's "\nDoc\nDoc\nFilter name (*.ext)\n.ext\nType.Id\nType"
// (document name, file filter name and extension are used).

#include "afx/AfxTypes.h"
#include "afx_widgets/RecentFileList.h"

#include <functional>
#include <memory>
#include <string>

class CDocument;
class CFormView;
class CMDIFrameWnd;
class CWinApp;
class QMdiSubWindow;

class CDocTemplate {
public:
    struct Classes {
        std::function<std::unique_ptr<CDocument>()> newDocument;
        std::function<CFormView*(CDocument&)> newView;
        // The child frame around the view (it takes ownership of the view).
        std::function<QMdiSubWindow*(CFormView*)> newFrame;
    };

    CDocTemplate(CWinApp& app, const char* templateText, Classes classes, unsigned recentFiles);
    ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    void setMainFrame(CMDIFrameWnd* frame) { m_frame = frame; }
    // The open document; none when none is.
    CDocument* document() const { return m_document.get(); }
    CFormView* view() const { return m_view; }
    // Called whenever a document appears or goes.
    void setDocumentChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    // A new document in a new window; none when it could not be made.
    CDocument* openNew();
    // A document read from path in a new window, which replaces the open one only once the
    // new one has loaded; none on failure (reported by the document).
    CDocument* openFile(const char* path);
    void closeDocument();
    // The document window's caption after the document's title changed.
    void refreshTitle();

    // Whether the modified document may be dropped: asks to save it; FALSE when the user
    // cancels or the save failed.
    BOOL SaveModified(CDocument& document);
    // Saves under the document's path or, with saveAs or no path, under a name the user picks.
    BOOL DoSave(CDocument& document, bool saveAs);
    // A check box the save dialog shows below its file list, bound to *option (none: no box).
    void setSaveOption(std::string text, bool* option)
    {
        m_saveOptionText = std::move(text);
        m_saveOption = option;
    }
    // The folder the save dialog starts in for a document that has no file yet (none: the
    // current folder).
    void setSaveFolder(std::string folder) { m_saveFolder = std::move(folder); }
    // The File Open dialog; "" when cancelled.
    std::string promptOpenName();

    RecentFileList& recentFiles() { return m_recent; }
    std::string filter() const;
    std::string extension() const { return m_extension; }

private:
    CDocument* adopt(std::unique_ptr<CDocument> document);

    CWinApp& m_app;
    Classes m_classes;
    std::string m_filterName;
    std::string m_extension;
    CMDIFrameWnd* m_frame = nullptr;
    std::unique_ptr<CDocument> m_document;
    CFormView* m_view = nullptr;
    QMdiSubWindow* m_window = nullptr;
    RecentFileList m_recent;
    std::function<void()> m_changed;
    std::string m_saveOptionText;
    bool* m_saveOption = nullptr;
    std::string m_saveFolder;
};

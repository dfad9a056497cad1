#pragma once
// The framework's document: contents, path, title and modified flag, and the new/open/save
// sequence around the derived class's DeleteContents and Serialize.
//
// Saving goes through a FileArchive: the bytes are written beside the target and renamed over
// it only when everything was written, so a failed save leaves the previous file intact.

#include "afx/AfxTypes.h"
#include "afx/CArchive.h"

#include <functional>
#include <string>

class R_Exception;

// Framework prompt ids used as the default texts of save and load failures.
constexpr UINT AFX_IDP_FAILED_TO_OPEN_DOC = 0xF108;
constexpr UINT AFX_IDP_FAILED_TO_SAVE_DOC = 0xF109;

class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Empties the document; called before every new or opened document.
    virtual void DeleteContents() {}
    // DeleteContents, not modified, no path.
    virtual BOOL OnNewDocument();
    // DeleteContents then Serialize from the file. A failure (the file cannot be read, an
    // R_Exception of Serialize) is reported through ReportSaveLoadException, the contents are
    // emptied again and the result is FALSE.
    virtual BOOL OnOpenDocument(const char* path);
    // Serialize into the file; FALSE with the failure reported, the old file left as it was.
    virtual BOOL OnSaveDocument(const char* path);
    virtual void OnCloseDocument() { DeleteContents(); }
    virtual void Serialize(CArchive& archive) = 0;
    // e none: a failure outside the application's exceptions (the file could not be opened).
    virtual void ReportSaveLoadException(const char* path, R_Exception* e, BOOL saving, UINT defaultId);
    // Saves under path, or under the document's path when path is empty; replace makes the
    // name the document's path. FALSE when there is no name or the save failed.
    virtual BOOL DoSave(const char* path, BOOL replace = TRUE);
    // Asks whether a modified document may be dropped; the non-visual framework has no one to
    // ask and agrees.
    virtual BOOL SaveModified() { return TRUE; }

    void SetModifiedFlag(BOOL modified = TRUE) { m_modified = modified != FALSE; }
    BOOL IsModified() const { return m_modified ? TRUE : FALSE; }
    // Also makes the file name the title.
    void SetPathName(const char* path);
    const std::string& GetPathName() const { return m_path; }
    void SetTitle(const char* title) { m_title = title ? title : ""; }
    const std::string& GetTitle() const { return m_title; }
    // Reruns the views' update; the visual half installs it when it gives the document views.
    void UpdateAllViews()
    {
        if (m_viewUpdate)
            m_viewUpdate();
    }
    void setViewUpdate(std::function<void()> update) { m_viewUpdate = std::move(update); }

private:
    std::string m_path;
    std::string m_title;
    bool m_modified = false;
    std::function<void()> m_viewUpdate;
};

/*
 * Runs the new, open and save sequences around the derived class's DeleteContents and Serialize.
 * Failures arrive as thrown R_Exception pointers, are caught here and end as a report and FALSE,
 * and the modified flag is cleared only on success. DoSave picks the name and calls
 * OnSaveDocument, then updates path and title.
 */
#include "afx/CDocument.h"

#include "afx/MessageBox.h"
#include "yr_core/FileArchive.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_Exception.h"

#include <string>

CDocument::~CDocument() = default;

BOOL CDocument::OnNewDocument()
{
    // Emptied first, so a modified flag set by DeleteContents is cleared below. The title is left
    // as it was.
    DeleteContents();
    m_path.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path)
{
    R_Exception* failure = nullptr;
    bool opened = false;
    // The old contents go before the file is tried, so they are lost even when it cannot be
    // opened.
    DeleteContents();
    try {
        orOutOfMemory([&] {
            FileArchive file(path, FileArchive::Mode::Load);
            // Reached only if the constructor did not throw, which separates a failed open from a
            // failed read.
            opened = true;
            CArchive archive(file, CArchive::load, path);
            Serialize(archive);
        });
    } catch (R_Exception* e) {
        failure = e;
    }
    if (failure) {
        // The framework's own failure (the file would not open) is reported without the
        // runtime's text, the document's failures and running out of memory with theirs.
        const bool ownText = opened || dynamic_cast<R_MemoryException*>(failure);
        ReportSaveLoadException(path, ownText ? failure : nullptr, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        // Serialize may have stopped halfway; this removes what it had already read.
        DeleteContents();
        return FALSE;
    }
    // The path is not set here; that is left to the caller.
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* path)
{
    R_Exception* failure = nullptr;
    bool serialized = false;
    try {
        orOutOfMemory([&] {
            FileArchive file(path, FileArchive::Mode::Store);
            CArchive archive(file, CArchive::store, path);
            Serialize(archive);
            // Set before the commit, so a failing commit is not taken for a failure of Serialize.
            serialized = true;
            file.commit();
        });
    } catch (R_Exception* e) {
        failure = e;
    }
    if (failure) {
        // A file that could not be created or committed is the framework's failure; one of
        // Serialize carries the document's own message, running out of memory its own.
        const bool fromSerialize = !serialized && dynamic_cast<R_FileException*>(failure) == nullptr;
        const bool ownText = fromSerialize || dynamic_cast<R_MemoryException*>(failure);
        ReportSaveLoadException(path, ownText ? failure : nullptr, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(const char* path, R_Exception* e, BOOL saving, UINT)
{
    std::string text;
    if (e)
        text = e->getErrorMessage();
    else
        text = std::string(saving ? "Unable to save the document " : "Unable to open the document ") + path + ".";
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
}

BOOL CDocument::DoSave(const char* path, BOOL replace)
{
    const std::string name = path && *path ? std::string(path) : m_path;
    if (name.empty())
        return FALSE;
    if (!OnSaveDocument(name.c_str()))
        return FALSE;
    // Path and title change only after a successful save, so a failed one keeps the old name.
    if (replace)
        SetPathName(name.c_str());
    return TRUE;
}

void CDocument::SetPathName(const char* path)
{
    m_path = path ? path : "";
    const size_t cut = m_path.find_last_of("/\\");
    m_title = cut == std::string::npos ? m_path : m_path.substr(cut + 1);
}

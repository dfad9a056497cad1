/*
 * Keeps one document with its view and window and replaces the three together. openNew and
 * openFile prepare the new document first and hand it to adopt, which closes the old one, so a
 * failed load leaves the open document alone. The change callback runs after a close, after an
 * adoption and after a save, so replacing a document calls it twice.
 */
#include "afx_widgets/CDocTemplate.h"

#include "afx/CDocument.h"
#include "afx/CWinApp.h"
#include "afx/MessageBox.h"
#include "afx_widgets/CFormView.h"
#include "afx_widgets/CMDIFrameWnd.h"
#include "afx_widgets/FileDialog.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>

CDocTemplate::CDocTemplate(CWinApp& app, const char* templateText, Classes classes, unsigned recentFiles)
    : m_app(app), m_classes(std::move(classes)), m_recent(app, recentFiles)
{
    // The text starts with a newline, so part 0 is empty, the filter name is part 3 and the
    // extension part 4. value() gives an empty string where the text is too short.
    const QStringList parts = QString::fromUtf8(templateText ? templateText : "").split('\n');
    m_filterName = parts.value(3).toStdString();
    m_extension = parts.value(4).toStdString();
}

CDocTemplate::~CDocTemplate()
{
    // The window goes first: the view refers to the document.
    delete m_window;
}

std::string CDocTemplate::filter() const
{
    // "Text (*.abc)" and ".abc" give "Text (*.abc)|*.abc||".
    return m_filterName + "|*" + m_extension + "||";
}

CDocument* CDocTemplate::adopt(std::unique_ptr<CDocument> document)
{
    closeDocument();
    m_document = std::move(document);
    if (m_frame && m_classes.newView && m_classes.newFrame) {
        m_view = m_classes.newView(*m_document);
        m_document->setViewUpdate([this] {
            if (m_view)
                m_view->OnUpdate();
        });
        // Filled before the frame takes its size from the view.
        m_view->OnUpdate();
        m_window = m_classes.newFrame(m_view);
        m_frame->mdiArea()->addSubWindow(m_window);
        refreshTitle();
        m_window->show();
    }
    if (m_changed)
        m_changed();
    return m_document.get();
}

CDocument* CDocTemplate::openNew()
{
    std::unique_ptr<CDocument> document = m_classes.newDocument();
    if (!document || !document->OnNewDocument())
        return nullptr;
    return adopt(std::move(document));
}

CDocument* CDocTemplate::openFile(const char* path)
{
    std::unique_ptr<CDocument> document = m_classes.newDocument();
    if (!document)
        return nullptr;
    if (!document->OnOpenDocument(path))
        return nullptr;
    document->SetPathName(path);
    m_recent.add(path);
    m_recent.write();
    return adopt(std::move(document));
}

void CDocTemplate::closeDocument()
{
    if (!m_document)
        return;
    // Detached before the window is deleted, so that no update from the document reaches a view
    // that is going away.
    m_document->setViewUpdate(nullptr);
    if (m_window) {
        if (m_frame)
            m_frame->mdiArea()->removeSubWindow(m_window);
        // removeSubWindow only takes the window out of the area and leaves it alive, so it still
        // has to be deleted.
        delete m_window;
    }
    m_window = nullptr;
    m_view = nullptr;
    m_document->OnCloseDocument();
    m_document.reset();
    if (m_changed)
        m_changed();
}

BOOL CDocTemplate::SaveModified(CDocument& document)
{
    if (!document.IsModified())
        return TRUE;
    const std::string text = "Save changes to " + document.GetTitle() + "?";
    switch (AfxMessageBox(text.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // Yes allows the drop only if the save succeeds; a cancelled file dialog gives FALSE here
        // too.
        return DoSave(document, false);
    default:
        return TRUE;
    }
}

BOOL CDocTemplate::DoSave(CDocument& document, bool saveAs)
{
    std::string path = document.GetPathName();
    if (saveAs || path.empty()) {
        FilePromptRequest request;
        request.open = false;
        request.title = "Save As";
        request.filter = filter();
        request.defaultExtension = m_extension;
        // With folder "out", title "Doc1" and extension ".abc" the proposal is "out/Doc1.abc";
        // without a folder it is "Doc1.abc". A document that has a path proposes that path
        // instead.
        const std::string folder = m_saveFolder.empty() ? std::string() : m_saveFolder + "/";
        request.initialName = path.empty() ? folder + document.GetTitle() + m_extension : path;
        request.optionText = m_saveOptionText;
        request.option = m_saveOption;
        path = AfxPromptFileName(m_frame, request);
        if (path.empty())
            return FALSE;
    }
    if (!document.DoSave(path.c_str()))
        return FALSE;
    m_recent.add(document.GetPathName());
    m_recent.write();
    refreshTitle();
    if (m_changed)
        m_changed();
    return TRUE;
}

std::string CDocTemplate::promptOpenName()
{
    FilePromptRequest request;
    request.open = true;
    request.title = "Open";
    request.filter = filter();
    request.defaultExtension = m_extension;
    return AfxPromptFileName(m_frame, request);
}

void CDocTemplate::refreshTitle()
{
    if (m_window && m_document)
        m_window->setWindowTitle(QString::fromStdString(m_document->GetTitle()));
}

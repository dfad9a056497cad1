#pragma once
// A view of a document drawn with widgets. OnUpdate rebuilds what it shows from the document;
// the document's UpdateAllViews reaches it.

#include <QWidget>

class CDocument;

class CFormView : public QWidget {
public:
    explicit CFormView(CDocument& document, QWidget* parent = nullptr) : QWidget(parent), m_document(document) {}

    CDocument& GetDocument() const { return m_document; }
    virtual void OnUpdate() {}

private:
    CDocument& m_document;
};

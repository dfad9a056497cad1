/*
 * Builds the tabs or the wizard's stack when the dialog starts, from the pages added until then,
 * and changes pages in one place. Buttons, tab clicks, SetActivePage and the start page all lead
 * to moveTo, which asks the active page, switches and then tells the new one. m_switching marks
 * tab changes made by the code, so that the tab signal does not answer them with another move.
 */
#include "afx_widgets/CPropertySheet.h"

#include "afx/MessageBox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

CPropertyPage::CPropertyPage(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int startPage)
    : CDialog(parent), m_startPage(startPage)
{
    setWindowTitle(caption);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    page->m_sheet = this;
    // The Qt parent deletes the page along with the sheet. Hidden, the page does not appear on the
    // bare sheet before a tab widget or stack takes it.
    page->setParent(this);
    page->hide();
    m_pages.push_back(page);
}

BOOL CPropertySheet::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto addButton = [&](const char* text, int id) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString("button%1").arg(id));
        // Otherwise a button with the focus would take over the Enter key from the default button
        // set below.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    if (m_wizard) {
        m_stack = new QStackedWidget(this);
        for (CPropertyPage* page : m_pages)
            m_stack->addWidget(page);
        layout->addWidget(m_stack);
        m_back = addButton("< &Back", ID_WIZBACK);
        m_next = addButton("&Next >", ID_WIZNEXT);
        m_finish = addButton("Finish", ID_WIZFINISH);
        m_cancel = addButton("Cancel", IDCANCEL);
        m_next->setDefault(true);
        connect(m_back, &QPushButton::clicked, this, [this] { moveTo(m_active - 1); });
        connect(m_next, &QPushButton::clicked, this, [this] { moveTo(m_active + 1); });
        connect(m_finish, &QPushButton::clicked, this, [this] { finish(); });
    } else {
        m_tabs = new QTabWidget(this);
        for (CPropertyPage* page : m_pages) {
            m_tabs->addTab(page, page->title());
        }
        layout->addWidget(m_tabs);
        m_ok = addButton("OK", IDOK);
        m_cancel = addButton("Cancel", IDCANCEL);
        m_ok->setDefault(true);
        connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
        connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
            if (m_switching || index == m_active)
                return;
            // A page that refuses to be left takes its tab back.
            const int wanted = index;
            // The signal comes after the tab has changed. Going from tab 0 to 2, the tabs return
            // to 0 first and reach 2 only if page 0 agrees in moveTo.
            m_switching = true;
            m_tabs->setCurrentIndex(m_active);
            m_switching = false;
            moveTo(wanted);
        });
    }
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    layout->addLayout(buttons);
    // With three pages, a start page of 7 opens page 2 and one of -1 opens page 0.
    if (!m_pages.empty())
        moveTo(std::clamp(m_startPage, 0, GetPageCount() - 1));
    return TRUE;
}

bool CPropertySheet::moveTo(int index)
{
    // Back on the first page and Next on the last end here, before the page is asked.
    if (index < 0 || index >= GetPageCount())
        return false;
    if (CPropertyPage* leaving = activePage(); leaving && !leaving->OnKillActive())
        return false;
    // Set before OnSetActive runs, so the page already finds itself as the active one.
    m_active = index;
    CPropertyPage* page = GetPage(index);
    m_switching = true;
    if (m_stack) {
        m_stack->setCurrentWidget(page);
        // A wizard is captioned by its page ("... - Step 2 of 4"), as long as the page has a title.
        if (!page->title().isEmpty())
            setWindowTitle(page->title());
    }
    if (m_tabs)
        m_tabs->setCurrentIndex(index);
    m_switching = false;
    page->OnSetActive();
    return true;
}

void CPropertySheet::SetActivePage(int index)
{
    // Before the controls exist the index is only kept, for OnInitDialog to use.
    if (m_stack || m_tabs)
        moveTo(index);
    else
        m_startPage = index;
}

void CPropertySheet::SetWizardButtons(int flags)
{
    // The buttons exist only once OnInitDialog has run; flags given earlier are not kept.
    if (!m_wizard || !m_back)
        return;
    m_back->setEnabled(flags & PSWIZB_BACK);
    // Finish wins over Next: flags 0x7 hide Next and show Finish, while 0x3 show Next and enable
    // it with Back.
    const bool finish = flags & PSWIZB_FINISH;
    m_next->setVisible(!finish);
    m_next->setEnabled(flags & PSWIZB_NEXT);
    m_finish->setVisible(finish);
    m_finish->setEnabled(finish);
    (finish ? m_finish : m_next)->setDefault(true);
}

QPushButton* CPropertySheet::button(int id) const
{
    switch (id) {
    case ID_WIZBACK:
        return m_back;
    case ID_WIZNEXT:
        return m_next;
    case ID_WIZFINISH:
        return m_finish;
    case IDOK:
        return m_ok;
    case IDCANCEL:
        return m_cancel;
    default:
        return nullptr;
    }
}

void CPropertySheet::accept()
{
    // Accepting a wizard counts as Finish, so the result is ID_WIZFINISH and not IDOK.
    if (m_wizard) {
        finish();
        return;
    }
    if (CPropertyPage* page = activePage(); page && !page->OnKillActive())
        return;
    done(IDOK);
}

void CPropertySheet::finish()
{
    // OnKillActive is not called on this way out, so a last page's checks have to be in
    // OnWizardFinish.
    if (CPropertyPage* page = activePage(); page && !page->OnWizardFinish())
        return;
    done(ID_WIZFINISH);
}

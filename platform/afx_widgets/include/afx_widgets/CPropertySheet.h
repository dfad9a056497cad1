#pragma once
// Property sheets: pages behind tabs with OK and Cancel (no Apply), or in wizard mode one page at
// a time with Back, Next, Finish and Cancel. A page is told when it becomes active and asked
// when it is left; in a wizard a page that refuses to be left (either way) keeps the wizard on
// it, and the active page's title is the window's caption. Each page sets which wizard buttons
// it shows.

#include "afx_widgets/CDialog.h"

#include <QString>

#include <vector>

class QPushButton;
class QStackedWidget;
class QTabWidget;

class CPropertySheet;

class CPropertyPage : public QWidget {
public:
    explicit CPropertyPage(const QString& title, QWidget* parent = nullptr);

    // The page became the active one.
    virtual BOOL OnSetActive() { return TRUE; }
    // The page is being left (another tab, Back, Next, OK); FALSE keeps it.
    virtual BOOL OnKillActive() { return TRUE; }
    // Finish pressed on this page; FALSE keeps the wizard open.
    virtual BOOL OnWizardFinish() { return TRUE; }

    CPropertySheet* sheet() const { return m_sheet; }
    const QString& title() const { return m_title; }
    // The title on the page's tab.
    void setTitle(const QString& title) { m_title = title; }

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    QString m_title;
};

// The wizard buttons, as the framework numbers them.
constexpr int PSWIZB_BACK = 0x1;
constexpr int PSWIZB_NEXT = 0x2;
constexpr int PSWIZB_FINISH = 0x4;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

class CPropertySheet : public CDialog {
public:
    CPropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);

    // The sheet owns its pages from here on.
    void AddPage(CPropertyPage* page);
    // Before DoModal: one page at a time with the wizard's buttons; DoModal then answers
    // ID_WIZFINISH or IDCANCEL.
    void SetWizardMode() { m_wizard = true; }
    void SetActivePage(int index);
    int GetActiveIndex() const { return m_active; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const { return m_pages.at(static_cast<size_t>(index)); }
    CPropertyPage* activePage() const { return m_active >= 0 ? GetPage(m_active) : nullptr; }

    // Which of Back, Next and Finish are enabled (PSWIZB_ flags); Finish replaces Next.
    void SetWizardButtons(int flags);
    // Back, Next, Finish by their command ids, OK and Cancel by theirs; none in the other mode.
    QPushButton* button(int id) const;

    BOOL OnInitDialog() override;

protected:
    void accept() override;

private:
    // Leaves the active page for another; false when the page refused.
    bool moveTo(int index);
    void finish();

    std::vector<CPropertyPage*> m_pages;
    QTabWidget* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    int m_active = -1;
    int m_startPage;
    bool m_wizard = false;
    bool m_switching = false;
};

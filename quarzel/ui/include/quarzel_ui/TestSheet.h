#pragma once
// The test selection of a project: a sheet "Select Tests" holding a working copy of the
// selection, with a standard page of one box per test group ("Normal") and a custom page with a
// check tree of every test ("Custom"). Both show the count and the estimated running time. The
// tree of tests is also the batch wizard's.

#include "afx_widgets/CPropertySheet.h"

#include <cstdint>
#include <vector>

class CCustomTreeCtrl;
class CNonAutomaticCheckBox;
class CQuarzelDoc;
class QLabel;

// Builds the three test groups with their tests in the catalogue's tree order; a test id
// without element gets no item.
void buildTestTree(CCustomTreeCtrl& tree, const CQuarzelDoc& document);
// The estimate of these tests with the project's title and repeat settings, run `runs` times.
std::string estimatedTestTime(const CQuarzelDoc& document, const std::vector<uint32_t>& tests, unsigned runs = 1);

class TestSheet : public CPropertySheet {
public:
    static constexpr size_t kMaxSelected = 64;

    // Opens on the page the document showed last.
    TestSheet(CQuarzelDoc& document, std::vector<uint32_t> selection, QWidget* parent = nullptr);

    CQuarzelDoc& document() const { return m_document; }
    std::vector<uint32_t> selection;

    // "%u of %u" of the selection and the catalogue.
    QString countText() const;
    QString estimateText() const;

private:
    CQuarzelDoc& m_document;
};

class NPixel : public CPropertyPage {
public:
    explicit NPixel(TestSheet& sheet);
    BOOL OnSetActive() override;

    CNonAutomaticCheckBox* box(int id) const;
    void clickBox(int id);
    void refresh();

private:
    struct Group {
        int id;
        const char* pattern;  // the state's; the click's is shorter for the fill rate
        const char* clickPattern;
        CNonAutomaticCheckBox* box;
    };

    TestSheet& m_sheet;
    std::vector<Group> m_groups;
    QLabel* m_count;
    QLabel* m_estimate;
};

class AllTests : public CPropertyPage {
public:
    explicit AllTests(TestSheet& sheet);
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    CCustomTreeCtrl& tree() const { return *m_tree; }
    void recount();

private:
    TestSheet& m_sheet;
    CCustomTreeCtrl* m_tree;
    QLabel* m_count;
    QLabel* m_estimate;
};

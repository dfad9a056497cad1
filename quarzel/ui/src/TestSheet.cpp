/*
 * Lets the user choose which tests to run, on two pages that edit one shared list of test ids, the
 * sheet's selection. The Normal page works with groups of tests found by patterns in their codes;
 * the Custom page has a tree with one entry per test. Each page rebuilds its controls from the
 * selection when it becomes active, so changes made on the other page carry over. The active
 * page's number is kept in the document, and the next sheet opens there. No path adds beyond
 * kMaxSelected tests.
 */
#include "quarzel_ui/TestSheet.h"

#include "quarzel_ui/BatchChoices.h"
#include "quarzel_ui/CCustomTreeCtrl.h"
#include "quarzel_ui/DialogControls.h"

#include "afx_widgets/Controls.h"
#include "os/ShellOpen.h"
#include "quarzel/BaseElement.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kSelectTests = 61466;
constexpr unsigned kOf = 61468;

// One top-level entry of the tree: the string that names it and the ids of its tests in display
// order.
struct TreeGroup {
    unsigned nameId;
    std::vector<unsigned> tests;
};

// The custom page's order of the tests.
const TreeGroup kTreeGroups[] = {
    {61624, {1, 2, 3, 20, 21, 5, 6, 7, 8, 9}},
    {61625, {24, 25, 26, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    {61626, {22, 23}},
};

// Finds the pattern anywhere in the code, not just at the start. A null element, as for an id the
// document does not know, or a null code counts as no match, so callers can pass lookups straight
// in.
bool codeContains(const BaseElement* element, const char* pattern)
{
    const char* code = element ? element->getCode() : nullptr;
    return code && std::strstr(code, pattern);
}

}  // namespace

void buildTestTree(CCustomTreeCtrl& tree, const CQuarzelDoc& document)
{
    tree.clear();
    int image = 3;
    for (const TreeGroup& group : kTreeGroups) {
        // Groups carry -1, which is no test id, while a test carries its own id. The pictures run
        // on from 3, so the three groups get 3, 4 and 5.
        QTreeWidgetItem* root = tree.insertItem(CQuarzelApp::loadString(group.nameId), nullptr, -1, image++);
        for (unsigned id : group.tests)
            if (const BaseElement* element = document.findElementById(id))
                tree.insertItem(element->getName(), root, static_cast<int>(id), 1);
        root->setExpanded(true);
    }
    if (tree.topLevelItemCount())
        tree.scrollToItem(tree.topLevelItem(0), QAbstractItemView::PositionAtTop);
}

// Adds up the tests under the project's title screen and repeat settings, then multiplies by the
// runs: tests of 90 seconds in all and 2 runs make 180. Ids the document does not know add
// nothing.
std::string estimatedTestTime(const CQuarzelDoc& document, const std::vector<uint32_t>& tests, unsigned runs)
{
    const Struct_Template& settings = document.project->templateFile.settings;
    double seconds = 0.0;
    for (uint32_t id : tests)
        if (const BaseElement* element = document.findElementById(id))
            seconds += testSeconds(element->getEstimatedSeconds(), settings.titleScreensOff == 1, settings.repeatCount);
    return estimatedTimeText(seconds * runs);
}

// Opens on the page the document remembers. The pages must be added in this order, since NPixel
// stores 0 and AllTests stores 1 as their page numbers.
TestSheet::TestSheet(CQuarzelDoc& document, std::vector<uint32_t> chosen, QWidget* parent)
    : CPropertySheet(CQuarzelApp::loadString(kSelectTests), parent, static_cast<int>(document.testSelectionPage)),
      selection(std::move(chosen)), m_document(document)
{
    // A longer list keeps its first kMaxSelected tests.
    if (selection.size() > kMaxSelected)
        selection.resize(kMaxSelected);
    AddPage(new NPixel(*this));
    AddPage(new AllTests(*this));
}

QString TestSheet::countText() const
{
    return QString("%1 %2 %3").arg(selection.size()).arg(CQuarzelApp::loadString(kOf)).arg(m_document.elementList.count());
}

QString TestSheet::estimateText() const
{
    return QString::fromStdString(estimatedTestTime(m_document, selection));
}

// Builds the group boxes and buttons. Each box has two patterns: pattern decides the state shown,
// clickPattern which tests a click adds or removes. They differ for Fill Rate only.
NPixel::NPixel(TestSheet& sheet) : CPropertyPage("Normal"), m_sheet(sheet)
{
    auto* layout = new QVBoxLayout(this);
    const auto group = [&](const char* caption, std::initializer_list<Group> boxes, const char* about, int aboutId,
                           const char* page) {
        auto* box = new QGroupBox(caption, this);
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (Group entry : boxes) {
            static const std::map<int, const char*> captions = {
                {1067, "&Game 1 - Race"},        {1068, "Ga&me 2 - First Person"},  {1073, "&Synthetic CPU 3D Speed"},
                {1066, "&Fill Rate"},            {1072, "T&exture Rendering Speed"}, {1075, "&Bump Mapping"},
                {1071, "&Texture Filtering Speed"}, {1051, "&n Pixel Polygons"},    {1074, "&Image Quality"}};
            // strcmp() gives 0 for a match, so any one of these four patterns makes the box
            // two-state. The other boxes can also show a partly chosen group.
            const bool threeStates = std::strcmp(entry.pattern, "GS1") && std::strcmp(entry.pattern, "GS2") &&
                                     std::strcmp(entry.pattern, "GEOMETRY") && std::strcmp(entry.pattern, "FT");
            entry.box = new CNonAutomaticCheckBox(captions.at(entry.id), threeStates, this);
            entry.box->setObjectName(QString("check%1").arg(entry.id));
            grid->addWidget(entry.box, row++, 0);
            const int id = entry.id;
            connect(entry.box, &QCheckBox::clicked, this, [this, id] { clickBox(id); });
            // Stored after the box is made, because m_groups holds copies and refresh() uses the
            // pointer in them.
            m_groups.push_back(entry);
        }
        QPushButton* aboutButton = pushButton(about, aboutId, this);
        grid->addWidget(aboutButton, 0, 1, Qt::AlignTop | Qt::AlignRight);
        const std::string file = page;
        connect(aboutButton, &QPushButton::clicked, this, [file] {
            const std::string folder = quarzelApp() ? quarzelApp()->getExeFolder() : ".";
            shellOpenFile(folder + "/help/quarzel/" + file, folder + "/help", {".htm"});
        });
        layout->addWidget(box);
    };
    group("Overall Performance",
          {{1067, "GS1", "GS1", nullptr}, {1068, "GS2", "GS2", nullptr}, {1073, "GEOMETRY", "GEOMETRY", nullptr},
           {1066, "FR/", "FR", nullptr}, {1072, "TX/", "TX/", nullptr}},
          "A&bout Tests", 1077, "tests.htm");
    group("Theoretical Speed",
          {{1075, "BM", "BM", nullptr}, {1071, "FT", "FT", nullptr}, {1051, "P/", "P/", nullptr}}, "Ab&out Tests", 1078,
          "bumpmap.htm");
    group("Visual Tests", {{1074, "QT", "QT", nullptr}}, "Abo&ut Tests", 1079, "imagequality.htm");
    const SelectButtons buttons = addSelectButtons(layout, this);
    const TestTotals totals = addTestTotals(layout, this);
    m_count = totals.count;
    m_estimate = totals.estimate;
    connect(buttons.all, &QPushButton::clicked, this, [this] {
        m_sheet.selection.clear();
        // Goes through the document's list in order and stops adding at the limit, so the tests at
        // the end are the ones left out.
        for (BaseElement* element : m_sheet.document().elementList)
            if (m_sheet.selection.size() < TestSheet::kMaxSelected)
                m_sheet.selection.push_back(m_sheet.document().elementIdOf(element));
        refresh();
    });
    connect(buttons.clear, &QPushButton::clicked, this, [this] {
        m_sheet.selection.clear();
        refresh();
    });
}

CNonAutomaticCheckBox* NPixel::box(int id) const
{
    for (const Group& group : m_groups)
        if (group.id == id)
            return group.box;
    return nullptr;
}

// A ticked or partly ticked box removes all its tests, an unticked one adds them all. A partly
// chosen group thus takes two clicks to become complete. The change goes to the selection first,
// and refresh() then sets every box from it, as a test may belong to more than one pattern.
void NPixel::clickBox(int id)
{
    const auto found = std::find_if(m_groups.begin(), m_groups.end(), [id](const Group& g) { return g.id == id; });
    if (found == m_groups.end())
        return;
    CQuarzelDoc& document = m_sheet.document();
    std::vector<uint32_t>& selection = m_sheet.selection;
    if (found->box->checkState() != Qt::Unchecked) {
        std::erase_if(selection, [&](uint32_t test) {
            return codeContains(document.findElementById(test), found->clickPattern);
        });
    } else {
        for (BaseElement* element : document.elementList) {
            const uint32_t test = document.elementIdOf(element);
            // Skips tests already chosen; refresh() compares counts and needs each test in the
            // list once.
            if (codeContains(element, found->clickPattern) && selection.size() < TestSheet::kMaxSelected &&
                std::find(selection.begin(), selection.end(), test) == selection.end())
                selection.push_back(test);
        }
    }
    refresh();
}

void NPixel::refresh()
{
    const CQuarzelDoc& document = m_sheet.document();
    for (const Group& group : m_groups) {
        unsigned selected = 0, catalogue = 0;
        for (uint32_t test : m_sheet.selection)
            selected += codeContains(document.findElementById(test), group.pattern) ? 1 : 0;
        for (const BaseElement* element : document.elementList)
            catalogue += codeContains(element, group.pattern) ? 1 : 0;
        // A two-state box is ticked as soon as one of its tests is chosen. A three-state box
        // compares: 3 chosen of 8 is partial, 8 of 8 is ticked. None chosen is unticked, even
        // where the document has no such test.
        if (!group.box->isTristate())
            group.box->setCheckState(selected > 0 ? Qt::Checked : Qt::Unchecked);
        else
            group.box->setCheckState(selected == 0 ? Qt::Unchecked : selected == catalogue ? Qt::Checked : Qt::PartiallyChecked);
    }
    m_count->setText(m_sheet.countText());
    m_estimate->setText(m_sheet.estimateText());
}

// Refreshes because the other page may have changed the selection since this one was last shown.
BOOL NPixel::OnSetActive()
{
    m_sheet.document().testSelectionPage = 0;
    refresh();
    return TRUE;
}

AllTests::AllTests(TestSheet& sheet) : CPropertyPage("Custom"), m_sheet(sheet)
{
    auto* layout = new QVBoxLayout(this);
    m_tree = new CCustomTreeCtrl(CCustomTreeCtrl::Pictures::Tests, this);
    m_tree->setObjectName("tree1053");
    m_tree->setMinimumHeight(260);
    layout->addWidget(m_tree);
    const SelectButtons buttons = addSelectButtons(layout, this);
    const TestTotals totals = addTestTotals(layout, this);
    m_count = totals.count;
    m_estimate = totals.estimate;
    buildTestTree(*m_tree, sheet.document());
    // Set after the tree is built: recount() empties the selection, so a notice sent while the
    // tree is still being filled would lose the tests handed in.
    m_tree->setNotify([this] { recount(); });
    connect(buttons.all, &QPushButton::clicked, this, [this] {
        m_tree->setAll(true);
        recount();
    });
    connect(buttons.clear, &QPushButton::clicked, this, [this] {
        m_tree->setAll(false);
        recount();
    });
}

// Makes the selection anew from the ticks, so the tree is the master while this page is active and
// the list takes the order of checkedData(). Ticks past the limit stay in the tree but do not
// enter the selection, and the count shown is that of the selection.
void AllTests::recount()
{
    m_sheet.selection.clear();
    for (int test : m_tree->checkedData())
        if (m_sheet.selection.size() < TestSheet::kMaxSelected)
            m_sheet.selection.push_back(static_cast<uint32_t>(test));
    m_count->setText(m_sheet.countText());
    m_estimate->setText(m_sheet.estimateText());
}

BOOL AllTests::OnSetActive()
{
    m_sheet.document().testSelectionPage = 1;
    // Clears old ticks first; otherwise tests removed on the other page would stay ticked and
    // recount() would choose them again.
    m_tree->setAll(false);
    for (uint32_t test : m_sheet.selection)
        m_tree->setOne(static_cast<int>(test), true);
    recount();
    return TRUE;
}

// Brings the selection in line with the ticks before the page is left, so that the other page
// starts from the current choice.
BOOL AllTests::OnKillActive()
{
    recount();
    return TRUE;
}

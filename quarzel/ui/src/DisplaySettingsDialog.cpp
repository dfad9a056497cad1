/*
 * Lets the user pick accelerator, screen mode, buffers, Z depth and CPU optimization while keeping
 * the display choices within what the accelerator and its memory allow. The caller fills fit and
 * cpuChoice before the dialog opens and reads them back after acceptance. A pick goes to
 * selectionChanged, which stores it in fit; for display choices fitWithDriver then supplies the
 * driver's capabilities and memory, the settings are fitted to each other, and the lists and
 * memory texts are renewed. On acceptance the result is compared with the state at opening to
 * decide whether existing results must be cleared.
 */
#include "quarzel_ui/DisplaySettingsDialog.h"

#include "quarzel_ui/DialogControls.h"

#include "afx/MessageBox.h"
#include "projectfile/Struct_SystemInfo.h"
#include "quarzel/HardwareServices.h"
#include "quarzel/QuarzelApp.h"
#include "quarzel/QuarzelDoc.h"
#include "quarzel_hardware/MachineHardware.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <QDialogButtonBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Numbers of the texts loaded through CQuarzelApp::loadString.
constexpr unsigned kKilobytes = 61448;
constexpr unsigned kBit = 61588;
constexpr unsigned kNoPlatforms = 61455;
constexpr unsigned kDowngraded = 61617;
constexpr unsigned kClearResults = 61582;
constexpr unsigned kWarningCaption = 61583;

QString kilobytes(unsigned bytes)
{
    // Whole kilobytes only: the division drops the remainder, so 1536 bytes are shown as 1.
    return QString("%1 %2").arg(bytes / 1024).arg(CQuarzelApp::loadString(kKilobytes));
}

// The desktop as start-up recorded it.
Desktop recordedDesktop()
{
    const CQuarzelApp* app = quarzelApp();
    // Without an application or its system information the desktop is returned with default
    // values.
    if (!app || !app->systemInfo)
        return {};
    return {app->systemInfo->desktopWidth, app->systemInfo->desktopHeight, app->systemInfo->desktopBits};
}

// Deinitialises the driver however the fits end.
class InitialisedDriver {
public:
    // Starts nothing itself; it only remembers which driver to shut down at the end of the scope.
    explicit InitialisedDriver(P_Driver& driver) : m_driver(driver) {}
    ~InitialisedDriver()
    {
        // Only the driver that is currently initialised is shut down, so leaving the scope before
        // it came up does no harm to another one.
        if (P_Driver::m_initializedDriver == &m_driver)
            m_driver.deinit();
    }
    InitialisedDriver(const InitialisedDriver&) = delete;
    InitialisedDriver& operator=(const InitialisedDriver&) = delete;

private:
    P_Driver& m_driver;
};

}  // namespace

DisplaySettingsDialog::DisplaySettingsDialog(CQuarzelDoc& document, QWidget* parent)
    : CDialog(parent), m_document(document)
{
    setWindowTitle("Display and CPU Settings");
    // A starting value only; a caller may overwrite it before the dialog is shown, as the view
    // does.
    cpuChoice = chooseCpuOptimization(-1);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Adds one labelled list and connects it. The activated signal comes from a user's pick and
    // not from setCurrentIndex, so choosing an entry in code does not start a new fit.
    const auto addCombo = [&](int row, const char* caption, int id) {
        auto* label = new QLabel(caption, this);
        grid->addWidget(label, row, 0);
        auto* box = new QComboBox(this);
        box->setObjectName(QString("combo%1").arg(id));
        label->setBuddy(box);
        box->setMinimumWidth(260);
        grid->addWidget(box, row, 1);
        connect(box, &QComboBox::activated, this, [this, id] { selectionChanged(id); });
        return box;
    };
    m_platform = addCombo(0, "&Rendering Platform", 1009);
    m_mode = addCombo(1, "&Screen Resolution and Color Depth", 1010);
    m_zBuffer = addCombo(2, "&Z-Buffer Depth:", 1014);
    m_buffers = addCombo(3, "&Frame Buffer:", 1012);
    m_cpu = addCombo(4, "&CPU Optimization", 1016);
    layout->addLayout(grid);

    auto* memory = new QGroupBox("Memory", this);
    auto* memoryGrid = new QGridLayout(memory);
    const auto addText = [&](int row, const char* caption, int id) {
        memoryGrid->addWidget(new QLabel(caption, this), row, 0);
        auto* value = new QLabel(this);
        value->setObjectName(QString("static%1").arg(id));
        memoryGrid->addWidget(value, row, 1);
        return value;
    };
    m_totalMemory = addText(0, "Total Video Memory:", 1011);
    m_usedMemory = addText(1, "Video Memory Used:", 1013);
    m_textureMemoryText = addText(2, "Texture Memory Available:", 1015);
    m_textureFormat = addText(3, "Using texture format:", 1123);
    layout->addWidget(memory);
    layout->addWidget(new QLabel("Note:\nChanging the Display Settings will clear any unsaved Quarzel results.", this));

    layout->addWidget(okCancelButtons(this));
}

QComboBox* DisplaySettingsDialog::combo(int id) const
{
    switch (id) {
    case 1009:
        return m_platform;
    case 1010:
        return m_mode;
    case 1012:
        return m_buffers;
    case 1014:
        return m_zBuffer;
    case 1016:
        return m_cpu;
    default:
        return nullptr;
    }
}

// Finds the label by its object name; a number other than those of the four labels gives an empty
// string.
QString DisplaySettingsDialog::text(int id) const
{
    for (const QLabel* label : {m_totalMemory, m_usedMemory, m_textureMemoryText, m_textureFormat})
        if (label->objectName() == QString("static%1").arg(id))
            return label->text();
    return {};
}

BOOL DisplaySettingsDialog::OnInitDialog()
{
    // Taken before anything is fitted, so a value that the fitting itself alters, say a Z depth
    // going from 32 to 16, counts as a change in accept even if the user touched nothing.
    m_atOpening = fit;
    m_cpuAtOpening = cpuChoice;
    const CQuarzelApp* app = quarzelApp();
    // Each entry carries its driver: two accelerators of one name stay apart.
    const std::pair<P_Driver*, std::string> offered[] = {
        {offeredAccelerator(P_Driver::Direct3DOnboard), app ? app->onBoardName : std::string()},
        {offeredAccelerator(P_Driver::Direct3DExternal), app ? app->externalName : std::string()}};
    // Accelerators that are not on offer come as null and are left out, so the list holds at most
    // two entries.
    for (const auto& [driver, name] : offered)
        if (driver)
            m_platform->addItem(QString::fromStdString(name), QVariant::fromValue(static_cast<void*>(driver)));
    // With nothing to choose from, the dialog cancels itself and the caller's settings stay as
    // they were.
    if (m_platform->count() == 0) {
        AfxMessageBox(CQuarzelApp::loadString(kNoPlatforms), MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    // A driver that is not in the list gives -1; the first entry is selected then, and fit.driver
    // is set to match it.
    const int given = fit.driver ? m_platform->findData(QVariant::fromValue(static_cast<void*>(fit.driver))) : -1;
    m_platform->setCurrentIndex(given >= 0 ? given : 0);
    fit.driver = static_cast<P_Driver*>(m_platform->currentData().value<void*>());

    if (app && app->device) {
        for (R_CPUDriver* math = Sys->getFirstCPUDriver(); math; math = Sys->getNextCPUDriver(math)) {
            // The choice is the driver's number less one: numbers 3 to 5 give choices 2 to 4, and
            // others are passed over. The findData test keeps two drivers with the same number
            // from producing two entries.
            const int choice = math->getID() - 1;
            if (choice >= 2 && choice <= 4 && isCpuOptimizationAvailable(static_cast<unsigned>(choice)) &&
                m_cpu->findData(choice) < 0)
                m_cpu->addItem(CQuarzelApp::optimizationName(static_cast<unsigned>(choice)), choice);
        }
    }
    // The choice is the one shown: without a matching entry the first, without entries none.
    const int shown = m_cpu->findData(cpuChoice);
    m_cpu->setCurrentIndex(shown >= 0 ? shown : 0);
    cpuChoice = m_cpu->count() ? m_cpu->currentData().toInt() : 0;

    // Goes through the platform case once to fill the other display lists and the texts, so the
    // platform's selection must already be set.
    selectionChanged(1009);
    return TRUE;
}

// Calls fits with the capabilities and total video memory of the chosen driver, then refreshes the
// texts. Returns false without calling it when there is no driver or application; on an exception
// it reports the error and cancels the dialog.
bool DisplaySettingsDialog::fitWithDriver(const std::function<void(const P_DriverCaps&, unsigned)>& fits)
{
    CQuarzelApp* app = quarzelApp();
    if (!fit.driver || !app)
        return false;
    try {
        // Declared inside the try block, so the driver is shut down before an exception is
        // reported and before the texts are shown.
        InitialisedDriver initialised(*fit.driver);
        app->matchCPUDriver(fit.driver);
        const P_DriverCaps* caps = fit.driver->getCaps();
        if (!caps)
            R_raise("The accelerator has no capability record.");
        // Both amounts are kept in members because showTexts needs them after the driver has been
        // shut down.
        m_videoMemory = totalVideoMemory(*fit.driver, recordedDesktop());
        m_textureMemory = P_Driver::m_initializedDriver ? P_Driver::m_initializedDriver->DRV_getTotalTextureMemory() : 0;
        fits(*caps, m_videoMemory);
    } catch (R_Exception* e) {
        app->reportException(e);
        EndDialog(IDCANCEL);
        return false;
    }
    showTexts();
    return true;
}

// Replaces a list's entries and selection. m_filling makes selectionChanged return at once should
// a signal arrive meanwhile.
void DisplaySettingsDialog::fill(int id, const FitChoices& choices)
{
    QComboBox* box = combo(id);
    m_filling = true;
    box->clear();
    for (const std::string& text : choices.texts)
        box->addItem(QString::fromStdString(text));
    box->setCurrentIndex(choices.selected);
    m_filling = false;
}

// Stores the pick, then refits the settings that depend on it. The order of the fit calls matters,
// as each one works on the values the previous one left in fit.
void DisplaySettingsDialog::selectionChanged(int id)
{
    if (m_filling)
        return;
    FitChoices modes, buffers, zBuffers;
    switch (id) {
    case 1009: {
        fit.driver = static_cast<P_Driver*>(m_platform->currentData().value<void*>());
        // Kept for comparison, to notice when the new accelerator forces a lower mode.
        const DisplaySettingsFit before = fit;
        fitWithDriver([&](const P_DriverCaps& caps, unsigned memory) {
            fit.fitMode(caps, memory, &modes);
            // A drop in any one of the three is enough: from 1024 * 768 to 800 * 600 at the same
            // color depth brings up the message.
            if (fit.width < before.width || fit.height < before.height || fit.colorBits < before.colorBits)
                AfxMessageBox(CQuarzelApp::loadString(kDowngraded), MB_ICONINFORMATION);
            // The first round settles the values; the second, after the mode list is reset, builds
            // the lists from the settled values.
            fit.fitBuffers(memory);
            fit.fitZBuffer(caps, memory);
            modes = {};
            fit.fitMode(caps, memory, &modes);
            fit.fitBuffers(memory, &buffers);
            fit.fitZBuffer(caps, memory, &zBuffers);
            fill(1010, modes);
            fill(1012, buffers);
            fill(1014, zBuffers);
        });
        break;
    }
    case 1012: {
        const QString word = m_buffers->currentText();
        // The pick is recognised by its text, so the list must show the same loaded strings; a
        // text that matches none leaves the count unchanged.
        for (unsigned count = 1; count <= 3; ++count)
            if (word == CQuarzelApp::loadString(count == 1 ? 61461 : count == 2 ? 61456 : 61457))
                fit.frameBuffers = count;
        // The mode and Z depth follow the new buffer count; the buffer list itself is not
        // refilled.
        fitWithDriver([&](const P_DriverCaps& caps, unsigned memory) {
            fit.fitMode(caps, memory, &modes);
            fit.fitZBuffer(caps, memory, &zBuffers);
            fill(1010, modes);
            fill(1014, zBuffers);
        });
        break;
    }
    case 1014: {
        // Reads the number before the first hyphen, so an entry beginning "16-" gives 16; text
        // that is not a number there gives 0.
        fit.zBits = m_zBuffer->currentText().section('-', 0, 0).toUInt();
        fitWithDriver([&](const P_DriverCaps& caps, unsigned memory) {
            // The Z depth is fitted first, before mode and buffers, and its own list is renewed as
            // well.
            fit.fitZBuffer(caps, memory, &zBuffers);
            fit.fitMode(caps, memory, &modes);
            fit.fitBuffers(memory, &buffers);
            fill(1014, zBuffers);
            fill(1010, modes);
            fill(1012, buffers);
        });
        break;
    }
    case 1010: {
        unsigned width = 0, height = 0, bits = 0;
        // An entry such as "800 * 600, 16" yields width, height and color bits. The settings
        // change only if all three numbers are read, so an empty list leaves them alone.
        if (std::sscanf(m_mode->currentText().toStdString().c_str(), "%u * %u, %u", &width, &height, &bits) == 3) {
            fit.width = width;
            fit.height = height;
            fit.colorBits = bits;
        }
        fitWithDriver([&](const P_DriverCaps& caps, unsigned memory) {
            fit.fitBuffers(memory, &buffers);
            fit.fitZBuffer(caps, memory, &zBuffers);
            fill(1012, buffers);
            fill(1014, zBuffers);
        });
        break;
    }
    // The CPU choice does not enter the memory calculation, so no fitting is needed.
    case 1016:
        cpuChoice = m_cpu->currentData().toInt();
        break;
    default:
        break;
    }
}

// Shows the amounts stored by the last fitWithDriver call together with the memory the current fit
// uses.
void DisplaySettingsDialog::showTexts()
{
    m_totalMemory->setText(kilobytes(m_videoMemory));
    m_usedMemory->setText(kilobytes(fit.usedMemory()));
    m_textureMemoryText->setText(kilobytes(m_textureMemory));
    const Struct_3DAcc* record = acceleratorRecord(fit.driver);
    // Color depths above 16 bits use the 32-bit entry, the rest the 16-bit one.
    const uint32_t index = record ? (fit.colorBits > 16 ? record->texture32Index : record->texture16Index) : 0;
    // The index has to be below both the record's own count and the array size; otherwise the text
    // is cleared. A 16-bit format with 5, 6, 5 and 0 bits ends in "5650 RGBA".
    if (record && index < record->textureFormatCount && index < Struct_3DAcc::kMaxTextureFormats)
        m_textureFormat->setText(QString("%1-%2, %3%4%5%6 RGBA")
                                     .arg(record->textureFormatBits[index])
                                     .arg(CQuarzelApp::loadString(kBit))
                                     .arg(record->textureFormatRedBits[index])
                                     .arg(record->textureFormatGreenBits[index])
                                     .arg(record->textureFormatBlueBits[index])
                                     .arg(record->textureFormatAlphaBits[index]));
    else
        m_textureFormat->clear();
}

// Closes the dialog at once if nothing changed or there are no results to lose. Otherwise the user
// must agree to clear them, and declining keeps the dialog open with the choices intact.
void DisplaySettingsDialog::accept()
{
    CQuarzelApp* app = quarzelApp();
    // Compares value by value with the opening state, so changing a setting and putting it back
    // counts as no change.
    const bool changed = fit.driver != m_atOpening.driver || fit.zFormat != m_atOpening.zFormat ||
                         fit.width != m_atOpening.width || fit.height != m_atOpening.height ||
                         fit.colorBits != m_atOpening.colorBits || fit.frameBuffers != m_atOpening.frameBuffers ||
                         fit.zBits != m_atOpening.zBits || cpuChoice != m_cpuAtOpening;
    if (app && changed && !app->resultsEmpty()) {
        if (AfxShowMessageBox(this, CQuarzelApp::loadString(kClearResults), CQuarzelApp::loadString(kWarningCaption),
                              MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        app->clearResults();
    }
    CDialog::accept();
}

/*
 * Turns a system information record into the texts of a property sheet. Free functions make the
 * texts, as pairs of control id and string or as plain lists of lines, and touch no widget.
 * SystemInfoPage builds the labels and lists of one kind of page and registers them under the same
 * ids; OnSetActive() then calls the functions for its kind and puts each text where its id points.
 * An id used on one side must therefore exist on the other. SystemInfoSheet decides which pages
 * there are.
 */
#include "quarzel_ui/SystemInfoPages.h"

#include "afx_widgets/Controls.h"
#include "projectfile/Struct_SystemInfo.h"
#include "quarzel/QuarzelApp.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

constexpr unsigned kNotDetected = 61446;
constexpr unsigned kBitColor = 61458;
constexpr unsigned kUnknown = 61568;
constexpr unsigned kCertified = 61574;
constexpr unsigned kNotCertified = 61575;
constexpr unsigned kTexturesInSinglePass = 61587;
constexpr unsigned kBit = 61588;
constexpr unsigned kSystemInfoTitle = 61505;

std::string text(unsigned id)
{
    return CQuarzelApp::loadString(id);
}

// Cuts the result to 255 characters, as snprintf() keeps one byte of the buffer for the
// terminating zero. The arguments pass through unchecked, so they must match the pattern; strings
// have to come as c_str().
template <class... Args>
std::string format(const char* pattern, Args... args)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

// The amount in its unit, rounded up.
template <class Value>
unsigned roundedUp(const Value& value)
{
    // Any part of a unit counts as a whole one: 63.2 becomes 64, while an exact 64 stays.
    return static_cast<unsigned>(std::ceil(shownAmount(value)));
}

// A size in kilobytes; "Unknown" for 0, which the gathering leaves where nothing told it.
template <class Value>
std::string kilobytesOrUnknown(const Value& size)
{
    // The test is on the stored value before rounding, so a size below one unit still shows, as
    // 1KB.
    return size.value == 0 ? text(kUnknown) : format("%uKB", roundedUp(size));
}

// Pairs one capability bit with the string that names it. The order of the table's rows, not the
// value of the bits, sets the order on the page: 0x8000 is listed before 0x8.
struct Feature {
    uint32_t bit;
    unsigned textId;
};

// After the z-buffers and the textures per pass, in this order.
constexpr Feature kListedFeatures[] = {
    {0x8000, 61526},  {0x4000, 61527},  {0x8, 61534},      {0x10, 61535},     {0x20, 61515},
    {0x40, 61516},    {0x80, 61517},    {0x100, 61518},    {0x200, 61519},    {0x400, 61520},
    {0x800, 61528},   {0x1000, 61529},  {0x2000, 61530},   {0x10000, 61521},  {0x20000, 61522},
    {0x40000, 61523}, {0x80000, 61524}, {0x100000, 61525}, {0x200000, 61636},
};

}  // namespace

PageTexts systemPageTexts(const Struct_SystemInfo& info, const PhysicalMemory& memory)
{
    // Each half packs two 16-bit parts. High 0x00040009 and low 0x00000388 give "4.09.00.0904".
    const uint32_t high = info.directDrawVersionHigh, low = info.directDrawVersionLow;
    // The machine's amounts in full where they are known, else the record's.
    // V_MByte's unit beyond 32 bits.
    TypedValue<uint64_t, 8> total, available;
    // Zero means not known. Total and free memory fall back separately, so one may come from the
    // machine and the other from the record.
    total.value = memory.total ? memory.total : info.totalMemory.value;
    available.value = memory.available ? memory.available : info.freeMemory.value;
    return {{1083, info.windowsVersion},
            {1084, format("%u.%02u.%02u.%04u", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)},
            {1085, info.biosVersion},
            {1011, info.biosDate},
            {1089, format("%uMB", roundedUp(total))},
            {1012, format("%uMB", roundedUp(available))}};
}

PageTexts processorPageTexts(const Struct_SystemInfo& info)
{
    std::string caps;
    // The order of this list is the order shown, newest first. Features 11 is 8 + 2 + 1 and gives
    // "SSE, MMX2, MMX"; the comma goes before every name but the first. Bits outside the list are
    // ignored.
    for (const auto& [bit, name] : {std::pair{8u, "SSE"}, {4u, "3DNow!"}, {2u, "MMX2"}, {1u, "MMX"}})
        if (info.processorFeatures & bit)
            caps += (caps.empty() ? "" : ", ") + std::string(name);
    // With none of the four bits set, the line says that nothing was detected instead of staying
    // blank.
    return {{1088, info.processorModel},
            {1084, format("%uMHz", roundedUp(info.processorClock))},
            {1085, caps.empty() ? text(kNotDetected) : caps},
            {1086, kilobytesOrUnknown(info.l1Cache)},
            {1087, kilobytesOrUnknown(info.l2Cache)}};
}

PageTexts desktopPageTexts(const Struct_SystemInfo& info)
{
    return {{1096, info.displayAdapterName},
            {1090, info.displayDriverDate},
            {1094, info.monitorName},
            {1095, info.monitorDriverDate},
            {1091, format("%u", info.desktopWidth)},
            {1092, format("%u", info.desktopHeight)},
            {1093, format("%u %s", info.desktopBits, text(kBitColor).c_str())}};
}

// The two flags count as set at exactly 1: any other certified value shows the uncertified text,
// and any other agpBus value shows "PCI".
PageTexts acceleratorPageTexts(const Struct_3DAcc& accelerator)
{
    return {{1098, accelerator.driverName},
            {1099, format("%s (%s)", accelerator.driverVersion.c_str(),
                          text(accelerator.certified == 1 ? kCertified : kNotCertified).c_str())},
            {1101, kilobytesOrUnknown(accelerator.videoMemory)},
            {1100, kilobytesOrUnknown(accelerator.textureMemory)},
            {1103, accelerator.agpBus == 1 ? "AGP" : "PCI"}};
}

// Builds the lines in a fixed order: three leading capabilities, the z-buffers, the textures per
// pass, then kListedFeatures. The leading bits 0x1, 0x2 and 0x4 are missing from that table
// because they have to come before the z-buffers.
std::vector<std::string> acceleratorFeatures(const Struct_3DAcc& accelerator)
{
    std::vector<std::string> lines;
    const uint32_t flags = accelerator.capabilities;
    for (const auto& [bit, id] : {std::pair{0x1u, 61509u}, {0x2u, 61510u}, {0x4u, 61511u}})
        if (flags & bit)
            lines.push_back(text(id));
    // The count comes from the record, while the arrays hold kMaxZFormats entries; the smaller of
    // the two keeps the loop inside them.
    const uint32_t zFormats = std::min(accelerator.zFormatCount, Struct_3DAcc::kMaxZFormats);
    for (uint32_t i = 0; i < zFormats; ++i) {
        const uint32_t z = accelerator.zFormatBits[i], stencil = accelerator.zFormatStencilBits[i];
        // Depth 24 with stencil 8 gives "24-Bit Z-Buffer, 8-Bit Stencil Buffer"; with stencil 0
        // the second half is left out.
        lines.push_back(stencil ? format("%u-Bit Z-Buffer, %u-Bit Stencil Buffer", z, stencil) : format("%u-Bit Z-Buffer", z));
    }
    // A single stage, or none recorded, adds no line.
    if (accelerator.textureStages > 1)
        lines.push_back(format("%u %s", accelerator.textureStages, text(kTexturesInSinglePass).c_str()));
    for (const Feature& feature : kListedFeatures)
        if (flags & feature.bit)
            lines.push_back(text(feature.textId));
    return lines;
}

// One line per mode in the record's order, with the count limited to the arrays' size. A mode of
// 1024, 768 and 16 starts "1024 * 768, 16", followed by the colour text.
std::vector<std::string> acceleratorModes(const Struct_3DAcc& accelerator)
{
    std::vector<std::string> lines;
    const uint32_t modes = std::min(accelerator.modeCount, Struct_3DAcc::kMaxModes);
    for (uint32_t i = 0; i < modes; ++i)
        lines.push_back(format("%u * %u, %u %s", accelerator.modeWidths[i], accelerator.modeHeights[i],
                               accelerator.modeBits[i], text(kBitColor).c_str()));
    return lines;
}

// Describes one texture format by its index; an index past the arrays gives an empty string
// instead of reading beyond them.
std::string textureFormatText(const Struct_3DAcc& a, unsigned i)
{
    if (i >= Struct_3DAcc::kMaxTextureFormats)
        return {};
    const std::string bit = text(kBit);
    // Alpha bits decide the form. The channel widths are written without separators: 5, 6, 5 and 0
    // give "565 RGB", while 4, 4, 4 and 4 give "4444 RGBA".
    if (a.textureFormatAlphaBits[i])
        return format("%u-%s, %u%u%u%u RGBA", a.textureFormatBits[i], bit.c_str(), a.textureFormatRedBits[i],
                      a.textureFormatGreenBits[i], a.textureFormatBlueBits[i], a.textureFormatAlphaBits[i]);
    return format("%u-%s, %u%u%u RGB", a.textureFormatBits[i], bit.c_str(), a.textureFormatRedBits[i],
                  a.textureFormatGreenBits[i], a.textureFormatBlueBits[i]);
}

std::vector<std::string> acceleratorTextureFormats(const Struct_3DAcc& accelerator)
{
    std::vector<std::string> lines;
    const uint32_t formats = std::min(accelerator.textureFormatCount, Struct_3DAcc::kMaxTextureFormats);
    for (uint32_t i = 0; i < formats; ++i)
        lines.push_back(textureFormatText(accelerator, i));
    return lines;
}

// Builds the controls for one kind of page but leaves the values blank until OnSetActive(). The
// accelerator may be null; it is used by the Accelerator kind only and must stay alive as long as
// the page.
SystemInfoPage::SystemInfoPage(Kind kind, const Struct_SystemInfo& info, const Struct_3DAcc* accelerator,
                               PhysicalMemory memory)
    : CPropertyPage(""), m_kind(kind), m_info(info), m_accelerator(accelerator), m_memory(memory)
{
    auto* layout = new QVBoxLayout(this);
    // Makes a titled box with its picture in column 0 over three rows. Columns 1 and 2 are left
    // for the caption and value that addLine() puts there, and column 2 takes the spare width.
    const auto group = [&](const char* caption, const char* icon) {
        auto* box = new QGroupBox(caption, this);
        auto* grid = new QGridLayout(box);
        auto* picture = new QLabel(box);
        picture->setPixmap(QPixmap(icon));
        grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
        grid->setColumnStretch(2, 1);
        layout->addWidget(box);
        return grid;
    };
    // The ids given here have to cover those returned by the page text function of the same kind,
    // as OnSetActive() looks them up.
    switch (kind) {
    case Kind::System: {
        setTitle("System");
        QGridLayout* versions = group("Software Versions", ":/quarzel/group_run.png");
        addLine(versions, 0, "Windows Version:", 1083);
        addLine(versions, 1, "DirectX Version:", 1084);
        addLine(versions, 2, "Bios Version:", 1085);
        addLine(versions, 3, "Bios Date:", 1011);
        QGridLayout* memory = group("Memory", ":/quarzel/group_options.png");
        addLine(memory, 0, "Total physical memory:", 1089);
        addLine(memory, 1, "Free physical memory:", 1012);
        break;
    }
    case Kind::Processor: {
        setTitle("Processor");
        QGridLayout* cpu = group("CPU Information", ":/quarzel/group_tests.png");
        addLine(cpu, 0, "Processor Type:", 1088);
        addLine(cpu, 1, "Processor Speed:", 1084);
        addLine(cpu, 2, "Processor Caps:", 1085);
        QGridLayout* cache = group("Cache Memory", ":/quarzel/group_options.png");
        addLine(cache, 0, "L1 Cache Size:", 1086);
        addLine(cache, 1, "L2 Cache Size:", 1087);
        break;
    }
    case Kind::Desktop: {
        setTitle("Desktop");
        QGridLayout* adapter = group("2D Display Adapter", ":/quarzel/group_display.png");
        addLine(adapter, 0, "Name:", 1096);
        addLine(adapter, 1, "Driver Date:", 1090);
        QGridLayout* monitor = group("Monitor", ":/quarzel/group_display.png");
        addLine(monitor, 0, "Name:", 1094);
        addLine(monitor, 1, "Driver Date:", 1095);
        QGridLayout* size = group("Desktop Size and Color Depth", ":/quarzel/group_description.png");
        addLine(size, 0, "Width:", 1091);
        addLine(size, 1, "Height:", 1092);
        addLine(size, 2, "Color Depth:", 1093);
        break;
    }
    case Kind::Accelerator: {
        // Without an accelerator the page gets a general title, and OnSetActive() leaves its
        // values and lists empty.
        setTitle(QString::fromStdString(accelerator ? accelerator->acceleratorName : "3D-Accelerator"));
        QGridLayout* information = group("Information", ":/quarzel/group_display.png");
        addLine(information, 0, "Driver Name:", 1098);
        addLine(information, 1, "Driver Version:", 1099);
        addLine(information, 2, "Total Video Memory On Card:", 1101);
        addLine(information, 3, "Total Texture Memory:", 1100);
        addLine(information, 4, "Bus:", 1103);
        auto* lists = new QGridLayout;
        const struct {
            const char* caption;
            int id;
            bool sorted;
        } listed[] = {{"Supported features:", 1104, false},
                      {"Supported 3D display modes:", 1080, false},
                      {"Supported texture formats:", 1081, true}};
        int column = 0;
        for (const auto& entry : listed) {
            lists->addWidget(new QLabel(entry.caption, this), 0, column);
            auto* box = new CDisplayListBox(entry.sorted, this);
            box->setObjectName(QString("list%1").arg(entry.id));
            box->setMinimumHeight(160);
            // Registered by id so that OnSetActive() can fill the box; the three ids must match
            // the ones it uses there.
            m_lists[entry.id] = box;
            lists->addWidget(box, 1, column++);
        }
        layout->addLayout(lists);
        break;
    }
    }
    layout->addStretch();
}

// Adds a caption and an empty value label, and registers the label under its id. An id may be used
// once per page, since a second line would take over the map entry. Different pages may share one:
// 1084 is the DirectX version on one page and the processor speed on another.
QLabel* SystemInfoPage::addLine(QGridLayout* layout, int row, const char* caption, int id)
{
    layout->addWidget(new QLabel(caption, this), row, 1);
    auto* value = new QLabel(this);
    value->setObjectName(QString("static%1").arg(id));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(value, row, 2);
    m_texts[id] = value;
    return value;
}

// Makes all texts anew each time the page is shown, so returning to a page repeats the work but
// never shows older texts than the record holds.
BOOL SystemInfoPage::OnSetActive()
{
    PageTexts texts;
    switch (m_kind) {
    case Kind::System:
        texts = systemPageTexts(m_info, m_memory);
        break;
    case Kind::Processor:
        texts = processorPageTexts(m_info);
        break;
    case Kind::Desktop:
        texts = desktopPageTexts(m_info);
        break;
    case Kind::Accelerator:
        if (m_accelerator) {
            texts = acceleratorPageTexts(*m_accelerator);
            const std::pair<int, std::vector<std::string>> lists[] = {{1104, acceleratorFeatures(*m_accelerator)},
                                                                       {1080, acceleratorModes(*m_accelerator)},
                                                                       {1081, acceleratorTextureFormats(*m_accelerator)}};
            for (const auto& [id, lines] : lists) {
                // Emptied first, or each return to the page would add the same lines again.
                m_lists[id]->clear();
                for (const std::string& line : lines)
                    m_lists[id]->addLine(QString::fromStdString(line));
            }
        }
        break;
    }
    // at() throws for an id without a label, so a text that has no line on this page is not
    // silently lost.
    for (const auto& [id, value] : texts)
        m_texts.at(id)->setText(QString::fromStdString(value));
    return TRUE;
}

// Gives an empty string for an id this page does not have. Within the class this name hides the
// free text(), which loads strings.
QString SystemInfoPage::text(int id) const
{
    const auto found = m_texts.find(id);
    return found == m_texts.end() ? QString() : found->second->text();
}

// Null for an unknown id, which includes every id on pages other than the accelerator's, as they
// have no lists.
CDisplayListBox* SystemInfoPage::list(int id) const
{
    const auto found = m_lists.find(id);
    return found == m_lists.end() ? nullptr : found->second;
}

// Adds three fixed pages and then one for each accelerator present, so there are three to five.
// The accelerator pages point into info, which must therefore outlive the sheet.
SystemInfoSheet::SystemInfoSheet(const Struct_SystemInfo& info, QWidget* parent, PhysicalMemory memory)
    : CPropertySheet(CQuarzelApp::loadString(kSystemInfoTitle), parent)
{
    AddPage(new SystemInfoPage(SystemInfoPage::Kind::System, info, nullptr, memory));
    AddPage(new SystemInfoPage(SystemInfoPage::Kind::Processor, info));
    AddPage(new SystemInfoPage(SystemInfoPage::Kind::Desktop, info));
    // Only a value of exactly 1 counts as present. The on-board accelerator comes first when both
    // are there.
    for (const Struct_3DAcc* accelerator : {&info.onBoardAccelerator, &info.externalAcceleratorInfo})
        if (accelerator->present == 1)
            AddPage(new SystemInfoPage(SystemInfoPage::Kind::Accelerator, info, accelerator));
}

void showSystemInfo(QWidget* parent, const PhysicalMemory& memory)
{
    const CQuarzelApp* app = quarzelApp();
    // Without an application or gathered information there is nothing to show, and the call
    // returns without a message.
    if (!app || !app->systemInfo)
        return;
    SystemInfoSheet sheet(*app->systemInfo, parent, memory);
    sheet.DoModal();
}

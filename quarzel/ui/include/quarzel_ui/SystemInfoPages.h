#pragma once
// The "System Info" sheet: the machine's snapshot of start-up on the pages System, Processor,
// Desktop and one page per present accelerator, titled with its adapter. The pages only show;
// their texts are rebuilt from the record each time a page becomes active.

#include "afx_widgets/CPropertySheet.h"
#include "quarzel_hardware/MachineHardware.h"

#include <map>
#include <string>
#include <vector>

class QLabel;
class CDisplayListBox;
class Struct_3DAcc;
class Struct_SystemInfo;

// The texts of the pages by control id.
using PageTexts = std::map<int, std::string>;

// memory: the machine's amounts in full, shown instead of the record's 32-bit ones (0: the record's).
PageTexts systemPageTexts(const Struct_SystemInfo& info, const PhysicalMemory& memory = {});
PageTexts processorPageTexts(const Struct_SystemInfo& info);
PageTexts desktopPageTexts(const Struct_SystemInfo& info);
PageTexts acceleratorPageTexts(const Struct_3DAcc& accelerator);
// The lines of the accelerator's lists: features (1104), display modes (1080) and texture
// formats (1081, in record order; the list box sorts them).
std::vector<std::string> acceleratorFeatures(const Struct_3DAcc& accelerator);
std::vector<std::string> acceleratorModes(const Struct_3DAcc& accelerator);
std::vector<std::string> acceleratorTextureFormats(const Struct_3DAcc& accelerator);
// "32-bit, 8888 RGBA" or "16-bit, 565 RGB" of the format at that index.
std::string textureFormatText(const Struct_3DAcc& accelerator, unsigned index);

// One page: group boxes of labelled texts, and for an accelerator its three lists.
class SystemInfoPage : public CPropertyPage {
public:
    enum class Kind { System, Processor, Desktop, Accelerator };

    // accelerator: the record an accelerator page shows (none for the others); memory: the
    // amounts in full the System page shows (see systemPageTexts).
    SystemInfoPage(Kind kind, const Struct_SystemInfo& info, const Struct_3DAcc* accelerator = nullptr,
                   PhysicalMemory memory = {});

    BOOL OnSetActive() override;
    QString text(int id) const;
    CDisplayListBox* list(int id) const;

private:
    QLabel* addLine(class QGridLayout* layout, int row, const char* caption, int id);

    Kind m_kind;
    const Struct_SystemInfo& m_info;
    const Struct_3DAcc* m_accelerator;
    PhysicalMemory m_memory;
    std::map<int, QLabel*> m_texts;
    std::map<int, CDisplayListBox*> m_lists;
};

// The sheet of the record: the three pages, then the on-board and the external accelerator's
// pages for those present.
class SystemInfoSheet : public CPropertySheet {
public:
    SystemInfoSheet(const Struct_SystemInfo& info, QWidget* parent = nullptr, PhysicalMemory memory = {});
};

// The application's sheet of its record, with the memory in full, shown modally; nothing
// without a record.
void showSystemInfo(QWidget* parent, const PhysicalMemory& memory = {});

#pragma once
// The machine a project ran on, with its two accelerators as complete records of their own.

#include "projectfile/Struct_3DAcc.h"

#include <array>
#include <string>

class Struct_SystemInfo final : public RecordFrame {
public:
    static constexpr uint32_t kCurrentVersion = 5;

    std::string biosVersion;
    std::string biosDate;
    std::string windowsVersion;
    std::string processorModel;
    V_MHZ processorClock;
    uint32_t processorFeatures = 0;  // 0x1 MMX, 0x2 MMX2, 0x4 3DNow!, 0x8 SSE
    V_KByte l1Cache;                 // amounts in bytes
    V_KByte l2Cache;
    V_MByte totalMemory;             // amounts in bytes
    V_MByte freeMemory;
    std::string displayAdapterName;
    std::string displayDriverDate;
    std::string monitorName;
    std::string monitorDriverDate;
    std::string cdromName;
    std::string audioName;
    std::string audioDriverDate;
    Struct_3DAcc onBoardAccelerator;
    Struct_3DAcc externalAcceleratorInfo;
    uint32_t directDrawVersionHigh = 0;
    uint32_t directDrawVersionLow = 0;
    uint32_t desktopWidth = 0;
    uint32_t desktopHeight = 0;
    uint32_t desktopBits = 0;
    std::array<uint32_t, 2> reservedSystemWords{};

    Struct_SystemInfo() : RecordFrame(kCurrentVersion) {}
    // Clears this record's own fields; the two accelerator records keep theirs.
    void reset();
    void copyFrom(const Struct_SystemInfo& other) { copyRecord(*this, other); }

    bool operator==(const Struct_SystemInfo&) const = default;

private:
    uint32_t currentVersion() const override { return kCurrentVersion; }
    void readFields(ReadCursor& cursor) override;
    void writeFields(WriteCursor& cursor) override;
    template <class Fields>
    void fields(Fields& io);
};

#pragma once
// The settings and the test selection of a project; the only record of a template file.

#include "projectfile/RecordFrame.h"

#include <array>

class Struct_Template final : public RecordFrame {
public:
    static constexpr uint32_t kCurrentVersion = 15;
    static constexpr uint32_t kMaxSelectedTests = 64;

    uint32_t platform = 0;      // 0 on-board accelerator, 1 external
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t colorBits = 0;
    uint32_t frameBuffers = 0;  // 1 single, 2 double, 3 triple buffering
    uint32_t zBits = 0;
    uint32_t refreshRate = 0;   // Hz measured by the last run; 0 not measured
    uint32_t textureBits = 0;   // texture format of the last run; 0 none recorded
    uint32_t textureRedBits = 0;
    uint32_t textureGreenBits = 0;
    uint32_t textureBlueBits = 0;
    uint32_t textureAlphaBits = 0;
    uint32_t benchmarkLooping = 0;
    uint32_t titleScreensOff = 0;
    uint32_t repeatCount = 0;
    uint32_t demoLooping = 0;
    uint32_t demoSoundOff = 0;
    // Catalogue ids in selection order; the file holds exactly selectedCount of them.
    uint32_t selectedCount = 0;
    std::array<uint32_t, kMaxSelectedTests> selectedTests{};
    uint32_t cpuOptimization = 0;  // from version 15; 0 none chosen

    Struct_Template() : RecordFrame(kCurrentVersion) {}
    void reset() { resetRecord(*this); }
    void copyFrom(const Struct_Template& other) { copyRecord(*this, other); }

    bool operator==(const Struct_Template&) const = default;

private:
    uint32_t currentVersion() const override { return kCurrentVersion; }
    void readFields(ReadCursor& cursor) override;
    void writeFields(WriteCursor& cursor) override;
    template <class Fields>
    void fields(Fields& io);
};

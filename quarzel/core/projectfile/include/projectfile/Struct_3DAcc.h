#pragma once
// One 3D accelerator of the machine: names, memory, capabilities and its tables of display
// modes, z-buffer formats and texture formats.

#include "projectfile/RecordFrame.h"
#include "projectfile/ValueUnits.h"

#include <array>
#include <string>

class Struct_3DAcc final : public RecordFrame {
public:
    static constexpr uint32_t kCurrentVersion = 9;
    static constexpr uint32_t kMaxModes = 64;
    static constexpr uint32_t kMaxZFormats = 16;
    static constexpr uint32_t kMaxTextureFormats = 16;

    // Bits of `capabilities`; `missingCapabilities` uses the same bits.
    enum Capability : uint32_t {
        Rendering16Bit = 0x1,
        Rendering24Bit = 0x2,
        Rendering32Bit = 0x4,
        PointSampling = 0x8,
        PointSamplingMipMapping = 0x10,
        BilinearFiltering = 0x20,
        BilinearFilteringMipMapping = 0x40,
        TrilinearFiltering = 0x80,
        AnisotropicFiltering = 0x100,
        SpecularGouraud = 0x200,
        VertexFog = 0x400,
        RangeFog = 0x800,
        TableFog = 0x1000,
        WFog = 0x2000,
        SubpixelAccuracy = 0x4000,
        EdgeAntialiasing = 0x8000,
        AlphaBlending = 0x10000,
        AdditiveAlphaBlending = 0x20000,
        MultiplicativeAlphaBlending = 0x40000,
        VertexAlphaBlending = 0x80000,
        VertexAndTextureAlphaBlending = 0x100000,
        TextureCompression = 0x200000,
        BumpMapFormat = 0x400000,
    };

    uint32_t present = 0;
    std::string acceleratorName;
    std::string driverName;
    std::string driverVersion;
    V_KByte textureMemory;  // amounts in bytes
    V_KByte videoMemory;
    float reservedFloat = 0.0f;
    uint32_t agpBus = 0;
    uint32_t certified = 0;
    uint32_t capabilities = 0;
    uint32_t reservedWord = 0;
    uint32_t textureStages = 0;
    // The tables are stored whole; only the first `...Count` entries mean anything.
    uint32_t modeCount = 0;
    std::array<uint32_t, kMaxModes> modeWidths{};
    std::array<uint32_t, kMaxModes> modeHeights{};
    std::array<uint32_t, kMaxModes> modeBits{};
    uint32_t zFormatCount = 0;
    std::array<uint32_t, kMaxZFormats> zFormatBits{};
    std::array<uint32_t, kMaxZFormats> zFormatStencilBits{};
    uint32_t textureFormatCount = 0;
    std::array<uint32_t, kMaxTextureFormats> textureFormatBits{};
    std::array<uint32_t, kMaxTextureFormats> textureFormatRedBits{};
    std::array<uint32_t, kMaxTextureFormats> textureFormatGreenBits{};
    std::array<uint32_t, kMaxTextureFormats> textureFormatBlueBits{};
    std::array<uint32_t, kMaxTextureFormats> textureFormatAlphaBits{};
    // Indices into the texture formats as stored; a reader must check them against the table.
    uint32_t texture16Index = 0;
    uint32_t texture32Index = 0;
    uint32_t missingCapabilities = 0;  // from version 9
    uint32_t reservedWord9 = 0;        // from version 9

    Struct_3DAcc() : RecordFrame(kCurrentVersion) {}
    void reset() { resetRecord(*this); }
    void copyFrom(const Struct_3DAcc& other) { copyRecord(*this, other); }

    bool operator==(const Struct_3DAcc&) const = default;

private:
    uint32_t currentVersion() const override { return kCurrentVersion; }
    void readFields(ReadCursor& cursor) override;
    void writeFields(WriteCursor& cursor) override;
    template <class Fields>
    void fields(Fields& io);
};

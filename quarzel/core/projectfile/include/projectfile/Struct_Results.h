#pragma once
// The results of a project, each a typed value.

#include "projectfile/RecordFrame.h"
#include "projectfile/ValueUnits.h"

#include <array>
#include <string>

class Struct_Results final : public RecordFrame {
public:
    static constexpr uint32_t kCurrentVersion = 9;
    static constexpr uint32_t kMaxPictures = 16;
    using PictureNames = std::array<std::string, kMaxPictures>;

    uint32_t externalAccelerator = 0;  // selects the accelerator record that describes the run
    std::array<V_KPolygon, 10> polygonRates{};  // 6P/I, 6P/S, 25P/I ... 1000P/S
    V_MTexel fillRateLow;
    V_MTexel fillRateHigh;
    V_FPS game1Min;
    V_FPS game1Result;
    V_FPS game1Max;
    V_FPS game2Min;
    V_FPS game2Result;
    V_FPS game2Max;
    V_Geometry cpuScore;
    std::array<V_Percent, 4> filterPercents{};
    std::array<V_FPS, 5> textureRates{};
    V_Quarzel overallScore;
    // Image-quality pictures, relative paths; from version 7.
    uint32_t pictureCount1 = 0;
    PictureNames pictures1;
    PictureNames thumbnails1;
    uint32_t pictureCount2 = 0;
    PictureNames pictures2;
    PictureNames thumbnails2;
    V_RasterQuarzel rasterScore;      // from version 8
    std::array<V_FPS, 4> bumpRates{};  // from version 9

    Struct_Results() : RecordFrame(kCurrentVersion) {}
    void reset() { resetRecord(*this); }
    void copyFrom(const Struct_Results& other) { copyRecord(*this, other); }
    // No amount set and no picture listed; externalAccelerator is not looked at.
    bool isEmpty() const;

    bool operator==(const Struct_Results&) const = default;

private:
    uint32_t currentVersion() const override { return kCurrentVersion; }
    void readFields(ReadCursor& cursor) override;
    void writeFields(WriteCursor& cursor) override;
    template <class Fields>
    void fields(Fields& io);
};

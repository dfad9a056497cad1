#pragma once
// The texture filtering test: how the cost of a frame changes with the filtering mode. The
// camera flies down a long two-layer tunnel while rolling; the same flight is drawn with each
// mode the accelerator offers in turn (1 point sampling with mip-mapping, 2 bilinear with
// mip-mapping, 3 trilinear, 4 anisotropic), repeat count x 250 + 1 frames each, and each
// mode's figure is its mean frame time in seconds. A mode not offered keeps -1; without
// bilinear filtering with mip-mapping every figure is -2.

#include "quarzel_tests/MeasuringElement.h"

#include <array>
#include <memory>

class BlackRectangle;
class FilterBox;
class P_Font;
class P_Map;
class P_Material;
class P_Text;

class Element_FilterTest : public MeasuringElement {
public:
    static constexpr int MODES = 4;
    static constexpr unsigned FLIGHT_LENGTH = 250;
    static constexpr unsigned FRAMES_PER_REPEAT = 250;
    static constexpr float NOT_OFFERED = -1.0f;
    static constexpr float NO_BILINEAR_MIP = -2.0f;

    Element_FilterTest();
    ~Element_FilterTest() override;

    bool step() override;
    void restart() override;
    const char* getName() const override;
    const char* getCode() const override;

    // The first mode from `from` (0 to 3) on that the run driver offers; its name goes into the
    // caption (when there is one). 0, printing nothing, when none is left.
    static int selectMode(int from, P_Text* caption);

    int getFilterMode() const { return m_filterMode; }
    unsigned getFlightFrame() const { return m_flightFrame; }

protected:
    void build() override;
    void freeScene() override;
    // The mean frame time of the mode just measured, into its filter result.
    void computeResult() override;

private:
    void resetFlight();
    void setFilterResult(int mode, float value);

    mutable char m_name[256] = {};
    int m_filterMode = 0;
    std::unique_ptr<FilterBox> m_box;
    std::array<std::unique_ptr<P_Material>, MODES> m_modeMaterials;
    std::unique_ptr<P_Map> m_baseMap;
    std::unique_ptr<P_Map> m_detailMap;
    std::unique_ptr<P_Font> m_font;
    std::unique_ptr<P_Text> m_caption;
    std::unique_ptr<BlackRectangle> m_captionBar;
    unsigned m_flightFrame = 0;
};

#pragma once
// The fill-rate test: how many texels per second the accelerator draws. Every frame covers the
// screen four times with one scrolling texture, in mode 1 ("FR/L") as four plates of one layer
// each, in mode 3 ("FR/H") as one plate of four layers that the driver may draw in fewer passes.
// The figure is width x height x 4 texels divided by the mean frame time.

#include "quarzel_tests/MeasuringElement.h"

#include <array>
#include <memory>
#include <vector>

class P_Map;
class Plate;
class QuadPlate;

class Element_Fillrate : public MeasuringElement {
public:
    static constexpr int MODE_SINGLE_TEXTURE = 1;
    static constexpr int MODE_MULTI_TEXTURE = 3;

    // Title switch 1 (no title screen) until the catalogue sets 0; no mode until it sets one.
    Element_Fillrate();
    ~Element_Fillrate() override;

    bool step() override;
    void restart() override;
    const char* getName() const override;
    const char* getCode() const override;

    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    unsigned getTexelsPerFrame() const { return m_texelsPerFrame; }

protected:
    void build() override;
    void freeScene() override;
    void computeResult() override;

private:
    P_Map* loadMap(const char* name);

    int m_mode = 0;
    unsigned m_texelsPerFrame = 0;
    mutable char m_name[256] = {};
    mutable char m_code[256] = {};
    std::vector<std::unique_ptr<P_Map>> m_maps;
    std::unique_ptr<QuadPlate> m_quadPlate;
    std::array<std::unique_ptr<Plate>, 4> m_plates;
};

#pragma once
// The race's speed needle: one grey triangle pointing up the object's y axis from a pivot near
// its base, with a material of its own lit by a fixed colour.

#include "qe_core/P_Mesh.h"

#include <memory>

class ColorCaster;
class P_Material;

class MeterTriangle : public P_Mesh {
public:
    MeterTriangle();
    ~MeterTriangle() override;
    MeterTriangle(const MeterTriangle&) = delete;
    MeterTriangle& operator=(const MeterTriangle&) = delete;

    const char* getObjectType() const override;
    // Turns the needle to the speed on the dial: 0 at nine o'clock, clockwise three degrees per
    // unit; speeds are clamped to the dial's 0 to 90.
    void pointAt(float speed);

private:
    std::unique_ptr<ColorCaster> m_caster;
    std::unique_ptr<P_Material> m_material;
};

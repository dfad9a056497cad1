#pragma once
// A black strip across the top of the screen (640 x 16 in the 640 x 480 screen), behind a
// caption: its vertices are painted by a fixed colour caster.

#include "qe_core/P_Sprite.h"

#include <memory>

class ColorCaster;

class BlackRectangle : public P_Sprite {
public:
    BlackRectangle();
    ~BlackRectangle() override;

private:
    std::unique_ptr<ColorCaster> m_caster;
    std::unique_ptr<P_Material> m_material;
};

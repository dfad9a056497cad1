#pragma once
// A head-up picture with its own map and material: the picture file (with an alpha picture or
// none) blended as the owner asks, shown at its own size in 640 x 480 units and placed by its
// top left corner until the owner says otherwise.

#include "qe_core/P_Sprite.h"

#include <memory>

class P_Map;

class AdvSprite : public P_Sprite {
public:
    // Unreadable pictures throw the pictures' exceptions and leave nothing behind.
    AdvSprite(const char* pictureFile, const char* alphaFile, uint32_t blending);
    ~AdvSprite() override;
    AdvSprite(const AdvSprite&) = delete;
    AdvSprite& operator=(const AdvSprite&) = delete;

    const char* getObjectType() const override;
    // The region of the picture shown, as texture coordinates of its corners.
    void setRegion(float left, float top, float right, float bottom);

private:
    std::unique_ptr<P_Map> m_map;
    std::unique_ptr<P_Material> m_ownMaterial;
};

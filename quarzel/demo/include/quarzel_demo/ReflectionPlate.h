#pragma once
// A full-screen sprite that shows a texture rendered from the screen itself, zoomed and turned
// about its centre: drawn frame after frame into its own texture, the picture smears into
// swirls.

#include "qe_core/P_Sprite.h"

#include <memory>

class P_Camera;
class P_Map;
class P_Material;

class ReflectionPlate : public P_Sprite {
public:
    ReflectionPlate();
    ~ReflectionPlate() override;
    ReflectionPlate(const ReflectionPlate&) = delete;
    ReflectionPlate& operator=(const ReflectionPlate&) = delete;

    // Renders the plate's scene, then the camera's own scene over it, into the texture. The
    // plate must be in a scene and the camera in another.
    void renderToTexture(P_Camera* camera);
    // The corners' texture coordinates from zoom and angle: zoom 0 shows the whole texture, a
    // larger zoom a smaller centred square of it, turned by the angle (radians).
    void updateCoordinates();

    P_Map* getMap() const { return m_map.get(); }

    float zoom = 0.0f;
    float angle = 0.0f;

private:
    std::unique_ptr<P_Map> m_map;
    std::unique_ptr<P_Material> m_material;
};

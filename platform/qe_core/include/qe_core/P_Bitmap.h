#pragma once
// A sprite standing at a point of the world (a glow, a light's picture): it faces the screen,
// its size is in world units at its own distance, and it is placed by its reference point
// around the projected point.

#include "qe_core/P_Sprite.h"

class P_Camera;

class P_Bitmap : public P_Sprite {
public:
    P_Bitmap(P_Material* material, int referencePoint);
    P_Bitmap(const P_Bitmap& other);
    ~P_Bitmap() override;

    const char* getObjectType() const override;
    P_Bitmap* duplicate() const override;

    // The rectangle in the pixels of a display mode as the camera sees it, cut to the camera's
    // viewport like the geometry around it (a glow near the picture's edge stays out of a
    // letter box's bars); false when the point is not in front of the camera's front plane or
    // nothing of the rectangle is inside the viewport.
    bool getScreenQuad(P_Camera& camera, unsigned modeWidth, unsigned modeHeight, P_ScreenQuad& quad);
};

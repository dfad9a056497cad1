#pragma once
// A picture drawn on the screen: a rectangle in the 640 x 480 screen (scaled to the display
// mode) showing a region of its material's texture. The object's position x and y place it; the
// reference point says which point of the rectangle sits there. Sprites are drawn after the
// scene's geometry, lower layers first.

#include "qe_core/P_VirtualObject.h"

#include <cstdint>

class P_Material;

// One rectangle in the pixels of a display mode, with the texture coordinates of its corners
// (upper left, upper right, lower right, lower left) and its depth (0 nearest).
struct P_ScreenQuad {
    float x0, y0, x1, y1;
    float u[4], v[4];
    float z;

    // A quad showing the texture region from (u0, v0) upper left to (u1, v1) lower right.
    static P_ScreenQuad region(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                               float z = 0.0f)
    {
        return {x0, y0, x1, y1, {u0, u1, u1, u0}, {v0, v0, v1, v1}, z};
    }

    // Cuts the quad to the rectangle, the corners' texture coordinates with it; false when
    // nothing of it is left.
    bool clip(float left, float top, float right, float bottom);
};

class P_Sprite : public P_VirtualObject {
public:
    P_Sprite* asSprite() override { return this; }

    // Which point of the rectangle the position names, going round from the lower left corner.
    enum ReferencePoint : int {
        REFERENCE_BOTTOM_LEFT = 0,
        REFERENCE_LEFT = 1,
        REFERENCE_TOP_LEFT = 2,
        REFERENCE_TOP = 3,
        REFERENCE_TOP_RIGHT = 4,
        REFERENCE_RIGHT = 5,
        REFERENCE_BOTTOM_RIGHT = 6,
        REFERENCE_BOTTOM = 7,
        REFERENCE_CENTRE = 8,
    };

    // An unknown reference point throws R_Exception.
    P_Sprite(P_Material* material, float x, float y, int referencePoint);
    P_Sprite(const P_Sprite& other);
    ~P_Sprite() override;

    const char* getObjectType() const override;
    P_Sprite* duplicate() const override;

    void setMaterial(P_Material* material) { m_material = material; }
    P_Material* getMaterial() const { return m_material; }
    void setReferencePoint(int referencePoint);
    int getReferencePoint() const { return m_referencePoint; }
    // In 640 x 480 units (P_Bitmap: world units).
    void setSize(float width, float height);
    float getWidth() const { return m_width; }
    float getHeight() const { return m_height; }
    // The texture region shown, corners (u0, v0) upper left and (u1, v1) lower right.
    void setTextureCoordinates(float u0, float v0, float u1, float v1);
    // Each corner's own coordinates, upper left, upper right, lower right, lower left: a
    // turned or sheared region of the texture.
    void setCornerTextureCoordinates(const float u[4], const float v[4]);
    // A word of drawing settings kept for the driver.
    void setMode(uint32_t mode) { m_mode = mode; }
    uint32_t getMode() const { return m_mode; }

    // The rectangle in the pixels of a display mode.
    P_ScreenQuad getScreenQuad(unsigned modeWidth, unsigned modeHeight) const;

    // The upper left corner of a width x height rectangle whose reference point is at (x, y).
    static void placeRectangle(int referencePoint, float x, float y, float width, float height, float& left,
                               float& top);

protected:
    P_ScreenQuad makeQuad(float left, float top, float width, float height, float scaleX, float scaleY) const;

private:
    P_Material* m_material;
    int m_referencePoint = REFERENCE_TOP_LEFT;
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    float m_v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t m_mode = 0;
};

/*
 * Turns a sprite placed in the world into a screen rectangle that faces the camera and shrinks
 * with distance: the centre is projected, the size scaled by depth, and the quad clipped to the
 * viewport.
 */
#include "qe_core/P_Bitmap.h"

#include "qe_core/P_Camera.h"

P_Bitmap::P_Bitmap(P_Material* material, int referencePoint) : P_Sprite(material, 0.0f, 0.0f, referencePoint) {}

P_Bitmap::P_Bitmap(const P_Bitmap& other) = default;

P_Bitmap::~P_Bitmap() = default;

const char* P_Bitmap::getObjectType() const
{
    return "P_Bitmap";
}

P_Bitmap* P_Bitmap::duplicate() const
{
    return new P_Bitmap(*this);
}

bool P_Bitmap::getScreenQuad(P_Camera& camera, unsigned modeWidth, unsigned modeHeight, P_ScreenQuad& quad)
{
    const M_Vector3Template<float> screen = camera.getViewportCoordinate(getObjectToWorldMatrix().translation);
    // The negated comparison also rejects a depth that is not a number. It must come before the
    // divisions by screen.z.
    if (!(screen.z >= camera.getFrontPlane()))
        return false;
    // World size at depth z covers size * focal / z screen units, stretched like the scene.
    const float perUnit = camera.getFocalLength() / screen.z;
    const float width = getWidth() * perUnit * camera.getStretchX();
    const float height = getHeight() * perUnit * camera.getStretchY();
    float left, top;
    placeRectangle(getReferencePoint(), screen.x, screen.y, width, height, left, top);
    quad = makeQuad(left, top, width, height, static_cast<float>(modeWidth) / P_Camera::SCREEN_WIDTH,
                    static_cast<float>(modeHeight) / P_Camera::SCREEN_HEIGHT);
    const P_Camera::Projection projection = camera.getProjection(modeWidth, modeHeight);
    // Depth as the scene's projection gives it: with front 1 and back 101, zg and zh are both
    // 1.01, so z = 1 yields 0 and z = 101 yields 1.
    quad.z = projection.zg - projection.zh / screen.z;
    const P_Camera::Rect& area = projection.screen;
    return quad.clip(area.x, area.y, area.x + area.width, area.y + area.height);
}

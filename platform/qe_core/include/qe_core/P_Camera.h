#pragma once
// A camera: an object whose rows are its right, up and viewing axes and whose position is the
// eye. View space is the camera's object space (x right, y up, z forward; left-handed).
//
// The viewport is given in a 640 x 480 screen whatever the display mode; the mode only scales
// it to pixels. The field of view spans the viewport's width; the stretch factors squeeze the
// picture about the viewport's centre (1, 1: undistorted).

#include "qe_core/P_VirtualObject.h"
#include "yr_core/M_Plane3Template.h"

class P_Camera : public P_VirtualObject {
public:
    using Vector = M_Vector3Template<float>;
    using Plane = M_Plane3Template<float>;

    static constexpr int MAX_CLIPPING_PLANES = 32;
    static constexpr int SYSTEM_PLANES = 6;  // near, far, left, right, top, bottom
    static constexpr float SCREEN_WIDTH = 640.0f;
    static constexpr float SCREEN_HEIGHT = 480.0f;
    using Planes = Plane[MAX_CLIPPING_PLANES];

    struct Rect {
        float x, y, width, height;
    };

    // What projecting into a display mode needs: the focal lengths in pixels (stretch
    // included), the viewport's centre and rectangle in pixels, and the depth mapping
    // depth = zg - zh / z (0 at the front plane, 1 at the back plane).
    struct Projection {
        float focalX, focalY;
        float centreX, centreY;
        Rect screen;
        float zg, zh;
    };

    P_Camera();
    P_Camera(const P_Camera& other);
    ~P_Camera() override;

    const char* getObjectType() const override;
    P_Camera* duplicate() const override;

    void setViewport(float x, float y, float width, float height);
    const Rect& getViewport() const { return m_viewport; }
    void setFOV(float radians) { m_fov = radians; }
    float getFOV() const { return m_fov; }
    void setFrontPlane(float distance) { m_front = distance; }
    float getFrontPlane() const { return m_front; }
    void setBackPlane(float distance) { m_back = distance; }
    float getBackPlane() const { return m_back; }
    void setStretch(float x, float y);
    float getStretchX() const { return m_stretchX; }
    float getStretchY() const { return m_stretchY; }

    // The world-to-view matrix (the camera's world-to-object matrix).
    const Matrix& getWorldToViewMatrix() { return getWorldToObjectMatrix(); }
    // The focal length in 640 x 480 units before stretching.
    float getFocalLength() const;

    // A world point as (x, y) in the 640 x 480 screen and z its distance along the viewing
    // axis (negative behind the eye; a point in the eye's plane projects to infinities).
    Vector getViewportCoordinate(const Vector& world);
    // The world direction from the eye through a point of the 640 x 480 screen, scaled so that
    // its component along the viewing axis is 1: eye + z * ray is the point at depth z.
    Vector getViewPlaneRay(float x, float y);
    // The clipping planes in the world: near, far, left, right, top, bottom, then the user's
    // planes. A point is inside when it is on the negative side of every plane. Returns the
    // count (at most MAX_CLIPPING_PLANES).
    int getSystemClippingPlanes(Plane* planes);
    // Extra planes in the world (portal views); count 0 removes them. More than
    // MAX_CLIPPING_PLANES - SYSTEM_PLANES throws R_Exception and keeps the present ones.
    void setClippingPlanes(const Plane* planes, int count);
    int getClippingPlaneCount() const { return m_userPlaneCount; }

    // The viewport in pixels of a display mode.
    Rect getScreenRect(unsigned modeWidth, unsigned modeHeight) const;
    Projection getProjection(unsigned modeWidth, unsigned modeHeight) const;

private:
    Rect m_viewport{0.0f, 0.0f, SCREEN_WIDTH, SCREEN_HEIGHT};
    float m_fov = 1.0471976f;  // 60 degrees
    float m_front = 1.0f;
    float m_back = 1000.0f;
    float m_stretchX = 1.0f;
    float m_stretchY = 1.0f;
    Plane m_userPlanes[MAX_CLIPPING_PLANES - SYSTEM_PLANES];
    int m_userPlaneCount = 0;
};

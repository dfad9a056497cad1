/*
 * Describes a perspective view and converts between world space, viewport coordinates and the
 * pixels of a display mode. The focal length, derived from the viewport width and the field of
 * view, is the common base of projection, picking rays and clipping planes, so these agree with
 * each other. Viewport values are kept in units of a fixed screen size and scaled to the mode only
 * on request.
 */
#include "qe_core/P_Camera.h"

#include "yr_core/R_Exception.h"

#include <cmath>

P_Camera::P_Camera() = default;

P_Camera::P_Camera(const P_Camera& other)
    : P_VirtualObject(other), m_viewport(other.m_viewport), m_fov(other.m_fov), m_front(other.m_front),
      m_back(other.m_back), m_stretchX(other.m_stretchX), m_stretchY(other.m_stretchY),
      m_userPlaneCount(other.m_userPlaneCount)
{
    for (int i = 0; i < m_userPlaneCount; ++i)
        m_userPlanes[i] = other.m_userPlanes[i];
}

P_Camera::~P_Camera() = default;

const char* P_Camera::getObjectType() const
{
    return "P_Camera";
}

P_Camera* P_Camera::duplicate() const
{
    return new P_Camera(*this);
}

void P_Camera::setViewport(float x, float y, float width, float height)
{
    m_viewport = {x, y, width, height};
}

void P_Camera::setStretch(float x, float y)
{
    m_stretchX = x;
    m_stretchY = y;
}

// The field of view is the horizontal angle in radians: a viewport 640 wide at 90 degrees gives
// 640 * 0.5 / tan(45 degrees) = 320.
float P_Camera::getFocalLength() const
{
    return m_viewport.width * 0.5f / std::tan(m_fov * 0.5f);
}

// View y points up and screen y down, hence the minus. The view depth is returned as z so that
// callers can reject points at or behind the camera, where the quotients mean nothing.
P_Camera::Vector P_Camera::getViewportCoordinate(const Vector& world)
{
    const Vector view = transformPoint(world, getWorldToViewMatrix());
    const float f = getFocalLength();
    return {m_viewport.x + m_viewport.width * 0.5f + m_stretchX * f * view.x / view.z,
            m_viewport.y + m_viewport.height * 0.5f - m_stretchY * f * view.y / view.z, view.z};
}

// Undoes getViewportCoordinate for depth 1. The result is a world-space direction, not normalised,
// because only the matrix rows are applied and not the camera's position.
P_Camera::Vector P_Camera::getViewPlaneRay(float x, float y)
{
    const float f = getFocalLength();
    const Vector view((x - m_viewport.x - m_viewport.width * 0.5f) / (m_stretchX * f),
                      -(y - m_viewport.y - m_viewport.height * 0.5f) / (m_stretchY * f), 1.0f);
    return M_Matrix3Template<float>::transform(view, getObjectToWorldMatrix().row);
}

// The caller's array needs room for SYSTEM_PLANES plus the user planes; the return value is the
// number written.
int P_Camera::getSystemClippingPlanes(Plane* planes)
{
    // View-space normals, written without dividing by the stretch so that a picture squeezed
    // to a line still has a valid volume.
    const float f = getFocalLength();
    const float halfWidth = m_viewport.width * 0.5f;
    const float halfHeight = m_viewport.height * 0.5f;
    // The normals point out of the volume. With stretch 1, focal length 320 and half width 320,
    // the view point (10, 0, 10) gives 320 * 10 - 320 * 10 = 0 and lies just on the right plane.
    const Vector normals[SYSTEM_PLANES] = {
        {0.0f, 0.0f, -1.0f},
        {0.0f, 0.0f, 1.0f},
        {-m_stretchX * f, 0.0f, -halfWidth},
        {m_stretchX * f, 0.0f, -halfWidth},
        {0.0f, m_stretchY * f, -halfHeight},
        {0.0f, -m_stretchY * f, -halfHeight},
    };
    const Vector points[SYSTEM_PLANES] = {
        {0.0f, 0.0f, m_front}, {0.0f, 0.0f, m_back}, {}, {}, {}, {},
    };
    const Matrix& toWorld = getObjectToWorldMatrix();
    for (int i = 0; i < SYSTEM_PLANES; ++i) {
        planes[i].point = transformPoint(points[i], toWorld);
        planes[i].setNormal(M_Matrix3Template<float>::transform(normals[i], toWorld.row));
    }
    for (int i = 0; i < m_userPlaneCount; ++i)
        planes[SYSTEM_PLANES + i] = m_userPlanes[i];
    return SYSTEM_PLANES + m_userPlaneCount;
}

// The planes are taken in world space, since they are later appended to the system planes
// untransformed. A bad count raises before the current planes are touched.
void P_Camera::setClippingPlanes(const Plane* planes, int count)
{
    constexpr int limit = MAX_CLIPPING_PLANES - SYSTEM_PLANES;
    if (count < 0 || count > limit) {
        R_raise("A camera takes 0 to %d clipping planes, not %d", limit, count);
    }
    for (int i = 0; i < count; ++i)
        m_userPlanes[i] = planes[i];
    m_userPlaneCount = count;
}

P_Camera::Rect P_Camera::getScreenRect(unsigned modeWidth, unsigned modeHeight) const
{
    const float sx = static_cast<float>(modeWidth) / SCREEN_WIDTH;
    const float sy = static_cast<float>(modeHeight) / SCREEN_HEIGHT;
    return {m_viewport.x * sx, m_viewport.y * sy, m_viewport.width * sx, m_viewport.height * sy};
}

P_Camera::Projection P_Camera::getProjection(unsigned modeWidth, unsigned modeHeight) const
{
    const Rect screen = getScreenRect(modeWidth, modeHeight);
    const float f = getFocalLength();
    Projection p;
    p.screen = screen;
    p.focalX = f * m_stretchX * static_cast<float>(modeWidth) / SCREEN_WIDTH;
    p.focalY = f * m_stretchY * static_cast<float>(modeHeight) / SCREEN_HEIGHT;
    p.centreX = screen.x + screen.width * 0.5f;
    p.centreY = screen.y + screen.height * 0.5f;
    // These map the front plane to depth 0 and the back plane to 1 through zg - zh / z, so front
    // and back must differ.
    p.zg = m_back / (m_back - m_front);
    p.zh = m_back * m_front / (m_back - m_front);
    return p;
}

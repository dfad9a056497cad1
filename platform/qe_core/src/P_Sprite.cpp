/*
 * Places textured rectangles on the screen and cuts them to a clip area. A sprite keeps its
 * position, size and reference point in the camera's SCREEN_WIDTH by SCREEN_HEIGHT units;
 * getScreenQuad finds the upper left corner through placeRectangle, and makeQuad scales the result
 * to the display mode. Corner arrays run upper left, upper right, lower right, lower left
 * throughout.
 */
#include "qe_core/P_Sprite.h"

#include "qe_core/P_Camera.h"
#include "yr_core/R_Exception.h"

#include <algorithm>

bool P_ScreenQuad::clip(float left, float top, float right, float bottom)
{
    const float nx0 = std::max(x0, left), ny0 = std::max(y0, top);
    const float nx1 = std::min(x1, right), ny1 = std::min(y1, bottom);
    // Rejects an empty overlap, including edges that merely touch, and leaves the quad unchanged.
    // Passing it implies x0 < x1 and y0 < y1, so the divisions below cannot be by zero. The
    // negated form also rejects a quad with NaN edges.
    if (!(nx0 < nx1 && ny0 < ny1))
        return false;
    // The texture coordinates of a point of the quad, bilinear between its corners.
    const auto at = [this](const float (&c)[4], float x, float y) {
        const float s = (x - x0) / (x1 - x0), t = (y - y0) / (y1 - y0);
        const float upper = c[0] + (c[1] - c[0]) * s, lower = c[3] + (c[2] - c[3]) * s;
        return upper + (lower - upper) * t;
    };
    const float xs[4] = {nx0, nx1, nx1, nx0}, ys[4] = {ny0, ny0, ny1, ny1};
    // The lambda reads the old edges and coordinates, so all new values are gathered here before
    // any member is overwritten. Cutting a quad from x 0 to 10 with u 0 to 1 at right = 5 gives u
    // = 0.5 on the new right edge.
    float u2[4], v2[4];
    for (int k = 0; k < 4; ++k) {
        u2[k] = at(u, xs[k], ys[k]);
        v2[k] = at(v, xs[k], ys[k]);
    }
    std::copy(u2, u2 + 4, u);
    std::copy(v2, v2 + 4, v);
    x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
    return true;
}

P_Sprite::P_Sprite(P_Material* material, float x, float y, int referencePoint) : m_material(material)
{
    setReferencePoint(referencePoint);
    setPosition(x, y, 0.0f);
}

P_Sprite::P_Sprite(const P_Sprite& other) = default;

P_Sprite::~P_Sprite() = default;

const char* P_Sprite::getObjectType() const
{
    return "P_Sprite";
}

P_Sprite* P_Sprite::duplicate() const
{
    return new P_Sprite(*this);
}

void P_Sprite::setReferencePoint(int referencePoint)
{
    if (referencePoint < REFERENCE_BOTTOM_LEFT || referencePoint > REFERENCE_CENTRE) {
        R_raise("Sprite reference point %d is not one of 0 to 8", referencePoint);
    }
    m_referencePoint = referencePoint;
}

void P_Sprite::setSize(float width, float height)
{
    m_width = width;
    m_height = height;
}

void P_Sprite::setTextureCoordinates(float u0, float v0, float u1, float v1)
{
    const float u[4] = {u0, u1, u1, u0}, v[4] = {v0, v0, v1, v1};
    setCornerTextureCoordinates(u, v);
}

void P_Sprite::setCornerTextureCoordinates(const float u[4], const float v[4])
{
    std::copy(u, u + 4, m_u);
    std::copy(v, v + 4, m_v);
}

void P_Sprite::placeRectangle(int referencePoint, float x, float y, float width, float height, float& left, float& top)
{
    // Fractions of the width and height from the upper left corner to the reference point.
    static const float kAcross[9] = {0, 0, 0, 0.5f, 1, 1, 1, 0.5f, 0.5f};
    static const float kDown[9] = {1, 0.5f, 0, 0, 0, 0.5f, 1, 1, 0.5f};
    // An index outside the tables falls back to the upper left corner. For the centre, x = 100 and
    // width = 40 give left = 100 - 0.5 * 40 = 80.
    const int r = referencePoint >= 0 && referencePoint <= REFERENCE_CENTRE ? referencePoint : REFERENCE_TOP_LEFT;
    left = x - kAcross[r] * width;
    top = y - kDown[r] * height;
}

P_ScreenQuad P_Sprite::makeQuad(float left, float top, float width, float height, float scaleX, float scaleY) const
{
    P_ScreenQuad quad{left * scaleX, top * scaleY, (left + width) * scaleX, (top + height) * scaleY, {}, {}, 0.0f};
    std::copy(m_u, m_u + 4, quad.u);
    std::copy(m_v, m_v + 4, quad.v);
    return quad;
}

P_ScreenQuad P_Sprite::getScreenQuad(unsigned modeWidth, unsigned modeHeight) const
{
    float left, top;
    placeRectangle(m_referencePoint, getPosition().x, getPosition().y, m_width, m_height, left, top);
    // The casts keep the division in floating point; a mode twice SCREEN_WIDTH wide doubles each
    // x.
    return makeQuad(left, top, m_width, m_height, static_cast<float>(modeWidth) / P_Camera::SCREEN_WIDTH,
                    static_cast<float>(modeHeight) / P_Camera::SCREEN_HEIGHT);
}

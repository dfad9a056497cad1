/*
 * Takes a set of vertices through three plain loops, each filling arrays that a later one may
 * read. The transformation turns object-space positions into outcodes and view-space positions;
 * the light adds to the diffuse and specular colours; the conversion packs positions, colours and
 * coordinates into device vertices. The conversion reads the view-space positions, so the
 * transformation has to run before it. The light accumulates, so the colours have to be started
 * afresh before each repeated pass.
 */
#include "GeometryPlainStages.h"

#include "qe_core/P_DeviceVertex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace geometry_common;

namespace {
// The device word of a colour variable that sets the colour (held to [0, 255]) and an alpha
// variable without terms.
float clamp255(float v)
{
    // A NaN fails both comparisons and so ends as 0, like a negative value.
    return v > 255.0f ? 255.0f : (v >= 0.0f ? v : 0.0f);
}

uint32_t wordOf(const Vec3& c)
{
    return P_DeviceVertex::colorWord(clamp255(c.x), clamp255(c.y), clamp255(c.z), 0.0f);
}
}

GeometryPlainStages::View GeometryPlainStages::benchView()
{
    View v;
    v.objectToView = Matrix(500, 0, 0, 0, 500, 0, 0, 0, 1, 0, 0, 0);
    // The first two planes are near and far: z = 20 gives -20 + 1 = -19 and 20 - 1000 = -980, both
    // inside.
    const Vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, -320}, {1, 0, -320}, {0, 1, -240}, {0, -1, -240}};
    const float d[6] = {1, -1000, 0, 0, 0, 0};
    std::copy(normals, normals + 6, v.planeNormals);
    std::copy(d, d + 6, v.planeD);
    v.screen.centreX = 320;
    v.screen.centreY = 240;
    v.screen.zg = v.screen.zh = 1.001f;
    v.screen.width = 640;
    v.screen.height = 480;
    return v;
}

P_CPUDriver::PointLightData GeometryPlainStages::benchLight()
{
    P_CPUDriver::PointLightData light{};
    for (float* c : {light.color, light.materialColor})
        c[0] = c[1] = c[2] = c[3] = 255.0f;
    light.brightness = 1.0f;
    light.exponent = 16.0f;
    light.position[2] = 5.0f;
    light.falloffSquared = 1e6f;
    light.hotspotSquared = 100.0f;
    // Has to match the two squares above, so that the attenuation runs from 1 to 0 between them: a
    // squared distance of 500050 gives 1 - 499950 / 999900 = 0.5.
    light.falloffReciprocal = 1.0f / (1e6f - 100.0f);
    return light;
}

GeometryPlainStages::GeometryPlainStages(int vertices, const View& stageView, const P_CPUDriver::PointLightData& pointLight)
    : view(stageView), light(pointLight), positions(size_t(vertices)), normals(size_t(vertices)),
      viewPositions(size_t(vertices)), diffuse(size_t(vertices), Vec3(20, 20, 20)), specular(size_t(vertices)),
      uv(size_t(vertices)), codes(size_t(vertices)), device(size_t(vertices) * 10)
{
    for (size_t i = 0; i < positions.size(); ++i) {
        const float a = float(i) * 0.001f;
        positions[i] = Vec3(std::sin(a) * 10.0f, std::cos(a * 0.7f) * 10.0f, 20.0f + std::sin(a * 0.3f));
        normals[i] = Vec3(std::sin(a), std::cos(a), 0.0f);
        uv[i] = P_VertexBuffer::UV(a, 1.0f - a);
    }
}

void GeometryPlainStages::transformAndOutcode()
{
    // All ones is the neutral start for the AND, and what remains without vertices. Afterwards a
    // set bit in andCode means that every vertex set that plane's bit; orCode 0 means that none
    // set any.
    andCode = 0xFFFFFFFFu;
    orCode = 0;
    const Vec3* n = view.planeNormals;
    const float* d = view.planeD;
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vec3 p = positions[i];
        unsigned code = 0;
        for (int j = 0; j < 6; ++j) {
            // Summed in double and rounded to float once; reordering the terms could change the
            // last bits.
            const float distance = float(double(n[j].x) * p.x + double(n[j].z) * p.z + double(n[j].y) * p.y + double(d[j]));
            if (signClear(distance))
                code |= 1u << j;
        }
        codes[i] = code;
        andCode &= code;
        orCode |= code;
        viewPositions[i] = transformAsPoint(p, view.objectToView);
    }
}

void GeometryPlainStages::pointLight()
{
    const Vec3 q(light.position[0], light.position[1], light.position[2]);
    const Vec3 colour(light.color[0], light.color[1], light.color[2]);
    const Vec3 materialColour(light.materialColor[0], light.materialColor[1], light.materialColor[2]);
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vec3 p = positions[i], n = normals[i];
        const Vec3 D = q - p;
        const float d2 = dot(D, D);
        // Skips both terms, and keeps the attenuation below from turning negative.
        if (d2 >= light.falloffSquared)
            continue;
        const float a = d2 <= light.hotspotSquared ? 1.0f : 1.0f - (d2 - light.hotspotSquared) * light.falloffReciprocal;
        const float t = dot(D, n);
        if (t > 0.0f) {
            const float k = clamp1(rsqrtLUT(d2) * t * light.brightness * a);
            Vec3& o = diffuse[i];
            o.x += k * colour.x;
            o.y += k * colour.y;
            o.z += k * colour.z;
        }
        // The camera direction is brought to D's length first, since only vectors of equal length
        // add up to the bisector of their angle.
        const Vec3 H = (unitLUT(view.camera - p) * lengthN(d2) + D) * 0.5f;
        const float h = dot(H, n);
        if (h > 0.0f) {
            const float k = clamp1(specularFactor(h * rsqrtLUT(dot(H, H)), light.exponent, a) * light.brightness);
            Vec3& o = specular[i];
            o.x += k * materialColour.x;
            o.y += k * materialColour.y;
            o.z += k * materialColour.z;
        }
    }
}

void GeometryPlainStages::conversion()
{
    float* o = device.data();
    for (size_t i = 0; i < positions.size(); ++i, o += 10) {
        view.screen.project(viewPositions[i], o);
        // Colours are clamped only here: 20 + 255 is held as 275 until it becomes 255.
        P_DeviceVertex::setColorWord(o, P_DeviceVertex::DIFFUSE, wordOf(diffuse[i]));
        P_DeviceVertex::setColorWord(o, P_DeviceVertex::SPECULAR, wordOf(specular[i]));
        o[P_DeviceVertex::u(0)] = uv[i].u;
        o[P_DeviceVertex::v(0)] = uv[i].v;
    }
}

void GeometryPlainStages::startColours()
{
    // The same start values as in the constructor; change them together.
    std::fill(diffuse.begin(), diffuse.end(), Vec3(20, 20, 20));
    std::fill(specular.begin(), specular.end(), Vec3());
}

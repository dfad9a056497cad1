/*
 * Draws meshes through one geometry plug-in into a buffer that records device triangles, and works
 * out the triangles to expect separately in double precision. The constructor pairs the plug-in
 * with its math driver; setView and addLight feed the renderer, and the draw methods fill the
 * recording buffer. The reference reads the object matrix and the renderer's prepared lights, then
 * lights each corner, clips in view space and projects. setView has to come before reference,
 * which takes its clip planes and depth range from the stored view.
 */
#include "GeometryHarness.h"

#include "P_AMDK63DCPUDriver.h"
#include "P_CeleronCPUDriver.h"
#include "P_PentiumIIICPUDriver.h"

#include "qe_core/P_StaticBuffers.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- Recording execute buffer ----

void RecordingExecuteBuffer::DRV_lockBuffers(int slot, int count, float**& writePointers, int& texCoordSets)
{
    // Writing goes on behind the vertices the slot already holds. The storage is shared by all
    // slots; only the count is the slot's own. Pointers beyond the requested or existing buffers
    // are null.
    const size_t written = static_cast<size_t>(getSlot(slot).written);
    for (int b = 0; b < MAX_BUFFERS; ++b)
        m_pointers[b] = b < count && b < static_cast<int>(m_buffers.size()) ? m_buffers[size_t(b)].data() + written * FLOATS : nullptr;
    writePointers = m_pointers;
    texCoordSets = SETS;
}

void RecordingExecuteBuffer::DRV_resizeBuffers(int count, int vertices)
{
    m_buffers.resize(static_cast<size_t>(count));
    // Vertices already stored keep their values and only new room is filled with -1. Growing may
    // move the storage, so pointers from an earlier lock must not be used afterwards.
    for (std::vector<float>& b : m_buffers)
        b.resize(static_cast<size_t>(vertices) * FLOATS, -1.0f);
    Slot& slot = getSlot(getCurrentSlot());
    slot.capacity = vertices;
    slot.bufferCount = count;
}

int RecordingExecuteBuffer::DRV_drawIndexed(int first, int count, int buffer)
{
    // Only the first buffer is recorded; a draw from another one reports no triangles.
    if (buffer != 0)
        return 0;
    const uint32_t* indices = getIndices() + first;
    const auto written = static_cast<uint32_t>(getSlot(getCurrentSlot()).written);
    for (int t = 0; t + 2 < count; t += 3) {
        // A triangle that refers to a vertex not yet written is left out and adds one to the
        // counter, however many of its corners are at fault.
        if (indices[t] >= written || indices[t + 1] >= written || indices[t + 2] >= written) {
            ++unwrittenCorners;
            continue;
        }
        DeviceTriangle triangle;
        for (int k = 0; k < 3; ++k) {
            const float* f = m_buffers[0].data() + size_t(indices[t + k]) * FLOATS;
            DeviceVertex& v = triangle.corner[k];
            v.x = f[0];
            v.y = f[1];
            v.z = f[2];
            v.rhw = f[3];
            // The colours are packed words lying in float slots, so their bits are copied; a
            // conversion would change them.
            std::memcpy(&v.diffuse, &f[4], 4);
            std::memcpy(&v.specular, &f[5], 4);
            v.u = f[6];
            v.v = f[7];
        }
        triangles.push_back(triangle);
    }
    // Skipped triangles count too, while left-over indices do not: 7 indices give 2.
    return count / 3;
}

// ---- Scene set-up ----

std::unique_ptr<P_Material> makeLitMaterial(const G_FColor& colour)
{
    // The single pass asks for diffuse, alpha, specular, fog and one texture coordinate set, which
    // covers the colours and the u, v that the recording buffer reads back.
    auto material = std::make_unique<P_Material>();
    material->setColor(colour);
    P_MaterialInfo& info = material->getMaterialInfo();
    info.passCount = 1;
    P_MaterialInfo::Pass& pass = info.passes[0];
    pass.usage = P_MaterialInfo::USE_DIFFUSE | P_MaterialInfo::USE_ALPHA | P_MaterialInfo::USE_SPECULAR
                 | P_MaterialInfo::USE_FOG | 0x1;
    pass.diffuse = P_MaterialInfo::Variable(P_MaterialInfo::SRC_DIFFUSE);
    pass.alpha = P_MaterialInfo::Variable(P_MaterialInfo::SRC_ALPHA);
    pass.specular = P_MaterialInfo::Variable(P_MaterialInfo::SRC_SPECULAR);
    pass.fog = P_MaterialInfo::Variable(P_MaterialInfo::SRC_FOG);
    pass.texCoordCount = 1;
    pass.uvIndex[0] = 0;
    return material;
}

const char* nameOf(GeometryPlugin plugin)
{
    switch (plugin) {
    case GeometryPlugin::SSE: return "SSE";
    case GeometryPlugin::K63D: return "K63D";
    default: return "Scalar";
    }
}

namespace {
// Loads the math plug-in the geometry plug-in pairs with and makes its driver the active one.
void activateMathDriver(GeometryPlugin plugin)
{
    struct Pair {
        const char* vendor;
        const char* file;
        R_CPUDriver::CPUID id;
    };
    const Pair pair = plugin == GeometryPlugin::SSE    ? Pair{"1", "yr_math_sse.so", R_CPUDriver::IntelPentiumIII}
                      : plugin == GeometryPlugin::K63D ? Pair{"2", "yr_math_3dnow.so", R_CPUDriver::AMDK63D}
                                                       : Pair{"1", "yr_math_scalar.so", R_CPUDriver::IntelCeleron};
    // The environment is set before the load, so that the plug-in meets the processor it is meant
    // for.
    setenv("YR_CPU_VENDOR", pair.vendor, 1);
    setenv("YR_CPU_CAPS", "0x47", 1);
    const std::string file = std::string(QZ_DIST_DIR "/yrdriver/") + pair.file;
    if (!R_CPUDriverLoader::load(file.c_str()))
        R_raise("GeometryHarness: %s does not load", file.c_str());
    const R_CPUDriver::CPUID id = pair.id;
    // If no driver has the id, the active one stays as it was.
    for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        if (d->getID() == id)
            Sys->setActiveCPUDriver(d);
}

std::unique_ptr<P_CPUDriver> makeDriver(GeometryPlugin plugin)
{
    if (plugin == GeometryPlugin::SSE)
        return std::make_unique<P_PentiumIIICPUDriver>();
    if (plugin == GeometryPlugin::K63D)
        return std::make_unique<P_AMDK63DCPUDriver>();
    return std::make_unique<P_CeleronCPUDriver>();
}
}

GeometryHarness::GeometryHarness(GeometryPlugin plugin)
    : m_plugin(plugin), m_previousMathDriver(Sys->getActiveCPUDriver())
{
    // The initialiser above has already saved the earlier math driver. The rest follows in order
    // of dependence: the container comes from the geometry driver, and the renderer is built on
    // both.
    activateMathDriver(plugin);
    m_driver = makeDriver(plugin);
    m_container.reset(m_driver->createPipelineContainer());
    m_renderer = std::make_unique<P_MeshRenderer>(*m_driver, *m_container);
    m_buffer.allocate();
}

GeometryHarness::~GeometryHarness()
{
    // Taken down in reverse, since the renderer was built on the container and the driver. The
    // earlier math driver comes back last, so the next harness or test finds it unchanged.
    m_renderer.reset();
    m_container.reset();
    m_driver.reset();
    P_StaticBuffers::reset();
    Sys->setActiveCPUDriver(m_previousMathDriver);
}

P_MultiPassPipeline& GeometryHarness::multi()
{
    return *m_container->getMultiPassPipeline();
}

P_SinglePassPipeline& GeometryHarness::single()
{
    return *m_container->getSinglePassPipeline();
}

namespace {
// The view volume in view space scaled to pixels (x / z + cx is the screen x), outside positive.
struct ViewPlane {
    Vec3 n;
    float d;
};

std::vector<ViewPlane> viewPlanes(const View& v)
{
    // The four side planes pass through the eye, so their d is 0. At a width of 640, cx is 320: a
    // point with x = -330 and z = 1 gives 330 - 320 = 10, outside, and would land at screen x -10.
    // The view's userPlanes are not in this list.
    const float cx = 0.5f * float(v.width), cy = 0.5f * float(v.height);
    return {{{0, 0, -1}, v.nearZ},
            {{0, 0, 1}, -v.farZ},
            {{-1, 0, -cx}, 0},
            {{1, 0, -(float(v.width) - cx)}, 0},
            {{0, 1, -cy}, 0},
            {{0, -1, cy - float(v.height)}, 0}};
}
}

void GeometryHarness::setView(const View& view)
{
    m_view = view;
    P_Camera::Projection projection;
    projection.focalX = projection.focalY = view.focal;
    projection.centreX = 0.5f * float(view.width);
    projection.centreY = 0.5f * float(view.height);
    projection.screen = {0.0f, 0.0f, float(view.width), float(view.height)};
    // Depth is zg - zh / z, which runs from 0 at the near plane to 1 at the far one. With near 1
    // and far 101 both factors are 1.01: z = 1 gives 0, z = 101 gives 1.01 - 0.01 = 1. The two
    // distances must differ.
    projection.zg = view.farZ / (view.farZ - view.nearZ);
    projection.zh = view.farZ * view.nearZ / (view.farZ - view.nearZ);
    m_renderer->setView(view.cameraToWorld, projection, view.nearZ, view.farZ, view.userPlanes.data(),
                        int(view.userPlanes.size()));
}

void GeometryHarness::addLight(P_VirtualLight* light)
{
    // The list holds plain pointers, so the caller keeps each light alive while the harness uses
    // it. The renderer is handed the whole list again each time.
    m_lights.push_back(light);
    m_renderer->setLights(m_lights);
}

void GeometryHarness::setUpObject(P_Mesh& mesh)
{
    m_renderer->setUpObject(mesh);
}

void GeometryHarness::draw(P_Mesh& mesh)
{
    m_renderer->draw(mesh, m_buffer);
}

void GeometryHarness::drawMultiPass(P_Mesh& mesh, P_Material&)
{
    m_renderer->drawMultiPass(mesh, m_buffer);
}

void GeometryHarness::drawSinglePass(P_Mesh& mesh, P_Material&, unsigned cullMode)
{
    m_renderer->drawSinglePass(mesh, m_buffer, cullMode);
}

// ---- Reference ----

namespace {
// Doubles throughout, with the rounding to float left to the last step, keep the reference's own
// error well below single precision.
struct DVec {
    double x = 0, y = 0, z = 0;
    DVec() = default;
    DVec(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    explicit DVec(const Vec3& v) : x(v.x), y(v.y), z(v.z) {}
    DVec operator+(const DVec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    DVec operator-(const DVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    DVec operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const DVec& o) const { return x * o.x + y * o.y + z * o.z; }
    double length() const { return std::sqrt(dot(*this)); }
};

// A corner before projection. Its colour sums may pass 255 here; colourWord clamps them only after
// clipping has interpolated them.
struct RefVertex {
    DVec view;
    DVec colour;
    DVec specular;
    double u = 0, v = 0;
};

// Runs from a at t = 0 to b at t = 1. The blend is linear in view space, so it has to happen
// before the perspective divide.
RefVertex lerp(const RefVertex& a, const RefVertex& b, double t)
{
    return {a.view + (b.view - a.view) * t, a.colour + (b.colour - a.colour) * t,
            a.specular + (b.specular - a.specular) * t, a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)};
}

// The specular term of a light whose half vector is H, with attenuation a: the exact cosine
// (at most 1) in the rational power c / (e - e c + c).
void addSpecular(DVec& specular, const DVec& H, const DVec& N, double a, double brightness, double exponent,
                 const DVec& lightSpecular)
{
    // A half vector of zero length also gives 0 and leaves here, so the division below is never by
    // zero.
    const double t = H.dot(N);
    if (t <= 0)
        return;
    const double c = std::min(t / H.length(), 1.0);
    // With exponent 10, a cosine of 1 gives 1 / 1 = 1 and a cosine of 0.9 gives 0.9 / 1.9, about
    // 0.47. The cap at 1 comes after the brightness, so one light adds at most its own specular
    // colour.
    specular = specular + lightSpecular * std::min(a * c / (exponent - exponent * c + c) * brightness, 1.0);
}

DVec unit(const DVec& v)
{
    // A zero vector stays zero, as when the camera sits exactly on the vertex.
    const double length = v.length();
    return length > 0 ? v * (1.0 / length) : DVec();
}

void addLit(DVec& colour, double k, const float* lightColour)
{
    // The cap holds for each light by itself; several lights together may still exceed 255.
    k = std::min(k, 1.0);
    colour = colour + DVec(lightColour[0], lightColour[1], lightColour[2]) * k;
}

// Diffuse of the point and spot lights at offset D with attenuation a.
void addPositional(DVec& colour, const DVec& D, const DVec& N, double a, double brightness, const float* lightColour)
{
    // A positive dot product means D is not zero, so its length can be divided by.
    const double t = D.dot(N);
    if (t > 0)
        addLit(colour, t / D.length() * brightness * a, lightColour);
}

uint32_t colourWord(const DVec& c, double alpha)
{
    // Rounds to the nearest whole value after clamping. Colour (300, 127.6, -4) with alpha 255
    // becomes 0xFFFF8000.
    auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
    return byte(alpha) << 24 | byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
}
}

std::vector<DeviceTriangle> GeometryHarness::reference(P_Mesh& mesh, const P_Material& material)
{
    // Has to come first: the object-to-view matrix, the camera in object space and the lights read
    // below belong to the object last set up.
    setUpObject(mesh);
    const Matrix& m = m_driver->getObjectToViewMatrix();
    // Lighting and the back-face test run in object space, so the mesh's positions and normals are
    // used untransformed.
    const DVec camera(m_driver->getCameraInObjectSpace().translation);
    const std::vector<ViewPlane> planes = viewPlanes(m_view);
    const double cx = 0.5 * m_view.width, cy = 0.5 * m_view.height;
    const double zg = double(m_view.farZ) / (m_view.farZ - m_view.nearZ);
    const double zh = double(m_view.farZ) * m_view.nearZ / (m_view.farZ - m_view.nearZ);
    P_SourceData& source = *mesh.getSourceData();
    P_VertexBuffer& vb = source.getVertexBuffer();
    const G_FColor base = material.getColor();
    const unsigned lighting = mesh.getMaterialLightingFlags();
    // Both bits of the mask are needed; one alone gives no specular.
    const bool specularWanted = (lighting & 0x6) == 0x6;
    const G_FColor& materialSpecular = material.getSpecularColor();
    const double exponent = material.getSpecularPower();
    auto lightSpecular = [&](const float* c) {
        return DVec(c[0] * materialSpecular.r / 255.0, c[1] * materialSpecular.g / 255.0, c[2] * materialSpecular.b / 255.0);
    };

    auto vertex = [&](int e) {
        const DVec P(vb.m_pVertex[size_t(e)].position);
        const DVec N(vb.m_pVertex[size_t(e)].normal);
        const DVec toCamera = unit(camera - P);
        DVec colour(base.r, base.g, base.b);
        DVec specular;
        for (const P_MeshRenderer::Light& light : m_renderer->getLights()) {
            if (light.kind == P_MeshRenderer::Light::SPOT) {
                const P_CPUDriver::SpotLightData& s = light.spot;
                const DVec D = DVec(s.position[0], s.position[1], s.position[2]) - P;
                const DVec S(s.direction[0], s.direction[1], s.direction[2]);
                const double d2 = D.dot(D);
                // Both limits are exclusive, and the comparison uses squared distances to save the
                // root.
                if (!(s.noLightSquared < d2 && d2 < s.falloffSquared))
                    continue;
                // D points from the vertex to the light and S the way the light shines, hence the
                // minus sign. Dividing by both lengths means S need not be a unit vector.
                const double cosA = -D.dot(S) / (D.length() * S.length());
                if (!(cosA > s.cosFalloff))
                    continue;
                // Fades linearly in the squared distance: with limits 100 and 400, a squared
                // distance of 250 gives 1 - 150 / 300 = 0.5.
                double a = d2 <= s.hotspotSquared ? 1.0 : 1.0 - (d2 - s.hotspotSquared) / (double(s.falloffSquared) - s.hotspotSquared);
                // Between the two cones the light also fades linearly in the cosine: from 0.9 down
                // to 0.8, a cosine of 0.85 halves it.
                if (cosA < s.cosHotspot)
                    a *= (cosA - s.cosFalloff) / (double(s.cosHotspot) - s.cosFalloff);
                addPositional(colour, D, N, a, s.brightness, s.color);
                // The view direction is stretched to the length of D so that both count equally in
                // the half vector. The factor 0.5 does not alter the cosine, which addSpecular
                // divides by the vector's length.
                if (specularWanted)
                    addSpecular(specular, (toCamera * D.length() + D) * 0.5, N, a, s.brightness, exponent,
                                lightSpecular(s.color));
            } else if (light.kind == P_MeshRenderer::Light::POINT) {
                const P_CPUDriver::PointLightData& q = light.point;
                const DVec D = DVec(q.position[0], q.position[1], q.position[2]) - P;
                const double d2 = D.dot(D);
                // Unlike the spot light there is no inner limit; a vertex exactly at the light has
                // D = 0 and gains nothing from it.
                if (d2 >= q.falloffSquared)
                    continue;
                const double a = d2 <= q.hotspotSquared ? 1.0 : 1.0 - (d2 - q.hotspotSquared) / (double(q.falloffSquared) - q.hotspotSquared);
                addPositional(colour, D, N, a, q.brightness, q.color);
                if (specularWanted)
                    addSpecular(specular, (toCamera * D.length() + D) * 0.5, N, a, q.brightness, exponent,
                                lightSpecular(q.color));
            } else {
                const P_CPUDriver::DirectionalLightData& l = light.directional;
                const DVec L(l.direction[0], l.direction[1], l.direction[2]);
                // The direction points towards the light and is used without normalising, so its
                // length would scale the diffuse term.
                const double d = L.dot(N);
                if (d > 0)
                    addLit(colour, d * l.brightness, l.color);
                if (specularWanted)
                    addSpecular(specular, (toCamera + L) * 0.5, N, 1.0, l.brightness, exponent, lightSpecular(l.color));
            }
        }
        RefVertex r;
        // The point is a row vector multiplied from the left, so each view coordinate gathers one
        // column of the matrix plus the translation.
        r.view = DVec(P.x * m.row[0].x + P.y * m.row[1].x + P.z * m.row[2].x + m.translation.x,
                      P.x * m.row[0].y + P.y * m.row[1].y + P.z * m.row[2].y + m.translation.y,
                      P.x * m.row[0].z + P.y * m.row[1].z + P.z * m.row[2].z + m.translation.z);
        r.colour = colour;
        r.specular = specular;
        r.u = vb.getUV(e, 0).u;
        r.v = vb.getUV(e, 0).v;
        return r;
    };
    auto distance = [&](const ViewPlane& plane, const DVec& p) { return DVec(plane.n).dot(p) + plane.d; };
    auto device = [&](const RefVertex& r) {
        DeviceVertex d;
        // Clipping has already cut away everything nearer than nearZ, so a positive near distance
        // keeps z from being zero here.
        const double w = 1.0 / r.view.z;
        // The clamp catches cut points that rounding puts slightly over the edge. Screen y grows
        // downwards, so view y is subtracted.
        d.x = float(std::clamp(w * r.view.x + cx, 0.0, double(m_view.width)));
        d.y = float(std::clamp(cy - w * r.view.y, 0.0, double(m_view.height)));
        d.z = float(zg - w * zh);
        d.rhw = float(w);
        d.diffuse = colourWord(r.colour, base.a);
        d.specular = colourWord(r.specular, 0.0);  // fog 0 from the fill flags
        d.u = float(r.u);
        d.v = float(r.v);
        return d;
    };

    std::vector<DeviceTriangle> triangles;
    for (P_PolygonBuffer::Polygon* p = source.getPolygonBuffer().getFirst(); p; p = p->next) {
        // Only polygons of the given material count, so a mesh with several needs one reference
        // for each.
        if (p->material != &material || (p->flags & P_PolygonBuffer::FLAG_SKIP))
            continue;
        // The camera's signed distance from the polygon's plane: behind it or exactly in it, a
        // single-sided polygon is not drawn.
        if (!material.isDoubleSided() && camera.dot(DVec(p->normal)) + p->d <= 0)
            continue;
        const int corners = p->getCornerCount();
        // A fan around corner 0: five corners give the triangles 0 1 2, 0 2 3 and 0 3 4, each
        // clipped by itself.
        for (int j = 1; j + 1 < corners; ++j) {
            std::vector<RefVertex> list = {vertex(p->vertices[0]), vertex(p->vertices[j]), vertex(p->vertices[j + 1])};
            // Each plane cuts what the one before it left, from the last in the list back to the
            // near plane. The order affects which corner comes first, and with it how the result
            // is split into triangles.
            for (int plane = int(planes.size()) - 1; plane >= 0 && !list.empty(); --plane) {
                std::vector<RefVertex> next;
                const size_t n = list.size();
                for (size_t i = 0; i < n; ++i) {
                    // The edge runs from the previous corner to this one; for i = 0 the previous
                    // corner is the last, which closes the outline.
                    const RefVertex& S = list[(i + n - 1) % n];
                    const RefVertex& P = list[i];
                    const double s = distance(planes[size_t(plane)], S.view);
                    const double q = distance(planes[size_t(plane)], P.view);
                    // Inside is strictly negative. A triangle with only its third corner outside
                    // yields a cut, the first two corners and another cut, so four corners.
                    if (s < 0)
                        next.push_back(S);
                    // Interpolates from the inside end whichever way the edge runs, so neighbours
                    // sharing an edge get the same cut point. Distances -3 and 1 give t = -3 / -4
                    // = 0.75. The signs differ, so the divisor is not zero.
                    if ((s < 0) != (q < 0))
                        next.push_back(s < 0 ? lerp(S, P, s / (s - q)) : lerp(P, S, q / (q - s)));
                }
                list = std::move(next);
            }
            // The clipped outline is convex and is fanned again: four corners give two triangles,
            // and fewer than three give none.
            for (size_t k = 1; k + 1 < list.size(); ++k)
                triangles.push_back({{device(list[0]), device(list[k]), device(list[k + 1])}});
        }
    }
    return triangles;
}

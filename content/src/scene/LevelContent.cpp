#include "LevelContent.h"

#include "PictureWriters.h"
#include "Writer3DS.h"
#include "WriterVUE.h"

#include <px_core/G_Image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

using V = WorldVector;

V add(const V& a, const V& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V sub(const V& a, const V& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V scale(const V& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
float dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(const V& a, const V& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// ---- Pictures ----

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Smooth value noise in 0..1 with a period of `cells` cells across a picture of `size` pixels.
float noise(float x, float y, unsigned cells, uint32_t seed)
{
    const auto at = [&](int i, int j) {
        return static_cast<float>(hash(static_cast<uint32_t>(i) % cells, static_cast<uint32_t>(j) % cells, seed) & 0xFFFF)
               / 65535.0f;
    };
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = at(i, j) + (at(i + 1, j) - at(i, j)) * sx;
    const float b = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * sx;
    return a + (b - a) * sy;
}

uint8_t byte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

template <class Shade>
G_Image picture(unsigned size, Shade shade)
{
    G_Image image(size, size);
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x) {
            const V c = shade(static_cast<float>(x), static_cast<float>(y));
            image.getPixels()[y * size + x] = G_Color(byte(c[0]), byte(c[1]), byte(c[2]));
        }
    return image;
}

float grain(float x, float y, uint32_t seed)
{
    return 0.6f * noise(x / 16.0f, y / 16.0f, 8, seed) + 0.4f * noise(x / 4.0f, y / 4.0f, 32, seed + 1);
}

// Bricks of 32 x 16 pixels in running bond with light mortar.
G_Image bricks(const V& tint, uint32_t seed)
{
    return picture(128, [&](float x, float y) {
        const int row = static_cast<int>(y) / 16;
        const float bx = std::fmod(x + (row % 2 ? 16.0f : 0.0f), 32.0f), by = std::fmod(y, 16.0f);
        const bool mortar = bx < 2.0f || by < 2.0f;
        const float brick = 0.75f + 0.25f * static_cast<float>(hash(static_cast<uint32_t>((x + (row % 2) * 16) / 32), row, seed) & 255) / 255.0f;
        const float g = grain(x, y, seed);
        if (mortar)
            return V{170.0f * (0.8f + 0.3f * g), 165.0f * (0.8f + 0.3f * g), 150.0f * (0.8f + 0.3f * g)};
        return scale(tint, brick * (0.7f + 0.45f * g));
    });
}

// Large stone blocks with dark joints.
G_Image stones(uint32_t seed)
{
    return picture(128, [&](float x, float y) {
        const int row = static_cast<int>(y) / 32;
        const float bx = std::fmod(x + (row % 2 ? 24.0f : 0.0f), 48.0f), by = std::fmod(y, 32.0f);
        const float g = grain(x, y, seed);
        const float joint = (bx < 2.5f || by < 2.5f) ? 0.45f : 1.0f;
        const float block = 0.85f + 0.15f * static_cast<float>(hash(static_cast<uint32_t>((x + (row % 2) * 24) / 48), row, seed) & 255) / 255.0f;
        return scale(V{150.0f, 145.0f, 135.0f}, joint * block * (0.7f + 0.5f * g));
    });
}

// Metal wall panels with rivets and a dark seam.
G_Image panels(uint32_t seed)
{
    return picture(128, [&](float x, float y) {
        const float px = std::fmod(x, 64.0f), py = std::fmod(y, 64.0f);
        const float g = grain(x, y, seed);
        float v = 0.75f + 0.25f * g;
        if (px < 2.0f || py < 2.0f)
            v = 0.35f;
        else if (px < 4.0f || py < 4.0f)
            v = 1.05f;
        const float rx = std::fmod(px, 28.0f) - 8.0f, ry = std::fmod(py, 28.0f) - 8.0f;
        if (rx * rx + ry * ry < 5.0f)
            v = 1.2f;
        return scale(V{110.0f, 125.0f, 140.0f}, v);
    });
}

// Floor tiles of 32 pixels, two alternating colours, dark grout.
G_Image tiles(uint32_t seed)
{
    return picture(128, [&](float x, float y) {
        const int tx = static_cast<int>(x) / 32, ty = static_cast<int>(y) / 32;
        const float g = grain(x, y, seed);
        if (std::fmod(x, 32.0f) < 1.5f || std::fmod(y, 32.0f) < 1.5f)
            return V{50.0f, 50.0f, 50.0f};
        const V base = (tx + ty) % 2 ? V{150.0f, 140.0f, 120.0f} : V{95.0f, 100.0f, 110.0f};
        return scale(base, 0.8f + 0.35f * g);
    });
}

G_Image concrete(uint32_t seed)
{
    return picture(128, [&](float x, float y) {
        const float g = grain(x, y, seed);
        const float seam = std::fmod(x, 64.0f) < 1.5f ? 0.6f : 1.0f;
        return scale(V{120.0f, 118.0f, 112.0f}, seam * (0.65f + 0.5f * g));
    });
}

G_Image lamp()
{
    return picture(32, [](float x, float y) {
        const float dx = (x - 15.5f) / 16.0f, dy = (y - 15.5f) / 16.0f;
        const float edge = std::max(std::fabs(dx), std::fabs(dy));
        const float v = edge > 0.85f ? 0.35f : 1.0f - 0.3f * edge;
        return V{255.0f * v, 245.0f * v, 210.0f * v};
    });
}

// Brushed steel as a reflection picture, looked up by the surface's normal seen from the eye:
// mid grey where a face looks at the viewer, a highlight off to one side, darker towards the rim,
// so that the facets of a round column take clearly different shades.
G_Image metal(uint32_t seed)
{
    return picture(64, [&](float x, float y) {
        const float dx = (x - 31.5f) / 32.0f, dy = (y - 31.5f) / 32.0f;
        const float highlight = std::exp(-(dx - 0.35f) * (dx - 0.35f) * 25.0f - dy * dy * 4.0f);
        const float body = 0.45f * std::exp(-(dx * dx + dy * dy) * 1.5f);
        const float g = noise(x / 2.0f, y / 32.0f, 32, seed);
        const float v = (0.12f + body + 0.45f * highlight) * (0.9f + 0.2f * g);
        return V{30.0f + 160.0f * v, 33.0f + 160.0f * v, 40.0f + 165.0f * v};
    });
}

// Diamond-plate floor of the reactor room: raised, lit diamonds on dark steel, a weld seam every
// 64 pixels.
G_Image plate(uint32_t seed)
{
    return picture(128, [&](float x, float y) {
        const float g = grain(x, y, seed);
        const float u = std::fmod(x, 16.0f) - 8.0f, v = std::fmod(y + (static_cast<int>(x / 16.0f) % 2) * 8.0f, 16.0f) - 8.0f;
        const bool diamond = std::fabs(u * 0.8f + v * 0.3f) < 1.2f && std::fabs(v) < 5.0f;
        float shade = (diamond ? 1.25f : 0.8f) * (0.75f + 0.35f * g);
        if (std::fmod(x, 64.0f) < 1.5f || std::fmod(y, 64.0f) < 1.5f)
            shade = 0.45f;
        return scale(V{95.0f, 98.0f, 100.0f}, shade);
    });
}

// Yellow and black warning stripes round the reactor's core and over the doorway into its room.
G_Image hazard()
{
    return picture(64, [](float x, float y) {
        const bool yellow = std::fmod(x + y, 32.0f) < 16.0f;
        const float g = 0.85f + 0.15f * noise(x / 4.0f, y / 4.0f, 16, 11);
        return yellow ? V{220.0f * g, 175.0f * g, 30.0f * g} : V{35.0f * g, 32.0f * g, 30.0f * g};
    });
}

// A floor grate: bars, and an alpha picture that is opaque on the bars only.
G_Image grate(bool alpha)
{
    return picture(64, [alpha](float x, float y) {
        const bool bar = std::fmod(x, 8.0f) < 2.5f || std::fmod(y, 16.0f) < 2.5f || x < 3 || y < 3 || x > 60 || y > 60;
        if (alpha)
            return bar ? V{255, 255, 255} : V{0, 0, 0};
        return bar ? V{90.0f, 92.0f, 95.0f} : V{20.0f, 20.0f, 20.0f};
    });
}

G_Image crate(uint32_t seed)
{
    return picture(64, [&](float x, float y) {
        const float g = noise(x / 3.0f, y / 24.0f, 21, seed);
        const bool frame = x < 6 || y < 6 || x > 57 || y > 57 || std::fabs(x - y) < 4.0f;
        const float v = (frame ? 0.75f : 1.0f) * (0.75f + 0.35f * g);
        return V{170.0f * v, 125.0f * v, 70.0f * v};
    });
}

std::vector<uint8_t> jpeg(const G_Image& image)
{
    return writeJpeg(image, 90);
}

// ---- Geometry ----

struct Light {
    V position;
    V colour;  // 0..1
    float strength = 1.0f;
};

// A box that stops light: the bake casts a shadow ray from every lightmap texel to every light.
struct Blocker {
    V lo, hi;
    bool contains(const V& p) const
    {
        for (int a = 0; a < 3; ++a)
            if (p[a] < lo[a] || p[a] > hi[a])
                return false;
        return true;
    }
    // Whether the segment from p to q passes through the box's inside.
    bool crosses(const V& p, const V& q) const
    {
        float enter = 0.0f, leave = 1.0f;
        for (int a = 0; a < 3; ++a) {
            const float d = q[a] - p[a];
            if (std::fabs(d) < 1e-6f) {
                if (p[a] <= lo[a] || p[a] >= hi[a])
                    return false;
                continue;
            }
            float t0 = (lo[a] - p[a]) / d, t1 = (hi[a] - p[a]) / d;
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            if (enter >= leave)
                return false;
        }
        return enter < 0.999f && leave > 0.001f;
    }
};

struct Surface {
    std::string material;
    int kind = 0;
    float tile = 2.0f;  // world units per texture repeat; 0: the picture once across the quad
};

class MeshBuilder {
public:
    MeshBuilder(WorldMesh& mesh, std::vector<Light> lights, std::vector<Blocker> blockers = {})
        : m_mesh(mesh), m_lights(std::move(lights)), m_blockers(std::move(blockers))
    {
    }

    // A rectangle c0, c0 + u, c0 + u + v, c0 + v seen from the side `facing` points to.
    WorldPolygon& quad(V c0, V u, V v, const V& facing, const Surface& surface)
    {
        if (dot(cross(u, v), facing) < 0.0f)
            std::swap(u, v);
        const V corners[4] = {c0, add(c0, u), add(add(c0, u), v), add(c0, v)};
        const uint32_t first = static_cast<uint32_t>(m_mesh.vertices.size());
        for (const V& c : corners)
            m_mesh.vertices.push_back(c);
        WorldPolygon& p = m_mesh.polygons.emplace_back();
        p.set = "level";
        p.material = surface.material;
        p.surfaceKind = surface.kind;
        for (uint32_t k = 0; k < 4; ++k)
            p.edges.emplace_back(first + k, first + (k + 1) % 4);
        // First coordinate set: the texture laid on the world; second: the lightmap across.
        const V n = facing;
        const auto planar = [&](const V& c) -> std::pair<float, float> {
            if (std::fabs(n[1]) > 0.5f)
                return {c[0] / surface.tile, c[2] / surface.tile};
            if (std::fabs(n[0]) > 0.5f)
                return {c[2] / surface.tile, -c[1] / surface.tile};
            return {c[0] / surface.tile, -c[1] / surface.tile};
        };
        const float lu[4] = {0, 1, 1, 0}, lv[4] = {0, 0, 1, 1};
        for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
            WorldTriangle t{};
            for (int c = 0; c < 3; ++c) {
                const int k = tri[static_cast<size_t>(c)];
                t.corner[c] = static_cast<int32_t>(first) + k;
                const auto [tu, tv] = surface.tile > 0.0f ? planar(corners[k]) : std::pair{lu[k], lv[k]};
                t.uv0[2 * c] = tu, t.uv0[2 * c + 1] = tv;
                t.uv1[2 * c] = lu[k], t.uv1[2 * c + 1] = lv[k];
            }
            p.triangles.push_back(t);
        }
        if (surface.kind == 0)
            bake(p, corners[0], u, v, n);
        return p;
    }

private:
    // The lightmap: ambient light, and each light by its distance and angle where no blocker
    // stands between it and the texel.
    void bake(WorldPolygon& p, const V& c0, const V& u, const V& v, const V& n)
    {
        const float lengthU = std::sqrt(dot(u, u)), lengthV = std::sqrt(dot(v, v));
        const auto texels = [](float length) {
            int t = 4;
            while (t < 32 && static_cast<float>(t) < length * 3.0f)
                t *= 2;
            return t;
        };
        const int w = texels(lengthU), h = texels(lengthV);
        G_Image map(static_cast<unsigned>(w), static_cast<unsigned>(h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const V at = add(c0, add(scale(u, (static_cast<float>(i) + 0.5f) / static_cast<float>(w)),
                                         scale(v, (static_cast<float>(j) + 0.5f) / static_cast<float>(h))));
                V light{0.16f, 0.16f, 0.18f};
                const V from = add(at, scale(n, 0.02f));
                for (const Light& l : m_lights) {
                    const V d = sub(l.position, at);
                    const float distance = std::sqrt(dot(d, d));
                    const float facing = std::max(0.0f, dot(d, n) / std::max(distance, 1e-3f));
                    if (facing <= 0.0f || shadowed(from, l.position))
                        continue;
                    const float reach = l.strength * facing * 9.0f / (1.0f + 0.35f * distance * distance);
                    light = add(light, scale(l.colour, reach));
                }
                map.getPixels()[j * w + i] = G_Color(exposed(light[0]), exposed(light[1]), exposed(light[2]));
            }
        p.lightmapWidth = w;
        p.lightmapHeight = h;
        p.lightmap = map.encodeBmp24();
    }

    // Light to a lightmap byte: linear up to 200, then bending softly towards 255, so that a
    // torch beside a lamp warms the wall instead of burning it flat.
    static uint8_t exposed(float light)
    {
        const float v = light * 200.0f;
        return byte(v <= 200.0f ? v : 200.0f + 55.0f * (1.0f - std::exp(-(v - 200.0f) / 55.0f)));
    }

    bool shadowed(const V& from, const V& light) const
    {
        for (const Blocker& b : m_blockers)
            if (!b.contains(light) && !b.contains(from) && b.crosses(from, light))
                return true;
        return false;
    }

    WorldMesh& m_mesh;
    std::vector<Light> m_lights;
    std::vector<Blocker> m_blockers;
};

struct RoomStyle {
    const char* wall;
    const char* floor;
    const char* ceiling;
};

const RoomStyle STYLES[] = {
    {"stone", "tiles", "concrete"},   {"panel", "tiles", "concrete"}, {"brick", "tiles", "concrete"},
    {"stone", "concrete", "concrete"}, {"panel", "tiles", "concrete"}, {"redbrick", "tiles", "concrete"},
    {"panel", "concrete", "concrete"}, {"panel", "plate", "concrete"},
};

V lampPosition(const LevelRoomBox& r)
{
    return {0.5f * (r.x0 + r.x1), r.height - 0.25f, 0.5f * (r.z0 + r.z1)};
}

// The four walls of a box with their doorways cut out: per wall the pieces beside the doors and
// the lintels above them.
void walls(MeshBuilder& builder, const LevelRoomBox& r, int room, const std::vector<LevelDoor>& doors,
           const Surface& surface)
{
    struct Wall {
        int axis;  // the wall's plane: x = at (0) or z = at (2)
        float at;
        V inward;
        float s0, s1;
    };
    const Wall sides[4] = {{0, r.x0, {1, 0, 0}, r.z0, r.z1}, {0, r.x1, {-1, 0, 0}, r.z0, r.z1},
                           {2, r.z0, {0, 0, 1}, r.x0, r.x1}, {2, r.z1, {0, 0, -1}, r.x0, r.x1}};
    for (const Wall& wall : sides) {
        std::vector<const LevelDoor*> openings;
        for (const LevelDoor& d : doors)
            if ((d.roomA == room || d.roomB == room) && d.axis == wall.axis && d.at == wall.at)
                openings.push_back(&d);
        std::sort(openings.begin(), openings.end(), [](auto a, auto b) { return a->from < b->from; });
        const auto point = [&](float s, float y) { return wall.axis == 0 ? V{wall.at, y, s} : V{s, y, wall.at}; };
        const auto along = [&](float length) { return wall.axis == 0 ? V{0, 0, length} : V{length, 0, 0}; };
        float s = wall.s0;
        for (const LevelDoor* d : openings) {
            if (d->from > s)
                builder.quad(point(s, 0), along(d->from - s), {0, r.height, 0}, wall.inward, surface);
            builder.quad(point(d->from, d->height), along(d->to - d->from), {0, r.height - d->height, 0}, wall.inward,
                         surface);
            s = d->to;
        }
        if (wall.s1 > s)
            builder.quad(point(s, 0), along(wall.s1 - s), {0, r.height, 0}, wall.inward, surface);
    }
}

// Six planes facing inwards, one after another: in front of all of them is inside.
std::vector<WorldNode> boxTree(const LevelRoomBox& r)
{
    const std::array<std::array<double, 3>, 6> normals{{{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}}};
    const std::array<std::array<double, 3>, 6> points{{{r.x0, 0, r.z0}, {r.x0, r.height, r.z0}, {r.x0, 0, r.z0},
                                                       {r.x1, 0, r.z0}, {r.x0, 0, r.z0}, {r.x0, 0, r.z1}}};
    std::vector<WorldNode> nodes(6);
    for (int i = 0; i < 6; ++i)
        nodes[static_cast<size_t>(i)] = {normals[static_cast<size_t>(i)], points[static_cast<size_t>(i)], i < 5 ? i + 1 : -1, -1};
    return nodes;
}

// A box's five visible faces (no bottom).
void box(WorldMesh& mesh, const std::vector<Light>& lights, const std::vector<Blocker>& blockers, V lo, V hi,
         const Surface& sides, const Surface& top)
{
    MeshBuilder b(mesh, lights, blockers);
    const V size = sub(hi, lo);
    b.quad({lo[0], hi[1], lo[2]}, {size[0], 0, 0}, {0, 0, size[2]}, {0, 1, 0}, top);
    b.quad(lo, {size[0], 0, 0}, {0, size[1], 0}, {0, 0, -1}, sides);
    b.quad({lo[0], lo[1], hi[2]}, {size[0], 0, 0}, {0, size[1], 0}, {0, 0, 1}, sides);
    b.quad(lo, {0, 0, size[2]}, {0, size[1], 0}, {-1, 0, 0}, sides);
    b.quad({hi[0], lo[1], lo[2]}, {0, 0, size[2]}, {0, size[1], 0}, {1, 0, 0}, sides);
}

// Square columns in the corners and beams under the ceiling across the shorter side, every
// three units: the room's structure, part of its own mesh.
struct Structure {
    std::vector<Blocker> columns, beams;
    bool beamsAlongX;
};

Structure structureOf(const LevelRoomBox& r)
{
    Structure s;
    const float c = 0.35f;
    for (const auto& [x, z] : {std::pair{r.x0, r.z0}, std::pair{r.x1 - c, r.z0}, std::pair{r.x0, r.z1 - c},
                               std::pair{r.x1 - c, r.z1 - c}})
        s.columns.push_back({{x, 0, z}, {x + c, r.height, z + c}});
    s.beamsAlongX = (r.x1 - r.x0) <= (r.z1 - r.z0);
    const float from = s.beamsAlongX ? r.z0 : r.x0, to = s.beamsAlongX ? r.z1 : r.x1;
    for (float at = from + 3.0f; at < to - 1.0f; at += 3.0f)
        s.beams.push_back(s.beamsAlongX ? Blocker{{r.x0, r.height - 0.3f, at - 0.15f}, {r.x1, r.height, at + 0.15f}}
                                        : Blocker{{at - 0.15f, r.height - 0.3f, r.z0}, {at + 0.15f, r.height, r.z1}});
    return s;
}

void structure(WorldMesh& mesh, const std::vector<Light>& lights, const std::vector<Blocker>& blockers,
               const Structure& s)
{
    const Surface concrete{"concrete", 0, 2.0f};
    for (const Blocker& column : s.columns)
        box(mesh, lights, blockers, column.lo, column.hi, concrete, concrete);
    const bool alongX = s.beamsAlongX;
    for (const Blocker& beam : s.beams) {
        // Seen from below: the box's top lies against the ceiling, its bottom faces the floor.
        MeshBuilder b(mesh, lights, blockers);
        const V& lo = beam.lo;
        const V size = sub(beam.hi, lo);
        b.quad(lo, {size[0], 0, 0}, {0, 0, size[2]}, {0, -1, 0}, concrete);
        b.quad(lo, alongX ? V{size[0], 0, 0} : V{0, 0, size[2]}, {0, size[1], 0}, alongX ? V{0, 0, -1} : V{-1, 0, 0},
               concrete);
        b.quad(alongX ? V{lo[0], lo[1], beam.hi[2]} : V{beam.hi[0], lo[1], lo[2]},
               alongX ? V{size[0], 0, 0} : V{0, 0, size[2]}, {0, size[1], 0}, alongX ? V{0, 0, 1} : V{1, 0, 0},
               concrete);
    }
}

// Crates standing in the rooms (the first is the start hall's), lightmapped children of their
// room's mesh that also shade the room's lightmaps.
struct Crate {
    int room;
    V lo, hi;
};
const Crate CRATES[] = {
    {0, {2.0f, 0.0f, 5.0f}, {3.2f, 1.2f, 6.2f}},       {3, {-15.2f, 0.0f, 22.6f}, {-14.0f, 1.2f, 23.8f}},
    {3, {-15.1f, 1.2f, 22.8f}, {-14.1f, 2.2f, 23.8f}}, {5, {26.4f, 0.0f, 20.6f}, {27.6f, 1.2f, 21.8f}},
    {5, {25.0f, 0.0f, 20.6f}, {26.2f, 1.0f, 21.6f}},   {5, {26.5f, 1.2f, 20.8f}, {27.5f, 2.2f, 21.8f}},
    {7, {18.6f, 0.0f, 38.6f}, {19.8f, 1.2f, 39.8f}},   {7, {28.2f, 0.0f, 48.2f}, {29.4f, 1.2f, 49.4f}},
    {7, {28.3f, 1.2f, 48.3f}, {29.3f, 2.2f, 49.3f}},
};

// The big hall's round steel pillar, about its own origin and placed there.
constexpr float PILLAR_RADIUS = 0.4f, PILLAR_HEIGHT = 4.5f;
const V PILLAR_AT{-3.0f, 0.0f, 27.0f};

// What stops light in a room besides its structure.
std::vector<Blocker> propBlockers(int room)
{
    std::vector<Blocker> blockers;
    for (const Crate& c : CRATES)
        if (c.room == room)
            blockers.push_back({c.lo, c.hi});
    if (room == 2)
        blockers.push_back({add(PILLAR_AT, {-PILLAR_RADIUS, 0, -PILLAR_RADIUS}),
                            add(PILLAR_AT, {PILLAR_RADIUS, PILLAR_HEIGHT, PILLAR_RADIUS})});
    return blockers;
}

// The lights a room's lightmaps are baked from: its lamp, the torches on its walls and the
// reactor's core.
std::vector<Light> roomLights(const LevelRoomBox& r, int room)
{
    std::vector<Light> lights{{lampPosition(r), room == 5 ? V{1.0f, 0.75f, 0.5f} : V{1.0f, 0.95f, 0.85f}}};
    for (const LevelTorch& torch : levelTorches())
        if (torch.room == room)
            lights.push_back({add(torch.flame, scale(torch.facing, 0.15f)), {1.0f, 0.55f, 0.2f}, 0.3f});
    if (room == LEVEL_REACTOR_ROOM)
        lights.push_back({add(LEVEL_CORE, {0, 2.5f, 0}), {0.35f, 0.85f, 1.0f}, 1.6f});
    return lights;
}

// A faceted column: `sides` lightless, normal-mapped steel faces and a top.
void roundColumn(WorldMesh& mesh, float radius, float height, int sides)
{
    MeshBuilder b(mesh, {});
    std::vector<V> ring;
    for (int k = 0; k < sides; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
        ring.push_back({radius * std::cos(a), 0.0f, radius * std::sin(a)});
    }
    for (int k = 0; k < sides; ++k) {
        const V& p = ring[static_cast<size_t>(k)];
        const V& q = ring[static_cast<size_t>((k + 1) % sides)];
        const V mid = scale(add(p, q), 0.5f);
        b.quad(p, sub(q, p), {0, height, 0}, scale(mid, 1.0f / radius), {"metal", 5, 1.0f});
    }
    b.quad({-radius, height, -radius}, {2 * radius, 0, 0}, {0, 0, 2 * radius}, {0, 1, 0}, {"metal", 6, 1.0f});
}

}  // namespace

const LevelLayout& levelLayout()
{
    static const LevelLayout layout{
        {{-4, 4, 0, 8, 3.5f},
         {-1.5f, 1.5f, 8, 20, 3.0f},
         {-8, 8, 20, 32, 4.5f},
         {-16, -8, 22, 30, 3.5f},
         {8, 20, 25, 28, 3.0f},
         {20, 28, 20, 32, 3.5f},
         {21, 27, 32, 38, 3.0f},
         {18, 30, 38, 50, 6.0f}},
        {{0, 1, 2, 8, -0.9f, 0.9f, 2.6f},
         {1, 2, 2, 20, -0.9f, 0.9f, 2.6f},
         {3, 2, 0, -8, 25.1f, 26.9f, 2.6f},
         {2, 4, 0, 8, 25.6f, 27.4f, 2.6f},
         {4, 5, 0, 20, 25.6f, 27.4f, 2.6f},
         {5, 6, 2, 32, 23.1f, 24.9f, 2.6f},
         {6, 7, 2, LEVEL_DOOR_Z, LEVEL_DOOR_X0, LEVEL_DOOR_X1, LEVEL_DOOR_HEIGHT}},
    };
    return layout;
}

const std::vector<LevelTorch>& levelTorches()
{
    // Beside the start hall's doorway to the corridor, and beside the big hall's side doorways.
    static const std::vector<LevelTorch> torches{
        {0, {-2.0f, 2.1f, 7.8f}, {0, 0, -1}},   {0, {2.0f, 2.1f, 7.8f}, {0, 0, -1}},
        {2, {-7.8f, 2.4f, 23.5f}, {1, 0, 0}},   {2, {-7.8f, 2.4f, 28.5f}, {1, 0, 0}},
        {2, {7.8f, 2.4f, 24.0f}, {-1, 0, 0}},   {2, {7.8f, 2.4f, 29.0f}, {-1, 0, 0}},
        {6, {21.2f, 2.0f, 35.0f}, {1, 0, 0}},   {6, {26.8f, 2.0f, 35.0f}, {-1, 0, 0}},
    };
    return torches;
}

WorldFile buildLevel(const LevelLayout& layout, bool dressed)
{
    WorldFile world;
    const auto texture = [&](const char* name, const G_Image& image) { world.textures.push_back({name, jpeg(image)}); };
    texture("stone.jpg", stones(1));
    texture("panel.jpg", panels(2));
    texture("brick.jpg", bricks({150, 75, 55}, 3));
    texture("redbrick.jpg", bricks({120, 50, 45}, 4));
    texture("tiles.jpg", tiles(5));
    texture("concrete.jpg", concrete(6));
    texture("lamp.jpg", lamp());
    texture("metal.jpg", metal(7));
    texture("grate.jpg", grate(false));
    texture("grate_alpha.jpg", grate(true));
    texture("crate.jpg", crate(8));
    texture("plate.jpg", plate(9));
    texture("hazard.jpg", hazard());
    WorldMaterialSet set{"level", {}};
    for (const char* name : {"stone", "panel", "brick", "redbrick", "tiles", "concrete", "lamp", "metal", "crate", "plate", "hazard"})
        set.materials.push_back({name, std::string(name) + ".jpg", ""});
    set.materials.push_back({"grate", "grate.jpg", "grate_alpha.jpg"});
    world.sets.push_back(set);

    for (size_t i = 0; i < layout.rooms.size(); ++i) {
        const LevelRoomBox& r = layout.rooms[i];
        const RoomStyle& style = STYLES[i % std::size(STYLES)];
        WorldRoom& room = world.rooms.emplace_back();
        room.nodes = boxTree(r);
        const int index = static_cast<int>(i);
        std::vector<Light> lights;
        std::vector<Blocker> blockers;
        const Structure frame = structureOf(r);
        if (dressed) {
            lights = roomLights(r, index);
            blockers = propBlockers(index);
            blockers.insert(blockers.end(), frame.columns.begin(), frame.columns.end());
            blockers.insert(blockers.end(), frame.beams.begin(), frame.beams.end());
        }
        MeshBuilder builder(room.own, lights, blockers);
        builder.quad({r.x0, 0, r.z0}, {r.x1 - r.x0, 0, 0}, {0, 0, r.z1 - r.z0}, {0, 1, 0}, {style.floor, 0, 2.0f});
        builder.quad({r.x0, r.height, r.z0}, {r.x1 - r.x0, 0, 0}, {0, 0, r.z1 - r.z0}, {0, -1, 0},
                     {style.ceiling, 0, 3.0f});
        walls(builder, r, index, layout.doors, {style.wall, 0, 2.0f});
        if (dressed) {
            structure(room.own, lights, blockers, frame);
            // The lamp: an additive panel below the ceiling whose light shines down.
            const V at = lampPosition(r);
            WorldPolygon& lampPanel = builder.quad({at[0] - 0.5f, r.height - 0.02f, at[2] - 0.5f}, {1, 0, 0}, {0, 0, 1},
                                                   {0, -1, 0}, {"lamp", 1, 0.0f});
            lampPanel.lightColor[0] = 255, lampPanel.lightColor[1] = 240, lampPanel.lightColor[2] = 210;
            lampPanel.lightFactor = 1.0f;
            lampPanel.lightRange = 14.0f;
            lampPanel.lightDirection = {0, -1, 0};
        }
    }
    // Each doorway is an exit of both its rooms, its normal into the room that holds it.
    for (const LevelDoor& d : layout.doors) {
        WorldRoom& a = world.rooms[static_cast<size_t>(d.roomA)];
        WorldRoom& b = world.rooms[static_cast<size_t>(d.roomB)];
        const auto corner = [&](float s, float y) { return d.axis == 0 ? V{d.at, y, s} : V{s, y, d.at}; };
        const std::vector<V> points{corner(d.from, 0), corner(d.to, 0), corner(d.to, d.height), corner(d.from, d.height)};
        const V up = d.axis == 0 ? V{1, 0, 0} : V{0, 0, 1};
        const int32_t indexA = static_cast<int32_t>(a.exits.size()), indexB = static_cast<int32_t>(b.exits.size());
        a.exits.push_back({scale(up, -1.0f), d.roomB, indexB, points});
        b.exits.push_back({up, d.roomA, indexA, points});
    }
    return world;
}

WorldFile levelWorld()
{
    const LevelLayout& layout = levelLayout();
    WorldFile world = buildLevel(layout, true);
    const auto lightsOf = [&](int room) { return roomLights(layout.rooms[static_cast<size_t>(room)], room); };

    // Crates attached to their room's mesh (the start hall's first); a vent grate and a polygon
    // no one sees in the corridor; a steel pillar in the big hall (children move with their
    // room's mesh and are drawn with it).
    const std::vector<Light> unlit;
    for (const Crate& c : CRATES) {
        const std::vector<Blocker> others = [&] {
            std::vector<Blocker> b;
            for (const Blocker& blocker : propBlockers(c.room))
                if (blocker.lo != c.lo || blocker.hi != c.hi)
                    b.push_back(blocker);
            return b;
        }();
        box(world.rooms[static_cast<size_t>(c.room)].children.emplace_back(), lightsOf(c.room), others, c.lo, c.hi,
            {"crate", 0, 0.0f}, {"crate", 0, 0.0f});
    }
    {
        // The grate's material has an alpha picture: drawn through its alpha map, its lightmap
        // read and kept unused.
        WorldMesh& vent = world.rooms[1].children.emplace_back();
        MeshBuilder b(vent, unlit);
        b.quad({-0.6f, 0.01f, 13.0f}, {1.2f, 0, 0}, {0, 0, 1.2f}, {0, 1, 0}, {"grate", 0, 0.0f});
        b.quad({-1.5f, 0.0f, 14.5f}, {3.0f, 0, 0}, {0, 3.0f, 0}, {0, 0, -1}, {"concrete", 4, 2.0f});
        // A metal plate on the side room's far wall (texture alpha) and a stain on the big hall's
        // floor (multiplying).
        WorldMesh& plate = world.rooms[3].children.emplace_back();
        MeshBuilder p(plate, unlit);
        p.quad({-15.98f, 0.8f, 25.0f}, {0, 0, 2.0f}, {0, 1.4f, 0}, {1, 0, 0}, {"panel", 3, 0.0f});
        WorldMesh& stain = world.rooms[2].children.emplace_back();
        MeshBuilder(stain, unlit).quad({1.5f, 0.01f, 23.0f}, {2.5f, 0, 0}, {0, 0, 2.0f}, {0, 1, 0}, {"concrete", 2, 2.5f});
    }
    {
        // Its vertices about its own origin, placed in the hall: steel facets that take their
        // shades from the reflection picture by their normals.
        WorldMesh& pillar = world.rooms[2].children.emplace_back();
        pillar.position = PILLAR_AT;
        roundColumn(pillar, PILLAR_RADIUS, PILLAR_HEIGHT, 12);
    }
    {
        // Warning stripes round the reactor's core on the floor, and over the doorway into it.
        WorldMesh& rim = world.rooms[LEVEL_REACTOR_ROOM].children.emplace_back();
        MeshBuilder b(rim, lightsOf(LEVEL_REACTOR_ROOM));
        const float h = 2.4f, y = 0.01f;
        const V c = LEVEL_CORE;
        b.quad({c[0] - h, y, c[2] - h}, {2 * h, 0, 0}, {0, 0, 0.3f}, {0, 1, 0}, {"hazard", 0, 1.0f});
        b.quad({c[0] - h, y, c[2] + h - 0.3f}, {2 * h, 0, 0}, {0, 0, 0.3f}, {0, 1, 0}, {"hazard", 0, 1.0f});
        b.quad({c[0] - h, y, c[2] - h + 0.3f}, {0.3f, 0, 0}, {0, 0, 2 * h - 0.6f}, {0, 1, 0}, {"hazard", 0, 1.0f});
        b.quad({c[0] + h - 0.3f, y, c[2] - h + 0.3f}, {0.3f, 0, 0}, {0, 0, 2 * h - 0.6f}, {0, 1, 0}, {"hazard", 0, 1.0f});
        b.quad({22.9f, 2.6f, 38.01f}, {2.2f, 0, 0}, {0, 0.35f, 0}, {0, 0, 1}, {"hazard", 0, 1.0f});
    }
    return world;
}

const std::vector<LevelCameraKey>& levelCameraPath()
{
    // Eye height 1.7: down the corridor into the big hall, a stop facing the sentry, east along
    // the second corridor and the east room, through the alcove and the sliding door into the
    // reactor room, up to its core.
    static const std::vector<LevelCameraKey> path{
        {0.0f, {0.0f, 1.7f, 1.0f}, {0.0f, 1.7f, 30.0f}},
        {3.5f, {0.0f, 1.7f, 5.5f}, {0.0f, 1.65f, 30.0f}},
        {8.5f, {0.0f, 1.7f, 20.3f}, {-1.0f, 1.5f, 28.0f}},
        {10.5f, {0.4f, 1.7f, 22.3f}, {-2.0f, 1.3f, 28.5f}},
        {13.0f, {1.5f, 1.7f, 23.8f}, {-0.5f, 1.3f, 28.5f}},
        {15.0f, {5.0f, 1.7f, 26.0f}, {9.0f, 1.7f, 26.5f}},
        {16.5f, {8.0f, 1.7f, 26.5f}, {20.0f, 1.7f, 26.5f}},
        {20.5f, {19.0f, 1.7f, 26.5f}, {24.0f, 1.7f, 28.5f}},
        {22.5f, {23.5f, 1.7f, 28.5f}, {24.0f, 1.7f, 36.0f}},
        {25.5f, {24.0f, 1.7f, 34.5f}, {24.0f, 1.7f, 44.0f}},
        {28.0f, {24.0f, 1.7f, 40.0f}, {24.0f, 2.0f, 46.0f}},
        {30.0f, {23.2f, 1.7f, 42.2f}, {24.0f, 2.2f, 46.0f}},
    };
    return path;
}

LevelCameraKey levelCameraAt(float time)
{
    const std::vector<LevelCameraKey>& path = levelCameraPath();
    size_t k = 0;
    while (k + 2 < path.size() && path[k + 1].time <= time)
        ++k;
    const LevelCameraKey& a = path[k];
    const LevelCameraKey& b = path[k + 1];
    const float f = std::clamp((time - a.time) / (b.time - a.time), 0.0f, 1.0f);
    const auto mix = [f](const V& p, const V& q) { return add(p, scale(sub(q, p), f)); };
    return {time, mix(a.eye, b.eye), mix(a.target, b.target)};
}

std::vector<SceneFile> levelContent()
{
    const std::string objects = GAME2_OBJECTS;
    // 3D Studio axes: y and z exchanged.
    const auto studio = [](const V& v) { return M_Vector3Template<float>(v[0], v[2], v[1]); };
    const int frames = static_cast<int>(levelCameraPath().back().time * LEVEL_CAMERA_FPS) + 1;
    std::vector<VueFrame> walk(static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        const LevelCameraKey key = levelCameraAt(static_cast<float>(f) / LEVEL_CAMERA_FPS);
        VueFrame& frame = walk[static_cast<size_t>(f)];
        frame.hasCamera = true;
        frame.camera = {studio(key.eye), studio(key.target), 0.0f, 18.0f};
    }
    const std::string vue = writeVUE(walk);
    const std::string kf = "; The camera walking through the level.\n"
                           "[camera]\n{\n"
                           "    [geometry]\n    {\n        3ds = level_camera\n    }\n"
                           "    [animation]\n    {\n        index = 0\n        vue = level_camera\n"
                           "        fps = 10\n        looping = FALSE\n        removecamera = FALSE\n    }\n}\n";
    return {{"data/gamescene2/level.wld", writeWorld(levelWorld())},
            {objects + "/level_camera.3ds", write3DS(SceneModel{})},
            {objects + "/level_camera.vue", std::vector<uint8_t>(vue.begin(), vue.end())},
            {objects + "/level_camera.kf", std::vector<uint8_t>(kf.begin(), kf.end())}};
}

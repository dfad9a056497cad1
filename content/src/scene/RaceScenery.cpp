/*
 * Builds the circuit's surroundings from code: meshes, their pictures and the script text that
 * joins them, all handed to the caller's SceneOutput by addRaceScenery. Positions come from the
 * shared Circuit and the grid slots of RaceRun, so the road, barriers, grid marks and umbrellas
 * follow a change of layout. The road, ground and trees are each built twice, as coarse meshes
 * under plain names and as levels whose names add "lod_" and a number; pivots and names must agree
 * between the two. lodMeshes gives the plain names in drawing order. Tiles and groves are built
 * once and kept, so the models and the name list see the same ones.
 */
#include "RaceScenery.h"

#include "RaceCircuit.h"
#include "ScenePictures.h"
#include "SceneShapes.h"
#include "WriterScript.h"
#include "WriterVUE.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double PI = 3.14159265358979323846;
// The tarmac's edges lie at 0 and the pit lane at -0.01, so both stay above the flat grass. Boxes
// that stand on the grass start at this height to leave no slit under them.
constexpr float GROUND_Z = -0.06f;  // the grass beside the tarmac, just under it

Vec3 vec(double x, double y, double z)
{
    return Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

double smoothstep(double x)
{
    // Clamping makes distances short of the ramp give 0 and those past it give 1. The curve is
    // level at both ends, so a hill starts and stops without a crease: 0.25 gives 0.0625 x 2.5 =
    // 0.156.
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// A quad with its own texture coordinates, corners in order round it, wound to face `facing`.
void addQuad(SceneMesh& mesh, const Vec3 (&p)[4], const float (&u)[4], const float (&v)[4], const Vec3& facing,
             int material, uint32_t smoothing = 1)
{
    // The normal comes from the first three corners alone, so these must not lie on one line, and
    // the fourth should lie near their plane.
    const Vec3 a = p[1] - p[0], b = p[2] - p[0];
    const Vec3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    // Only the sign of the dot product counts, so `facing` needs no unit length and may be a rough
    // direction, such as one towards the road.
    const bool flip = Vec3::dot(n, facing) < 0;
    // Each quad gets four vertices of its own, so neighbouring quads share positions but no
    // indices.
    int index[4];
    for (int k = 0; k < 4; ++k)
        index[k] = mesh.addVertex(p[k].x, p[k].y, p[k].z);
    // The quad is split into triangles 0 1 2 and 0 2 3. A flip swaps the last two corners of each,
    // and as the texture coordinates are looked up through the same `c`, they stay with their
    // corners.
    for (int t = 1; t <= 2; ++t) {
        int c[3] = {0, t, t + 1};
        if (flip)
            std::swap(c[1], c[2]);
        mesh.addFace(index[c[0]], index[c[1]], index[c[2]], smoothing, material, {u[c[0]], u[c[1]], u[c[2]]},
                     {v[c[0]], v[c[1]], v[c[2]]});
    }
}

// The texture coordinates of a box's faces set from its corners: u along `along` (x or y) over
// `uLength`, v down from the top.
void mapBoxSides(SceneMesh& mesh, size_t firstFace, bool alongX, float from, float uLength, float top, float height)
{
    // Runs to the end of the face list, so call it straight after adding the box, with `firstFace`
    // taken just before; later faces would be remapped too. Top and bottom faces are also
    // remapped, each at one constant v.
    for (size_t f = firstFace; f < mesh.faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = mesh.positions[static_cast<size_t>(mesh.faces[f].corners[k])];
            mesh.faces[f].u[k] = ((alongX ? p.x : p.y) - from) / uLength;
            mesh.faces[f].v[k] = (top - p.z) / height;
        }
}

// --- the ground --------------------------------------------------------------------------------

double groundHeight(double x, double y)
{
    // The height depends on x and y alone, so tiles and levels that share a point agree on it.
    // Both formulas give GROUND_Z near the centre line, so there is no step where inside turns to
    // outside.
    const Circuit& c = Circuit::get();
    const double d = c.distanceTo(x, y);
    // Flat up to 32 m from the centre line and at full height from 72 m, where the mounds are 0.4
    // to 2 m high. Barriers stand at most 23.2 m out, so they are on the flat part.
    if (c.inside(x, y))  // low mounds in the infield
        return GROUND_Z + smoothstep((d - 32.0) / 40.0) * (1.2 + 0.8 * std::sin(x / 23.0) * std::cos(y / 19.0));
    // Outside, the hills start at 34 m and reach their full 10 to 34 m of height at 144 m.
    // Squaring the rise keeps their foot low: at 89 m smoothstep gives 0.5, so a quarter of the
    // height.
    const double rise = smoothstep((d - 34.0) / 110.0);
    return GROUND_Z + rise * rise * (22.0 + 12.0 * std::sin(x / 47.0) * std::cos(y / 61.0));
}

// The ground covers 160 x 5.5 = 880 m in x and 120 x 5.5 = 660 m in y. In tiles of 16 cells that
// is ten columns and eight rows, the last row only 8 cells deep.
constexpr double GROUND_X0 = -470, GROUND_Y0 = -230, CELL = 5.5;
constexpr int CELLS_X = 160, CELLS_Y = 120, TILE_CELLS = 16;

// The ground in tiles of 16 cells, so that what lies behind the camera is culled as a whole;
// each tile in three levels, finer near the camera: cells of a half, three quarters and four CELLs.
constexpr int GROUND_LEVELS = 3;
// In units of CELL, so the quads are about 2.75 m, 4.1 m and 22 m wide. The last entry is also
// what the plain tiles are built from.
constexpr double LEVEL_CELL[GROUND_LEVELS] = {0.5, 0.75, 4.0};
// Metres the skirt hangs down. It has to exceed the height difference between two levels along a
// shared edge, or the gap shows below it.
constexpr float SKIRT = 2.5f;

// A tile is a rectangle of the common cell grid. Its name is used for the coarse mesh, as the stem
// of the level names and in lodMeshes.
struct GroundTile {
    std::string name;
    int i0, j0, cellsX, cellsY;  // in CELLs
};

const std::vector<GroundTile>& groundTiles()
{
    static const std::vector<GroundTile> tiles = [] {
        std::vector<GroundTile> list;
        // Tiles are numbered row by row along x, from "ground00" to "ground79". The size is read
        // before the push, so the number equals the tile's index in the list.
        for (int tj = 0; tj < CELLS_Y; tj += TILE_CELLS)
            for (int ti = 0; ti < CELLS_X; ti += TILE_CELLS)
                list.push_back({(list.size() < 10 ? "ground0" : "ground") + std::to_string(list.size()), ti, tj,
                                std::min(TILE_CELLS, CELLS_X - ti), std::min(TILE_CELLS, CELLS_Y - tj)});
        return list;
    }();
    return tiles;
}

// The middle of the tile at the flat ground's height, whatever hill stands there. It depends on
// the tile alone, so the coarse mesh and its levels share one pivot.
Vec3 groundCentre(const GroundTile& t)
{
    return vec(GROUND_X0 + (t.i0 + t.cellsX * 0.5) * CELL, GROUND_Y0 + (t.j0 + t.cellsY * 0.5) * CELL, GROUND_Z);
}

// One level of a tile: its grid, and a skirt hanging from its edges that hides the cracks where
// it meets a coarser or finer neighbour.
SceneMesh groundLevel(const GroundTile& t, double cell, const std::string& name, int material)
{
    SceneMesh mesh;
    mesh.name = name;
    mesh.pivot = groundCentre(t);
    // Cell counts are rounded down and the cells stretched to fill the tile: 16 cells at 0.75 give
    // 21 rather than 21.33. The short last row gets 16, 10 and 2 rows of quads in the three
    // levels. At least one is kept for a tile smaller than the cell.
    const int ni = std::max(1, static_cast<int>(t.cellsX / cell)), nj = std::max(1, static_cast<int>(t.cellsY / cell));
    // Positions are taken as a share of the tile's width and not by adding up cell sizes, so the
    // last column falls on the next tile's first one at any level.
    const auto point = [&](int i, int j) {
        const double x = GROUND_X0 + (t.i0 + t.cellsX * static_cast<double>(i) / ni) * CELL;
        const double y = GROUND_Y0 + (t.j0 + t.cellsY * static_cast<double>(j) / nj) * CELL;
        return vec(x, y, groundHeight(x, y));
    };
    // Texture coordinates come from world positions, one repeat in 16 m, so the grass runs on
    // across tiles and does not shift between levels. `drop` moves v down the skirt; without it a
    // skirt along x would smear a single row of the picture.
    const auto uv = [](const Vec3& p, float drop, float& u, float& v) {
        u = p.x / 16.0f;
        v = (p.y + drop) / 16.0f;
    };
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) {
            const Vec3 q[4] = {point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)};
            float u[4], v[4];
            for (int k = 0; k < 4; ++k)
                uv(q[k], 0, u[k], v[k]);
            addQuad(mesh, q, u, v, {0, 0, 1}, material);
        }
    // The skirt has smoothing group 2 and the grass group 1, so the vertical faces do not bend the
    // shading at the tile's edge.
    const auto skirt = [&](const Vec3& a, const Vec3& b, const Vec3& outward) {
        const Vec3 q[4] = {a, b, b - Vec3(0, 0, SKIRT), a - Vec3(0, 0, SKIRT)};
        float u[4], v[4];
        for (int k = 0; k < 4; ++k)
            uv(q[k], k < 2 ? 0 : SKIRT, u[k], v[k]);
        addQuad(mesh, q, u, v, outward, material, 2);
    };
    // Skirt pieces use the same divisions as the grid, so their top edges follow the surface
    // exactly on all four sides.
    for (int i = 0; i < ni; ++i) {
        skirt(point(i, 0), point(i + 1, 0), {0, -1, 0});
        skirt(point(i, nj), point(i + 1, nj), {0, 1, 0});
    }
    for (int j = 0; j < nj; ++j) {
        skirt(point(0, j), point(0, j + 1), {-1, 0, 0});
        skirt(point(ni, j), point(ni, j + 1), {1, 0, 0});
    }
    return mesh;
}

SceneModel groundModel(bool levels)
{
    SceneModel model;
    model.materials = {{"grass", "grass.jpg"}};
    for (const GroundTile& tile : groundTiles()) {
        // The plain model has one coarse mesh for each tile, under the tile's own name. The levels
        // model has three, such as "ground07lod_1" to "ground07lod_3", finest first.
        if (!levels) {
            model.meshes.push_back(groundLevel(tile, LEVEL_CELL[GROUND_LEVELS - 1], tile.name, 0));
            continue;
        }
        for (int level = 0; level < GROUND_LEVELS; ++level)
            model.meshes.push_back(groundLevel(tile, LEVEL_CELL[level], tile.name + "lod_" + std::to_string(level + 1), 0));
    }
    return model;
}

// --- the circuit ----------------------------------------------------------------------------

enum CircuitMaterial { TARMAC, KERB, GRAVEL, TYRES, ARMCO, BOARDS, PAINT };

// The main straight's pit side has the pit wall, not a barrier.
constexpr double PIT_FROM = -118, PIT_TO = 148;

// Index arithmetic round the closed circuit. It is done in signed numbers because i + k may fall
// below zero: with n = 620, i = 3 and k = -12 give 611. n is added only once, so k must not be
// below -n.
size_t wrap(size_t i, int k, size_t n)
{
    return static_cast<size_t>((static_cast<long>(i) + k + static_cast<long>(n)) % static_cast<long>(n));
}

struct Roadside {
    double kerb = 0;     // 0 to 1
    double gravel[2] = {0, 0};   // width on the right (0) and the left (1)
    double barrier[2] = {0, 0};  // lateral distance
};

// Works in two passes: first each sample alone picks its kerb, gravel and barrier, then the
// barriers are evened out along the road and the gravel is cut back to fit them.
std::vector<Roadside> roadsides()
{
    const Circuit& c = Circuit::get();
    const size_t n = c.samples();
    std::vector<Roadside> sides(n);
    for (size_t i = 0; i < n; ++i) {
        const double s = static_cast<double>(i) * c.step(), k = c.cornering(s);
        Roadside& r = sides[i];
        // Kerbs begin at a radius of 260 m and are full from about 181 m. Gravel begins at 400 m
        // and has its full 15 m from about 293 m, so wherever there is a kerb the gravel is
        // already at full width.
        r.kerb = std::clamp((std::fabs(k) - 1.0 / 260) * 600, 0.0, 1.0);
        // Gravel on the outside of a corner: the right-hand side of a left-hander.
        r.gravel[k > 0 ? 0 : 1] = std::clamp((std::fabs(k) - 1.0 / 400) * 1100, 0.0, 1.0) * 15.0;
        for (int side = 0; side < 2; ++side) {
            const double sign = side ? 1.0 : -1.0;
            // The kerb's outer edge at 7.2 m, then the gravel or at least 6 m of room, then 1 m
            // more: 14.2 m beside a straight and 23.2 m behind full gravel.
            double wanted = 7.2 + std::max(r.gravel[side], 6.0) + 1.0;
            // Never onto another part of the circuit (the hairpin's legs, the inner loop).
            for (; wanted > 8.0; wanted -= 0.5) {
                double x, y;
                c.offset(s, sign * wanted, x, y);
                // A point `wanted` metres out should be about that far from the whole circuit; if
                // it is nearer, another stretch of road is close and the barrier steps in by half
                // a metre. Beyond 11 m a clearance of 10.7 m is enough. The 0.3 m allows for
                // measuring to chords between samples. If nothing fits, the search ends between
                // 7.5 and 8 m, still outside the kerb.
                if (c.distanceTo(x, y) >= std::min(wanted, 11.0) - 0.3)
                    break;
            }
            r.barrier[side] = wanted;
        }
    }
    // A barrier drawn back somewhere comes back in smoothly on both sides of it.
    for (int side = 0; side < 2; ++side) {
        // Each sample takes the smallest distance within 12 samples, about 24 m, either way. The
        // results go to a separate array, as lowering values in place would let one narrow spot
        // spread round the circuit.
        std::vector<double> b(n);
        for (size_t i = 0; i < n; ++i) {
            double low = sides[i].barrier[side];
            for (int k = -12; k <= 12; ++k)
                low = std::min(low, sides[wrap(i, k, n)].barrier[side]);
            b[i] = low;
        }
        // The mean reaches 6 samples and the minimum before it 12, so each value averaged here
        // already took this sample's own limit into account. The smoothed barrier therefore never
        // stands farther out than the clearance search allowed.
        for (size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (int k = -6; k <= 6; ++k)
                sum += b[wrap(i, k, n)];
            sides[i].barrier[side] = sum / 13.0;
            // Leaves 1.5 m between the gravel, which starts at 7.2 m, and the barrier. Where the
            // barrier is nearer than 8.7 m the width comes out negative, which trackSection treats
            // as none.
            sides[i].gravel[side] = std::min(sides[i].gravel[side], sides[i].barrier[side] - 8.7);
        }
    }
    return sides;
}

bool onPitSide(double s, int side)
{
    return side == 1 && s > PIT_FROM && s < PIT_TO;
}

// The circuit's 620 samples divide into sections of 38 or 39. More sections would mean more names
// in lodMeshes; the padding in trackSectionName covers two digits.
constexpr size_t TRACK_SECTIONS = 16;

std::string trackSectionName(size_t section)
{
    return (section < 10 ? "track0" : "track") + std::to_string(section);
}

// One section of the circuit (tarmac, kerbs, gravel, barriers) from every `stride`th sample, the
// tarmac in `strips` strips across; the advertising boards go to `board` when given.
SceneMesh trackSection(size_t section, const std::vector<Roadside>& sides, size_t stride, int strips, const std::string& name,
                       SceneMesh* board)
{
    const Circuit& c = Circuit::get();
    const size_t n = c.samples();
    // The road's own coordinates: sample number along it, metres to the left of the centre line,
    // and height. Everything in the section is placed through this, so it bends with the road.
    const auto point = [&c](size_t i, double lateral, double z) {
        double x, y;
        c.offset(static_cast<double>(i) * c.step(), lateral, x, y);
        return vec(x, y, z);
    };
    const Vec3 up(0, 0, 1);
    // The end of a section is computed by the same division as the start of the next, so
    // neighbours meet at a common sample although their lengths differ.
    const size_t first = section * n / TRACK_SECTIONS, end = (section + 1) * n / TRACK_SECTIONS;
    SceneMesh mesh;
    mesh.name = name;
    // The middle sample on the centre line, independent of stride and strips, so both levels and
    // the plain mesh have the same pivot.
    mesh.pivot = point((first + end) / 2, 0, 0);
    for (size_t i = first; i < end; i += stride) {
        // The last step is cut short at the section's end when the stride does not divide it:
        // section 1 runs from sample 38 to 77, so a stride of 2 gives nineteen full quads and one
        // of a single sample. The modulo joins the last section to sample 0.
        const size_t j = std::min(i + stride, end) % n;
        // The end distance uses the index before wrapping. With the wrapped one, the last quad of
        // the lap would run its texture from the full length back to 0, squeezing the whole lap's
        // repeats into it.
        const double s0 = static_cast<double>(i) * c.step(), s1 = static_cast<double>(std::min(i + stride, end)) * c.step();
        const auto along = [](double s, double per) { return static_cast<float>(s / per); };
        // Tarmac with a slight crown, the texture running along.
        const auto crown = [](double lateral) { return 0.05 * (1.0 - lateral * lateral / 36.0); };
        // Four strips have edges at -6, -3, 0, 3 and 6 m with heights 0, 0.0375, 0.05, 0.0375 and
        // 0. Two strips keep only the 0, 0.05, 0 of these, so the levels agree at the centre and
        // at the road's edges.
        const double width = 2 * Circuit::HALF_WIDTH / strips;
        for (int strip = 0; strip < strips; ++strip) {
            const double lateral = -Circuit::HALF_WIDTH + strip * width, l1 = lateral + width;
            const Vec3 q[4] = {point(i, lateral, crown(lateral)), point(j, lateral, crown(lateral)), point(j, l1, crown(l1)),
                               point(i, l1, crown(l1))};
            // u runs from -1 to 1 across the road, one repeat of the picture to each half, and the
            // picture repeats every 8 m along it.
            const float u0 = static_cast<float>(lateral / 6.0), u1 = static_cast<float>(l1 / 6.0);
            addQuad(mesh, q, {u0, u0, u1, u1}, {along(s0, 8), along(s1, 8), along(s1, 8), along(s0, 8)}, up, TARMAC);
        }
        const Roadside& a = sides[i];
        const Roadside& b = sides[j];
        for (int side = 0; side < 2; ++side) {
            const double sign = side ? 1.0 : -1.0, edge = Circuit::HALF_WIDTH;
            if (a.kerb > 0 || b.kerb > 0) {
                // A kerb rising a little towards the grass.
                const double w0 = 1.2 * a.kerb, w1 = 1.2 * b.kerb;
                // Full width is 1.2 m, climbing from 1 cm at the road to 6 cm at the outside. The
                // picture is half red and half white and repeats every 3 m, so each block is 1.5 m
                // long.
                const Vec3 q[4] = {point(i, sign * edge, 0.01), point(j, sign * edge, 0.01),
                                   point(j, sign * (edge + w1), 0.06), point(i, sign * (edge + w0), 0.06)};
                addQuad(mesh, q, {along(s0, 3), along(s1, 3), along(s1, 3), along(s0, 3)}, {0, 0, 1, 1}, up, KERB);
            }
            // Gravel is laid when either end has more than half a metre, so that it tapers out. It
            // starts where a full kerb ends, and max() turns the negative widths from roadsides
            // into an edge of zero width.
            if (a.gravel[side] > 0.5 || b.gravel[side] > 0.5) {
                const double from = edge + 1.2, g0 = from + std::max(a.gravel[side], 0.0),
                             g1 = from + std::max(b.gravel[side], 0.0);
                const Vec3 q[4] = {point(i, sign * from, 0.02), point(j, sign * from, 0.02), point(j, sign * g1, 0.02),
                                   point(i, sign * g0, 0.02)};
                float u[4], v[4];
                for (int k = 0; k < 4; ++k) {
                    u[k] = q[k].x / 5.0f;
                    v[k] = q[k].y / 5.0f;
                }
                addQuad(mesh, q, u, v, up, GRAVEL, 2);
            }
            if (onPitSide(s0, side))
                continue;
            // The barrier: tyres behind gravel, boards along the straights' outside, armco elsewhere.
            const bool tyres = std::max(a.gravel[side], b.gravel[side]) > 3.0;
            // Tyres come first, wherever the gravel at either end is wider than 3 m. Boards need
            // the right-hand side and a smoothed radius above 600 m; what is left gets armco.
            const bool boards = !tyres && side == 0 && std::fabs(c.cornering(s0)) < 1.0 / 600;
            const double height = tyres ? 1.0 : 1.1;
            const Vec3 q[4] = {point(i, sign * a.barrier[side], 0), point(j, sign * b.barrier[side], 0),
                               point(j, sign * b.barrier[side], height), point(i, sign * a.barrier[side], height)};
            // Both points have z 0, so this is level and points from the barrier to the centre
            // line, which turns the barrier's front to the road on either side.
            const Vec3 towards = point(i, 0, 0) - q[0];
            // Without a `board` mesh this stretch is left out altogether. The levels rely on that:
            // the boards sit in one mesh of their own that is not replaced, and drawing them in
            // the levels as well would double them.
            if (boards) {
                if (board)
                    addQuad(*board, q, {along(s0, 8), along(s1, 8), along(s1, 8), along(s0, 8)}, {1, 1, 0, 0}, towards, BOARDS, 4);
            } else if (tyres)
                addQuad(mesh, q, {along(s0, 1.2), along(s1, 1.2), along(s1, 1.2), along(s0, 1.2)}, {1, 1, 0, 0}, towards, TYRES, 4);
            else
                addQuad(mesh, q, {along(s0, 4), along(s1, 4), along(s1, 4), along(s0, 4)}, {1, 1, 0, 0}, towards, ARMCO, 4);
        }
    }
    return mesh;
}

// The order must be that of CircuitMaterial, because faces store only the index. Both circuit
// models use this one list.
std::vector<SceneMaterial> circuitMaterials()
{
    return {{"tarmac", "tarmac.jpg"}, {"kerb", "kerbs.pcx"},     {"gravel", "gravel.jpg"}, {"tyres", "tyrewall.tga"},
            {"armco", "armco.tga"},   {"boards", "boards.tga"}, {"paint", "lines.tga"}};
}

// The circuit's sections in two levels: every sample near the camera, every other one and the
// tarmac in half the strips farther off.
SceneModel trackLevels()
{
    SceneModel model;
    model.materials = circuitMaterials();
    // Computed once for all sections, as each trial distance in it walks the whole circuit twice
    // over: once to sample the point's clearance at every segment, then again for the next half
    // metre in.
    const std::vector<Roadside> sides = roadsides();
    for (size_t section = 0; section < TRACK_SECTIONS; ++section) {
        model.meshes.push_back(trackSection(section, sides, 1, 4, trackSectionName(section) + "lod_1", nullptr));
        model.meshes.push_back(trackSection(section, sides, 2, 2, trackSectionName(section) + "lod_2", nullptr));
    }
    return model;
}

// The sections the levels replace (as their far level), the boards and the grid's paint.
SceneModel circuitModel()
{
    SceneModel model;
    model.materials = circuitMaterials();
    const Circuit& c = Circuit::get();
    const std::vector<Roadside> sides = roadsides();
    const Vec3 up(0, 0, 1);
    SceneMesh board;
    board.name = BOARD_MESH;
    // Built with the same stride and strips as "lod_2", but under the plain names. All sections
    // add their boards to the one `board` mesh, so it can be moved into the model only after this
    // loop.
    for (size_t section = 0; section < TRACK_SECTIONS; ++section)
        model.meshes.push_back(trackSection(section, sides, 2, 2, trackSectionName(section), &board));
    model.meshes.push_back(std::move(board));

    // The start line and the grid slots' marks, painted on the tarmac.
    SceneMesh marks;
    marks.name = "gridmarks";
    // Paints a rectangle given by distance along the circuit and lateral offset. Just the four
    // corners follow the road, so it suits short marks or straight stretches.
    const auto paint = [&](double s0, double s1, double l0, double l1) {
        Vec3 q[4];
        const double corners[4][2] = {{s0, l0}, {s1, l0}, {s1, l1}, {s0, l1}};
        for (int k = 0; k < 4; ++k) {
            double x, y;
            c.offset(corners[k][0], corners[k][1], x, y);
            q[k] = vec(x, y, 0.012);
        }
        addQuad(marks, q, {0, 1, 1, 0}, {0, 0, 1, 1}, up, PAINT);
    };
    // The start line is 1.2 m deep and spans the tarmac. Negative distances are fine here, because
    // Circuit::at wraps them.
    paint(-0.6, 0.6, -Circuit::HALF_WIDTH, Circuit::HALF_WIDTH);
    for (int car = 0; car < 6; ++car) {
        double s, lateral;
        RaceRun::gridSlot(car, s, lateral);
        // Each slot is a bracket open to the rear: a bar across from 2.3 to 2.6 m ahead of the
        // slot's position, and two sides 3.1 m long that run back from it.
        paint(s + 2.3, s + 2.6, lateral - 1.2, lateral + 1.2);
        paint(s - 0.5, s + 2.6, lateral - 1.2, lateral - 0.95);
        paint(s - 0.5, s + 2.6, lateral + 0.95, lateral + 1.2);
    }
    model.meshes.push_back(std::move(marks));
    return model;
}

// --- the stands, the pits, the flag -----------------------------------------------------------

enum SceneryMaterial { GRASS, STAND, CROWD, CONCRETE, GARAGE, ROOF, BARK, BANNER, PITLANE };

void addStand(SceneMesh& stands, SceneMesh& crowd, float x0, float x1)
{
    // Tiers rising away from the main straight's outside (-y), the crowd on every tier facing the track.
    constexpr int TIERS = 8;
    // Each tier is 1.4 m deep and 0.9 m higher than the one in front. Tier 0 spans y -20.4 to -19
    // with its top at 0.8 m, tier 7 spans -30.2 to -28.8 with its top at 7.1 m.
    for (int tier = 0; tier < TIERS; ++tier) {
        const float y1 = -19.0f - 1.4f * static_cast<float>(tier), y0 = y1 - 1.4f;
        const float top = 0.8f + 0.9f * static_cast<float>(tier);
        // Every tier is a box down to the ground, so the steps leave no gap between them.
        addBox(stands, {x0, y0, GROUND_Z}, {x1, y1, top}, STAND, 0.25f);
        // The crowd is one upright strip for each tier, 1 m high and set 0.55 m behind the front
        // edge, so the tier's step shows before it.
        const float y = y1 - 0.55f;
        const Vec3 q[4] = {{x0, y, top}, {x1, y, top}, {x1, y, top + 1.0f}, {x0, y, top + 1.0f}};
        // The picture repeats every 5 m, ten times along a 50 m stand. The shift of 0.37 for each
        // tier keeps the same spectators from standing in columns above one another.
        const float u0 = x0 / 5.0f + static_cast<float>(tier) * 0.37f, u1 = u0 + (x1 - x0) / 5.0f;
        addQuad(crowd, q, {u0, u1, u1, u0}, {1, 1, 0, 0}, {0, 1, 0}, CROWD);
    }
    const float back = -19.0f - 1.4f * TIERS;
    // The back and side walls enclose the eight tiers, which end at y -30.2, and carry the roof at
    // 10.5 m. The roof reaches to y -17.5, 1.5 m in front of the lowest tier.
    addBox(stands, {x0, back - 0.6f, GROUND_Z}, {x1, back, 10.5f}, CONCRETE, 0.25f);
    addBox(stands, {x0 - 0.6f, back, GROUND_Z}, {x0, -19.0f, 10.5f}, CONCRETE, 0.25f);
    addBox(stands, {x1, back, GROUND_Z}, {x1 + 0.6f, -19.0f, 10.5f}, CONCRETE, 0.25f);
    addBox(stands, {x0 - 0.6f, back - 0.6f, 10.5f}, {x1 + 0.6f, -17.5f, 11.0f}, ROOF, 0.1f);
}

void addPits(SceneMesh& pits)
{
    // The pit lane's tarmac (with its entry and exit), the pit wall and the row of garages.
    const Vec3 up(0, 0, 1);
    // The lane's pieces lie 1 cm under the road's edge and 5 cm over the grass, so they do not
    // share a plane with either.
    const auto flat = [&pits, &up](std::vector<Vec3> corners) {
        addPolygon(pits, corners, up, 1, PITLANE, 0.1f);
    };
    // The entry widens from 1 m at x -150 to the lane's 9.5 m at x -118, and the exit narrows in
    // the same way from x 120 to 150. The pieces share their end corners, so no grass shows
    // between them.
    flat({{-150, 7.0f, -0.01f}, {-118, 9.5f, -0.01f}, {-118, 19, -0.01f}, {-150, 8.0f, -0.01f}});
    flat({{-118, 9.5f, -0.01f}, {120, 9.5f, -0.01f}, {120, 19, -0.01f}, {-118, 19, -0.01f}});
    flat({{120, 9.5f, -0.01f}, {150, 7.0f, -0.01f}, {150, 8.0f, -0.01f}, {120, 19, -0.01f}});
    addBox(pits, {-112, 8.2f, GROUND_Z}, {114, 8.8f, 1.0f}, CONCRETE, 0.25f);
    constexpr float FRONT = 21, BACK = 33, TOP = 7;
    constexpr float X0 = -105, X1 = 105, BAY = 10.5f;
    // Taken before the garage box is added, so that mapBoxSides leaves the pit wall and lane
    // alone. The front is 210 m long and a bay 10.5 m, which gives twenty repeats of the one-bay
    // picture; v goes from 0 at the roof to about 1.009 just below ground.
    size_t first = pits.faces.size();
    addBox(pits, {X0, FRONT, GROUND_Z}, {X1, BACK, TOP}, GARAGE, 0.1f);
    mapBoxSides(pits, first, true, X0, BAY, TOP, TOP);
    // The roof stands out 3 m over the front of the garages, to y 18, and the upper storey sits on
    // top of its slab.
    addBox(pits, {X0 - 0.5f, FRONT - 3.0f, TOP}, {X1 + 0.5f, BACK, TOP + 0.5f}, ROOF, 0.1f);
    addBox(pits, {-60, FRONT + 2.0f, TOP + 0.5f}, {40, BACK - 2.0f, TOP + 4.0f}, STAND, 0.25f);
}

// A marshal's post with a waving flag beside turn one: hidden by the scripts later on.
SceneMesh flagMesh()
{
    const Circuit& c = Circuit::get();
    double x, y;
    // 190 m past the start line is inside turn one, and 27 m to the right is outside it. The
    // farthest barrier is at 23.2 m, so the post stands behind it.
    c.offset(190.0, -27.0, x, y);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(groundHeight(x, y));
    SceneMesh flag;
    flag.name = "flag";
    addBox(flag, {fx - 0.08f, fy - 0.08f, fz}, {fx + 0.08f, fy + 0.08f, fz + 5.0f}, BARK, 0.5f);
    // The cloth faces -x, towards cars coming down the main straight, which head +x. It has a
    // smoothing group and material of its own, apart from the post.
    addPolygon(flag, {{fx, fy + 0.08f, fz + 3.4f}, {fx, fy + 2.6f, fz + 3.4f}, {fx, fy + 2.6f, fz + 5.0f}, {fx, fy + 0.08f, fz + 5.0f}},
               {-1, 0, 0}, 4, BANNER, 0.3f);
    return flag;
}

SceneModel sceneryModel()
{
    SceneModel model;
    // The order must be that of SceneryMaterial, since addStand, addPits and flagMesh pass those
    // values as indices.
    model.materials = {{"grass", "grass.jpg"}, {"stand", "stand.tga"},  {"crowd", "crowd.tga"}, {"concrete", "concrete.jpg"},
                       {"garage", "garage.tga"}, {"roof", "roof.tga"}, {"bark", "post.tga"},   {"banner", "banner.tga"},
                       {"pitlane", "tarmac.jpg"}};
    SceneMesh stands, crowd, pits;
    stands.name = "stands";
    crowd.name = "crowd";
    pits.name = "pits";
    // The two stands leave a gap from x -32 to -8, with the start line at about -20 in its middle.
    addStand(stands, crowd, -82.0f, -32.0f);
    addStand(stands, crowd, -8.0f, 42.0f);
    addPits(pits);
    model.meshes.push_back(std::move(stands));
    model.meshes.push_back(std::move(crowd));
    model.meshes.push_back(std::move(pits));
    model.meshes.push_back(flagMesh());
    return model;
}

// --- the start gantry and the grid crew ----------------------------------------------------

SceneModel gantryModel()
{
    SceneModel model;
    model.materials = {{"bark", "post.tga"}, {"banner", "banner.tga"}, {"startlight", "startlit.tga"}};
    // Indices into this model's own short list. BARK and BANNER from SceneryMaterial count
    // positions in another list and would point past the end of this one.
    constexpr int BARK_M = 0, BANNER_M = 1, LIGHT = 2;
    // Read from the circuit and not from START_X, because the start line falls on a whole sample
    // and so may lie a little off the nominal place. The gantry is 0.8 m past it, and 7.6 m to
    // each side keeps the legs off the 6 m of tarmac.
    const float gx = static_cast<float>(Circuit::get().at(0).x) + 0.8f, w = 7.6f;
    SceneMesh gantry;
    gantry.name = "gantry";
    addBox(gantry, {gx - 0.3f, -w, 0.0f}, {gx + 0.3f, -w + 0.6f, 7.0f}, BARK_M, 0.5f);
    addBox(gantry, {gx - 0.3f, w - 0.6f, 0.0f}, {gx + 0.3f, w, 7.0f}, BARK_M, 0.5f);
    // Marks the beam's first face, so that the banner is stretched once over its 15.2 m width and
    // 1.6 m height while the legs keep their mapping.
    const size_t beam = gantry.faces.size();
    addBox(gantry, {gx - 0.5f, -w, 5.6f}, {gx + 0.5f, w, 7.2f}, BANNER_M, 0.0f);
    mapBoxSides(gantry, beam, false, -w, 2 * w, 7.2f, 1.6f);
    model.meshes.push_back(gantry);
    // The start lights under the beam, facing the grid: each a mesh of its own, shown and hidden
    // by the scripts.
    for (int k = 0; k < START_LIGHTS; ++k) {
        SceneMesh light;
        light.name = startLight(k);
        // Lamps are 0.9 m wide at 1.2 m spacing, counted from y -2.4 upwards. They sit on the -x
        // side of the beam, the side cars come from.
        const float y = -2.4f + 1.2f * static_cast<float>(k);
        addBox(light, {gx - 0.65f, y - 0.45f, 4.5f}, {gx - 0.5f, y + 0.45f, 5.5f}, LIGHT, 1.1f);
        model.meshes.push_back(light);
    }
    return model;
}

// Umbrellas beside the grid slots, which go when the race starts.
SceneModel gridCrewModel()
{
    SceneModel model;
    model.materials = {{"bark", "post.tga"}, {"umbrella", "umbrella.tga"}};
    SceneMesh crew;
    crew.name = "crew";
    const Circuit& c = Circuit::get();
    for (int car = 0; car < 6; ++car) {
        double s, lateral, x, y;
        RaceRun::gridSlot(car, s, lateral);
        // 3.2 m behind the slot's position and 1.6 m farther out than the slot itself. Slots lie
        // 2.6 m from the centre line, so the poles stand at 4.2 m on the same side.
        c.offset(s - 3.2, lateral + (lateral > 0 ? 1.6 : -1.6), x, y);
        const float px = static_cast<float>(x), py = static_cast<float>(y);
        addBox(crew, {px - 0.03f, py - 0.03f, 0.0f}, {px + 0.03f, py + 0.03f, 2.1f}, 0, 1.0f);
        const Vec3 top(px, py, 2.4f);
        // The canopy is a flat pyramid of four triangles, with its corners at 1.9 m and its tip at
        // 2.4 m, a little above the top of the pole.
        for (int k = 0; k < 4; ++k) {
            const double a0 = k * PI / 2, a1 = a0 + PI / 2;
            const Vec3 p(px + 1.2f * static_cast<float>(std::cos(a0)), py + 1.2f * static_cast<float>(std::sin(a0)), 1.9f);
            const Vec3 q(px + 1.2f * static_cast<float>(std::cos(a1)), py + 1.2f * static_cast<float>(std::sin(a1)), 1.9f);
            // The middle of the outer edge relative to the pole; its x and y give the direction in
            // which this side of the canopy faces.
            const Vec3 mid = (p + q) * 0.5f - Vec3(px, py, 0);
            // Each side is laid twice, facing out and up, then in and down, so the underside has
            // faces of its own.
            addPolygon(crew, {p, q, top}, Vec3(mid.x, mid.y, 1.0f), 2, 1, 0.4f);
            addPolygon(crew, {q, p, top}, Vec3(-mid.x, -mid.y, -1.0f), 2, 1, 0.4f);
        }
    }
    model.meshes.push_back(crew);
    return model;
}

// --- trees ---------------------------------------------------------------------------------

struct Tree {
    // z is the foot of the tree and `turn` rotates its crossed panels, so that neighbours do not
    // show the same outline.
    double x, y, z, height, turn;
    bool conifer;
};

// One mesh for drawing: a group of trees of one kind. Its position becomes the pivot from which
// the distance for the levels is measured.
struct Grove {
    std::string name;
    double x, y, z;
    bool conifer;
    std::vector<Tree> trees;
};

// Where nothing may grow: the stands, the paddock behind the pits, the tarmac and its run-offs.
bool clearGround(double x, double y)
{
    // A plain rectangle over the straight, the stands down to y -30.8 and the pits up to y 33,
    // with some metres to spare.
    if (x > -160 && x < 150 && y > -50 && y < 45)
        return false;
    // 30 m is beyond the farthest barrier at 23.2 m, so trunks stay off the run-offs.
    return Circuit::get().distanceTo(x, y) > 30.0;
}

// Trees are drawn with their foliage blended and not written to the depth buffer, so the order
// matters: groves outside the circuit are seen from inside it and go farthest first, the
// infield's from the outside and go nearest first; so do the trees of each grove.
const std::vector<Grove>& groves()
{
    static const std::vector<Grove> all = [] {
        constexpr double CX = -30, CY = 105;
        std::vector<Grove> list;
        // A fixed seed gives the same woods on each build. The layout depends on the order of the
        // draws: one more or one fewer moves everything placed after it.
        Noise noise{1234};
        // Most tries may be refused, so the count is capped; the list ends at 60 groves or at
        // whatever 1500 tries yield.
        for (int attempt = 0; attempt < 1500 && list.size() < 60; ++attempt) {
            // Centres keep 40 m from the ground's border. Trees stand at most 15 m from the
            // centre, so none overhangs the edge.
            const double x = GROUND_X0 + 40 + noise.next() * (CELLS_X * CELL - 80);
            const double y = GROUND_Y0 + 40 + noise.next() * (CELLS_Y * CELL - 80);
            const bool conifer = noise.next() < 0.4;
            if (!clearGround(x, y) || Circuit::get().distanceTo(x, y) > 150)
                continue;
            // Centres are at least 30 m apart, twice the reach of a grove, so groves do not run
            // into each other and can be ordered for drawing as wholes.
            if (std::any_of(list.begin(), list.end(), [&](const Grove& g) { return std::hypot(g.x - x, g.y - y) < 30; }))
                continue;
            Grove grove{"", x, y, groundHeight(x, y), conifer, {}};
            // Up to eight trees in sixteen tries, each 4.5 m or more from the others. A height is
            // 11 to 16 m for conifers and 8 to 13 m for the rest.
            for (int t = 0; t < 16 && grove.trees.size() < 8; ++t) {
                const double a = noise.next() * 2 * PI, r = 3 + noise.next() * 12;
                const double tx = x + r * std::cos(a), ty = y + r * std::sin(a);
                const double height = (conifer ? 11.0 : 8.0) + noise.next() * 5.0;
                const double turn = noise.next() * PI;
                if (!clearGround(tx, ty) ||
                    std::any_of(grove.trees.begin(), grove.trees.end(), [&](const Tree& o) { return std::hypot(o.x - tx, o.y - ty) < 4.5; }))
                    continue;
                // Feet are set 10 cm into the ground, so that small differences between the height
                // function and the flat triangles do not leave them hovering.
                grove.trees.push_back({tx, ty, groundHeight(tx, ty) - 0.1, height, turn, conifer});
            }
            // Groves with fewer than three trees are dropped. Their draws are used up all the
            // same, and the name stays empty until the final order is known.
            if (grove.trees.size() >= 3)
                list.push_back(std::move(grove));
        }
        const Circuit& c = Circuit::get();
        // One fixed order has to serve all cameras, so distance is measured from a point within
        // the circuit. Outside groves get -r, so one at 200 m comes before one at 120 m; the
        // infield's get 1e6 + r, which puts them after all outside ones, nearest first.
        const auto key = [&c](double x, double y) {
            const double r = std::hypot(x - CX, y - CY);
            return c.inside(x, y) ? 1e6 + r : -r;
        };
        std::stable_sort(list.begin(), list.end(), [&](const Grove& a, const Grove& b) { return key(a.x, a.y) < key(b.x, b.y); });
        // Names are given after sorting, so the grove's number is its place in the drawing order.
        // A name given earlier would not match that.
        for (size_t g = 0; g < list.size(); ++g) {
            list[g].name = (g < 10 ? "grove0" : "grove") + std::to_string(g);
            std::stable_sort(list[g].trees.begin(), list[g].trees.end(),
                             [&](const Tree& a, const Tree& b) { return key(a.x, a.y) < key(b.x, b.y); });
        }
        return list;
    }();
    return all;
}

// The far foliage must follow the near pair in the same order, because addTree reaches it by
// adding 2. The list in treeModel has to match as well.
enum TreeMaterial { LEAVES, NEEDLES, LEAVES_FAR, NEEDLES_FAR, TRUNK };

// One tree's crossed panels (`panels` of them round its axis), and near by a trunk.
void addTree(SceneMesh& mesh, const Tree& t, int panels, bool near)
{
    const int material = (t.conifer ? NEEDLES : LEAVES) + (near ? 0 : 2);
    // Half the panel's width. A 10 m conifer gets panels 5.2 m wide, a broad-leaved tree of that
    // height 7.2 m.
    const double half = t.height * (t.conifer ? 0.26 : 0.36);
    for (int k = 0; k < panels; ++k) {
        // A panel reaches to both sides of the axis, so half a turn is enough: four panels stand
        // 45 degrees apart and two cross at a right angle.
        const double a = t.turn + k * PI / panels;
        const double dx = std::cos(a) * half, dy = std::sin(a) * half;
        const Vec3 q[4] = {vec(t.x - dx, t.y - dy, t.z), vec(t.x + dx, t.y + dy, t.z), vec(t.x + dx, t.y + dy, t.z + t.height),
                           vec(t.x - dx, t.y - dy, t.z + t.height)};
        addQuad(mesh, q, {0, 1, 1, 0}, {1, 1, 0, 0}, vec(-dy, dx, 0), material, 1);
    }
    if (near) {
        // The trunk is a square post, 0.5 m thick and 3 m high on a 10 m tree. The crown in the
        // picture starts above the lowest 28 percent, so the post just reaches into it.
        const float r = static_cast<float>(t.height * 0.025);
        addBox(mesh, vec(t.x - r, t.y - r, t.z), vec(t.x + r, t.y + r, t.z + t.height * 0.3), TRUNK, 0.5f);
        // Relies on the box's twelve triangles being the last in the mesh and on the top and
        // bottom being the first four of them. A change in the face order of addBox would remove
        // sides instead.
        mesh.faces.erase(mesh.faces.end() - 12, mesh.faces.end() - 8);  // nobody sees a trunk's top or bottom
    }
}

SceneModel treeModel(bool levels)
{
    SceneModel model;
    model.materials = {{"leaves", "leaves.tga"}, {"needles", "needles.tga"}, {"leavesf", "leavesf.tga"},
                       {"needlesf", "needlesf.tga"}, {"trunk", "bark.tga"}};
    for (const Grove& grove : groves()) {
        // With levels, each grove gives a near mesh of four panels and trunks and a far mesh of
        // two panels. Without them the loop runs for level 2 only, and the far mesh takes the
        // grove's plain name.
        for (int level = levels ? 1 : 2; level <= 2; ++level) {
            SceneMesh mesh;
            mesh.name = levels ? grove.name + "lod_" + std::to_string(level) : grove.name;
            mesh.pivot = vec(grove.x, grove.y, grove.z);
            for (const Tree& tree : grove.trees)
                addTree(mesh, tree, level == 1 ? 4 : 2, level == 1);
            // Faces erased above leave no unused corner: boxes add their own corners per side,
            // so drop what no face names.
            std::vector<int> used(mesh.positions.size(), -1);
            // `used` maps an old corner to its new index, -1 meaning not seen yet, so a corner
            // shared by several faces is copied once. Texture coordinates travel inside the faces
            // and need no change.
            SceneMesh packed;
            packed.name = mesh.name;
            packed.pivot = mesh.pivot;
            // The face is taken by value, so renumbering its corners leaves the source mesh as it
            // was.
            for (SceneFace face : mesh.faces) {
                for (int& corner : face.corners) {
                    int& to = used[static_cast<size_t>(corner)];
                    if (to < 0) {
                        const Vec3& p = mesh.positions[static_cast<size_t>(corner)];
                        to = packed.addVertex(p.x, p.y, p.z);
                    }
                    corner = to;
                }
                packed.faces.push_back(face);
            }
            model.meshes.push_back(std::move(packed));
        }
    }
    return model;
}

// --- the sky ------------------------------------------------------------------------------

// A dome round the camera, below the back plane, seen from inside.
SceneModel domeModel()
{
    SceneModel model;
    model.materials = {{"sky", "sky.jpg"}};
    SceneMesh dome;
    dome.name = "dome";
    constexpr int SEGMENTS = 48;
    constexpr double RADIUS = 480, HEIGHT = 170;
    // Elevations in degrees. The first ring is below the horizon, at about -41 m, so that the dome
    // reaches behind the ground's edge; the rings lie closer near the horizon, and the cap above
    // 75 degrees is a fan.
    const double rings[] = {-14, 0, 5, 12, 22, 36, 55, 75};
    const auto at = [&](double elevation, int segment) {
        const double e = elevation * PI / 180, a = segment * 2 * PI / SEGMENTS;
        return vec(RADIUS * std::cos(e) * std::cos(a), RADIUS * std::cos(e) * std::sin(a), HEIGHT * std::sin(e));
    };
    // v is 1 at -14 degrees and 0 at the zenith, a span of 104 degrees, which puts the horizon at
    // 1 - 14/104 = 0.865. The sky picture uses the same numbers, so a change has to be made in
    // both.
    const auto v = [](double elevation) { return static_cast<float>(std::clamp(1.0 - (elevation + 14) / 104.0, 0.0, 1.0)); };
    for (size_t r = 0; r + 1 < std::size(rings); ++r)
        for (int k = 0; k < SEGMENTS; ++k) {
            const Vec3 q[4] = {at(rings[r], k), at(rings[r], k + 1), at(rings[r + 1], k + 1), at(rings[r + 1], k)};
            const float u0 = static_cast<float>(k) * 2.0f / SEGMENTS, u1 = static_cast<float>(k + 1) * 2.0f / SEGMENTS;
            // The sum of two opposite corners points outwards from the dome's centre; its negative
            // turns the quads to the inside.
            addQuad(dome, q, {u0, u1, u1, u0}, {v(rings[r]), v(rings[r]), v(rings[r + 1]), v(rings[r + 1])},
                    (q[0] + q[2]) * -1.0f, 0);
        }
    const Vec3 top = vec(0, 0, HEIGHT);
    for (int k = 0; k < SEGMENTS; ++k) {
        const Vec3 a = at(rings[std::size(rings) - 1], k), b = at(rings[std::size(rings) - 1], k + 1);
        // The corners at the rim keep the v of the last ring, about 0.144, so the colour runs on
        // into the cap. All three corners share one u, the middle of the segment.
        const float u = (static_cast<float>(k) + 0.5f) * 2.0f / SEGMENTS, e = v(rings[std::size(rings) - 1]);
        addPolygon(dome, {a, b, top}, Vec3(0, 0, -1), 1, 0, 0.0f);
        // The coordinates addPolygon made are replaced. The tip is recognised by its height and
        // not by its position in the face, as the winding may have changed the order.
        SceneFace& f = dome.faces.back();
        for (int c = 0; c < 3; ++c) {
            f.u[c] = u;
            f.v[c] = dome.positions[static_cast<size_t>(f.corners[c])].z >= static_cast<float>(HEIGHT) - 0.01f ? 0.0f : e;
        }
    }
    model.meshes.push_back(dome);
    return model;
}

// --- pictures ------------------------------------------------------------------------------

// Tileable value noise on a grid of `cells`, in [0, 1).
float valueNoise(float x, float y, int cells, uint32_t seed)
{
    // Lattice values depend only on the wrapped cell and the seed, so cell `cells` repeats cell 0
    // and the picture tiles. Adding `cells` before the second modulo handles negative cells, where
    // C++ gives a negative remainder.
    const auto lattice = [cells, seed](int i, int j) {
        i = ((i % cells) + cells) % cells;
        j = ((j % cells) + cells) % cells;
        Noise n{seed + static_cast<uint32_t>(i) * 7919u + static_cast<uint32_t>(j) * 104729u};
        n.next();
        return n.next();
    };
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
    // Easing the fractions hides the lattice, as the value has no slope change when it passes from
    // one cell to the next.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * sx;
    const float b = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * sx;
    return a + (b - a) * sy;
}

float fractal(float x, float y, int cells, uint32_t seed)
{
    // The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, so results stay below that and
    // centre a little under 0.5. `cells` doubles along with x and y, so the sum still tiles,
    // provided x and y run over `cells` units across the picture.
    float sum = 0, amplitude = 0.5f;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * valueNoise(x, y, cells, seed + static_cast<uint32_t>(octave) * 31u);
        x *= 2, y *= 2, cells *= 2, amplitude *= 0.5f;
    }
    return sum;
}

G_Color mix(const G_Color& a, const G_Color& b, float t)
{
    return G_Color(clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t), clampByte(a.b + (b.b - a.b) * t));
}

// Shared by the sky at and below the horizon and by the far trees, so that distant woods fade into
// the same colour.
const G_Color HAZE(185, 200, 215);

// A tree's silhouette: the crown's coverage at (x, y) in [0, 1] (y down), and its shade.
float treeCoverage(bool conifer, float x, float y)
{
    const float cx = x - 0.5f;
    if (y > 0.72f)  // the trunk
        return std::fabs(cx) < 0.05f ? 1.0f : 0.0f;
    // Shifts the outline by about 0.1 either way so it is not smooth. The function itself returns
    // just 0 or 1.
    const float ragged = (fractal(x * 8, y * 8, 8, conifer ? 77u : 55u) - 0.5f) * 0.22f;
    if (conifer) {
        // Tiers of a spruce narrowing to the tip.
        const float tier = std::fmod(y * 6.0f, 1.0f);
        // Six tiers over the full height, each widening downwards and then stepping in. At y 0.5 a
        // new tier starts with a half width of 0.5 x 0.46 x 0.75 = 0.17, while just above it the
        // previous one ended at 0.23.
        const float width = y * 0.46f * (0.75f + 0.25f * tier);
        return std::fabs(cx) < width + ragged * 0.5f && y > 0.02f ? 1.0f : 0.0f;
    }
    // An ellipse from y 0.04 to 0.76, so the crown overlaps the top of the trunk, which begins at
    // 0.72.
    const float dy = (y - 0.4f) / 0.36f, dx = cx / 0.46f;
    return dx * dx + dy * dy < 1.0f + ragged * 2.5f ? 1.0f : 0.0f;
}

void treePictures(SceneOutput& out, const std::string& textures, const char* name, bool conifer, unsigned size, float haze)
{
    // Samples at pixel centres, and serves both pictures below, so the colour of the trunk and the
    // mask agree pixel by pixel.
    const auto shape = [conifer, size](unsigned x, unsigned y) {
        return treeCoverage(conifer, (static_cast<float>(x) + 0.5f) / static_cast<float>(size),
                            (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
    };
    // Foliage colour also fills the pixels outside the crown, so that blending at the outline
    // mixes in green and not a foreign background. The mask goes to a second file named "alpha_"
    // plus the name.
    out.add(textures, std::string(name) + ".tga", tga(picture(size, [&](unsigned x, unsigned y) {
        const float fx = static_cast<float>(x) / static_cast<float>(size), fy = static_cast<float>(y) / static_cast<float>(size);
        G_Color c;
        if (fy > 0.72f && shape(x, y) > 0)
            c = G_Color(80, 60, 40);
        else {
            // Lit from the upper left, darker inside the crown.
            const float light = 0.55f + 0.5f * fractal(fx * 6, fy * 6, 6, conifer ? 5u : 9u) - 0.35f * fy + 0.15f * (0.5f - fx);
            c = conifer ? G_Color(clampByte(30 * light), clampByte(85 * light), clampByte(45 * light))
                        : G_Color(clampByte(60 * light), clampByte(115 * light), clampByte(40 * light));
        }
        return mix(c, HAZE, haze);
    })));
    out.add(textures, std::string("alpha_") + name + ".tga", tga(picture(size, [&](unsigned x, unsigned y) {
        const uint8_t a = shape(x, y) > 0 ? 255 : 0;
        return G_Color(a, a, a);
    })));
}

void sceneryPictures(SceneOutput& out, const std::string& folder)
{
    const std::string textures = folder + "/textures";
    // One noise source drawn from by the tarmac first and the grass after it, so reordering these
    // two pictures changes the grain of both.
    Noise grain{17};
    out.add(textures, "tarmac.jpg", writeJpeg(picture(64, [&](unsigned x, unsigned) {
        // Darker where the cars run, lighter towards the edges (u spans half the road).
        const float n = grain.next() * 26.0f, edge = std::fabs(static_cast<float>(x) - 31.5f) / 32.0f;
        const float wear = 62 + 14 * edge + n;
        return G_Color(clampByte(wear), clampByte(wear), clampByte(wear + 4));
    }), 88));
    out.add(textures, "kerbs.pcx", writePcx24(picture(32, [](unsigned x, unsigned y) {
        const bool red = (x / 16) % 2 == 0;
        const float shade = 1.0f - static_cast<float>(y) * 0.006f;
        return red ? G_Color(clampByte(215 * shade), 25, 25) : G_Color(clampByte(242 * shade), clampByte(242 * shade), clampByte(242 * shade));
    })));
    out.add(textures, "gravel.jpg", writeJpeg(noisy(64, 23, 196, 178, 140, 60), 85));
    // The picture covers 16 m of ground in 64 pixels, so a stripe of 16 pixels is 4 m wide. The
    // broad noise spans 8 cells across the picture and so tiles with it.
    out.add(textures, "grass.jpg", writeJpeg(picture(64, [&](unsigned x, unsigned y) {
        // Mown stripes and speckles.
        const float n = (grain.next() - 0.5f) * 34.0f + ((x / 16) % 2 ? 8.0f : -6.0f) + 10 * (fractal(x / 8.0f, y / 8.0f, 8, 3) - 0.5f);
        return G_Color(clampByte(62 + n), clampByte(128 + n), clampByte(48 + n * 0.6f));
    }), 85));
    out.add(textures, "tyrewall.tga", tga(picture(32, [](unsigned x, unsigned y) {
        // Stacked tyres seen from the side, with a painted band.
        const float dx = static_cast<float>(x % 16) - 7.5f, dy = static_cast<float>(y % 8) - 3.5f;
        // x is halved, which makes each tyre twice as wide as high: 16 by 8 pixels, two across and
        // four up.
        const float r = std::sqrt(dx * dx / 4 + dy * dy);
        if (y >= 12 && y < 16)
            return (x / 16) % 2 ? G_Color(230, 230, 230) : G_Color(200, 30, 30);
        return r < 1.4f ? G_Color(8, 8, 8) : G_Color(clampByte(35 - r * 4), clampByte(35 - r * 4), clampByte(38 - r * 4));
    })));
    out.add(textures, "armco.tga", tga(picture(32, [](unsigned x, unsigned y) {
        if (x < 2)
            return G_Color(90, 90, 95);  // a post
        if (y < 8 || y > 26)
            return G_Color(70, 110, 70);  // grass behind, below and above the rails
        // The absolute sine has zeros at rows 8, 17 and 26, which gives two rounded rails between
        // them.
        const float ridge = std::fabs(std::sin((static_cast<float>(y) - 8) * 3.14159f / 9.0f));
        return G_Color(clampByte(150 + 70 * ridge), clampByte(155 + 70 * ridge), clampByte(165 + 60 * ridge));
    })));
    out.add(textures, "boards.tga", tga(picture(64, [](unsigned x, unsigned y) {
        // Four sponsors' panels: a colour, a white name-like band, a border.
        static const G_Color colours[4] = {{230, 200, 30}, {30, 100, 210}, {210, 40, 35}, {30, 160, 80}};
        const unsigned panel = x / 16, px = x % 16;
        if (y < 4 || y > 59 || px == 0)
            return G_Color(240, 240, 240);
        const bool letters = y > 24 && y < 40 && px > 2 && px < 14 && ((px + y / 4 + panel) % 3) != 0;
        return letters ? G_Color(250, 250, 250) : colours[panel];
    })));
    out.add(textures, "lines.tga", tga(noisy(16, 5, 235, 235, 232, 12)));
    out.add(textures, "concrete.jpg", writeJpeg(noisy(64, 31, 150, 148, 142, 26), 85));
    out.add(textures, "roof.tga", tga(noisy(32, 37, 110, 112, 118, 16)));
    out.add(textures, "garage.tga", tga(picture(64, [](unsigned x, unsigned y) {
        // One bay: a team board above a lit opening with a shutter half up, walls either side.
        static const G_Color teams[3] = {{200, 28, 32}, {25, 60, 190}, {240, 110, 10}};
        if (x < 4 || x > 59)
            return G_Color(200, 200, 205);
        if (y < 14)
            return y < 3 || y > 11 ? G_Color(200, 200, 205) : teams[(x / 24) % 3];
        if (y < 30)
            return y % 3 == 0 ? G_Color(120, 120, 128) : G_Color(165, 165, 172);  // the shutter
        return (x + y) % 9 == 0 ? G_Color(90, 90, 80) : G_Color(60, 60, 58);     // inside
    })));
    out.add(textures, "stand.tga", tga(picture(64, [](unsigned x, unsigned y) {
        // Seat rows in the stand's colours.
        if (y % 8 < 2)
            return G_Color(110, 110, 116);
        return (x / 4 + y / 8) % 5 == 0 ? G_Color(30, 60, 150) : G_Color(40, 80, 180);
    })));
    out.add(textures, "crowd.tga", tga(picture(64, [](unsigned x, unsigned y) {
        // Spectators side by side: hair, face, shirt, and the seat's dark behind them.
        static const G_Color shirts[8] = {{200, 30, 30}, {240, 240, 240}, {30, 80, 200}, {250, 200, 20},
                                          {30, 140, 60}, {20, 20, 25},    {240, 120, 20}, {150, 60, 170}};
        const unsigned person = x / 6, px = x % 6;
        // Seeded from the person's column and started afresh for each pixel, so all pixels of one
        // spectator agree on head height and shirt whatever order they are painted in.
        Noise n{person * 977u + 11u};
        const unsigned head = 4 + static_cast<unsigned>(n.next() * 10);
        const G_Color shirt = shirts[static_cast<int>(n.next() * 8) % 8];
        if (px == 5)
            return G_Color(25, 25, 30);
        if (y < head)
            return G_Color(30, 30, 36);
        if (y < head + 12 && px >= 1 && px <= 4)
            return y < head + 4 ? G_Color(60, 40, 25) : G_Color(225, 180, 150);
        return y < head + 12 ? G_Color(30, 30, 36) : shirt;
    })));
    out.add(textures, "post.tga", tga(noisy(16, 3, 150, 150, 155, 20)));
    out.add(textures, "bark.tga", tga(noisy(16, 13, 85, 62, 42, 30)));
    out.add(textures, "umbrella.tga", tga(picture(32, [](unsigned x, unsigned) {
        return (x / 8) % 2 ? G_Color(240, 240, 240) : G_Color(30, 70, 200);
    })));
    out.add(textures, "startlit.tga", tga(picture(32, [](unsigned x, unsigned y) {
        // A lit red lamp in a black housing.
        const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
        const float r = std::sqrt(dx * dx + dy * dy) / 16.0f;
        return r > 0.85f ? G_Color(15, 15, 15) : G_Color(255, clampByte(200 * (1 - r) * (1 - r)), clampByte(60 * (1 - r)));
    })));
    out.add(textures, "banner.tga", tga(picture(64, [](unsigned x, unsigned y) {
        const bool check = ((x / 8) + (y / 8)) % 2 == 0;
        return y < 20 ? G_Color(200, 30, 30) : check ? G_Color(20, 20, 20) : G_Color(240, 240, 240);
    })));
    treePictures(out, textures, "leaves", false, 64, 0.0f);
    treePictures(out, textures, "needles", true, 64, 0.0f);
    // The far trees stand in the haze the blended foliage is not fogged into.
    treePictures(out, textures, "leavesf", false, 32, 0.3f);
    treePictures(out, textures, "needlesf", true, 32, 0.3f);
    out.add(textures, "sky.jpg", writeJpeg(picture(128, [](unsigned x, unsigned y) {
        // v runs from the zenith (0) to below the horizon (1); u goes twice round.
        const float v = (static_cast<float>(y) + 0.5f) / 128.0f, horizon = 14.0f / 104.0f;
        // 0 at the horizon and below, 1 at the zenith. The exponent of 0.6 in the mix lets the
        // haze give way quickly just above the horizon.
        const float up = std::clamp((1.0f - horizon - v) / (1.0f - horizon), 0.0f, 1.0f);
        const G_Color zenith(70, 118, 200);
        G_Color c = v > 1.0f - horizon ? HAZE : mix(HAZE, zenith, std::pow(up, 0.6f));
        const float clouds = fractal(static_cast<float>(x) / 16.0f, static_cast<float>(y) / 10.0f, 8, 41u);
        // Clouds appear where the noise passes 0.5 and are at their fullest from about 0.83. The
        // second factor fades them out towards the horizon, below a third of the way up.
        const float amount = std::clamp((clouds - 0.5f) * 3.0f, 0.0f, 1.0f) * std::clamp(up * 3.0f, 0.0f, 1.0f);
        return mix(c, G_Color(245, 245, 250), amount * 0.85f);
    }), 90));
}

// `block` is the object's name in the script and `file` the model it loads; the two differ for the
// dome and the lod objects. The apply entries are written in the order given, and the callers put
// the general one first.
std::string texturedObject(const std::string& block, const std::string& file, const std::vector<ScriptText>& applies)
{
    ScriptText materials("materials");
    materials.add(ScriptText("source").key("qzs", file).key("textures", "textures\\"));
    for (const ScriptText& apply : applies)
        materials.add(apply);
    return writeScript({ScriptText(block).add(ScriptText("geometry").key("3ds", file)).add(materials)});
}

ScriptText foggedAll()
{
    return ScriptText("apply").key("object", "*").flag("fogging", true);
}

ScriptText doubleSided(const char* material)
{
    return ScriptText("apply").key("object", "*").key("material", material).flag("fogging", true).flag("culling", false);
}

ScriptText blendedFoliage(const char* material)
{
    // Unlike doubleSided this sets no fogging. The far pictures have haze mixed into their colours
    // instead. Culling is off because each panel is a single quad seen from both sides.
    return ScriptText("apply").key("object", "*").key("material", material).key("alphamode", "alpha").flag("culling", false);
}

// The meshes the LOD sets replace stand where their pivots are, held there by a keyframe track,
// so that each set measures its own mesh's distance.
std::vector<VueFrame> pivotFrames(const SceneModel& model)
{
    // Two equal frames, so the track holds each mesh still at its pivot. Mesh names link the track
    // to the model and must be those in `model`.
    std::vector<VueFrame> frames(2);
    for (VueFrame& frame : frames)
        for (const SceneMesh& mesh : model.meshes)
            frame.transforms.push_back({mesh.name, M_Matrix3Template<float>(), mesh.pivot});
    return frames;
}

// An object whose meshes the LOD sets replace, and the object "lod_<name>" with their levels.
std::string replacedObject(SceneOutput& out, const std::string& folder, const std::string& name, const SceneModel& targets,
                           const SceneModel& levels, const std::vector<ScriptText>& applies)
{
    // Writes two models and the keyframe track to `out` and returns only the script text for the
    // caller to store. Both objects get the same apply entries, so a mesh keeps its look when a
    // level takes its place.
    out.model(folder, name, targets);
    out.model(folder, name + "_lod", levels);
    out.add(folder, name + ".vue", bytesOf(writeVUE(pivotFrames(targets))));
    ScriptText object(name);
    object.add(ScriptText("geometry").key("3ds", name))
        .add(ScriptText("animation").key("index", 0).key("vue", name).key("fps", 1).flag("tr-only", true));
    ScriptText materials("materials");
    materials.add(ScriptText("source").key("qzs", name).key("textures", "textures\\"));
    for (const ScriptText& apply : applies)
        materials.add(apply);
    object.add(materials);
    return writeScript({object}) + "\n" + texturedObject("lod_" + name, name + "_lod", applies);
}

} // namespace

std::string startLight(int k)
{
    // Names count from 1 while k counts from 0: light 0 is "startlight1". gantryModel names its
    // meshes through this.
    return "startlight" + std::to_string(k + 1);
}

std::vector<std::string> lodMeshes()
{
    // The levels are drawn in this order: the ground before the trees blended over it.
    std::vector<std::string> names;
    for (size_t section = 0; section < TRACK_SECTIONS; ++section)
        names.push_back(trackSectionName(section));
    for (const GroundTile& tile : groundTiles())
        names.push_back(tile.name);
    for (const Grove& grove : groves())
        names.push_back(grove.name);
    return names;
}

void addRaceScenery(SceneOutput& out, const std::string& folder)
{
    out.model(folder, "scenery", sceneryModel());
    out.model(folder, "gantry", gantryModel());
    out.model(folder, "gridcrew", gridCrewModel());
    out.model(folder, "dome", domeModel());
    sceneryPictures(out, folder);

    // replacedObject is called while this script's text is being put together, so its models and
    // track are stored before the script itself.
    out.add(folder, "circuit.kf",
            bytesOf("; The circuit: tarmac, kerbs, gravel, barriers, boards, the start line and the grid; each\n"
                    "; section replaced by a finer level nearer the camera.\n" +
                    replacedObject(out, folder, "circuit", circuitModel(), trackLevels(),
                                   {foggedAll(), doubleSided("armco"), doubleSided("tyres"), doubleSided("boards")})));
    out.add(folder, "scenery.kf",
            bytesOf("; Grandstands with their crowds, the pits, a marshal's flag; the start\n"
                    "; gantry; the grid crew.\n" +
                    texturedObject("scenery", "scenery", {foggedAll()}) + texturedObject("gantry", "gantry", {foggedAll()}) +
                    texturedObject("gridcrew", "gridcrew", {foggedAll(), doubleSided("umbrella")})));
    // The trunk material appears in none of the blended entries, so trunks stay opaque and fogged.
    // The names here must match those in treeModel.
    const std::vector<ScriptText> foliage = {foggedAll(), blendedFoliage("leaves"), blendedFoliage("needles"),
                                             blendedFoliage("leavesf"), blendedFoliage("needlesf")};
    out.add(folder, "trees.kf",
            bytesOf("; Groves of trees; each grove is replaced by its near or far level.\n" +
                    replacedObject(out, folder, "trees", treeModel(false), treeModel(true), foliage)));
    out.add(folder, "ground.kf",
            bytesOf("; The ground and its hills in tiles, each replaced by a finer level nearer the camera.\n" +
                    replacedObject(out, folder, "ground", groundModel(false), groundModel(true), {foggedAll()})));
    // The sky has no fogging entry and no shading, so its picture shows with the colours it was
    // painted in.
    out.add(folder, "dome.kf",
            bytesOf("; The sky, following the camera.\n" +
                    texturedObject("world_sky", "dome",
                                   {ScriptText("apply").key("object", "*").key("shading", "none").flag("culling", false)})));
}

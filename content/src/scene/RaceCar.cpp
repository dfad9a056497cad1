#include "RaceCar.h"

#include "SceneContent.h"
#include "SceneShapes.h"

#include <cmath>
#include <functional>

namespace {

constexpr float PI = 3.14159265f;

enum CarMaterial { PAINT, GLASS, TYRE, HUB, LAMP, GRILLE };

// Hubs: front and rear axle, the track's half width; the rear tyres are the wider.
constexpr float WHEEL_X[2] = {1.25f, -1.3f};
constexpr float WHEEL_Y = 0.82f;
constexpr float WHEEL_WIDTH[2] = {0.26f, 0.32f};
constexpr int WHEEL_SEGMENTS = 12;

// The paint picture's stripe lies at u 26/64 to 30/64: u follows y so that the stripe runs
// along the car's centre line, about 30 cm wide.
constexpr float STRIPE_U = 0.4375f, STRIPE_PER_METRE = 0.21f;

using Ring = std::vector<Vec3>;

Vec3 centreOf(const Ring& ring)
{
    Vec3 c;
    for (const Vec3& p : ring)
        c = c + p * (1.0f / static_cast<float>(ring.size()));
    return c;
}

// A skin through rings of equally many corners, each face turned away from the line through
// the rings' centres; the first and last rings closed when `caps`. `material(segment, edge)`
// picks each face's material; an edge keeps one smoothing group along the skin.
void addLoft(SceneMesh& mesh, const std::vector<Ring>& rings, const std::function<int(size_t, size_t)>& material,
             bool caps, int capMaterial)
{
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        const Ring& a = rings[r];
        const Ring& b = rings[r + 1];
        const Vec3 axis = (centreOf(a) + centreOf(b)) * 0.5f;
        for (size_t e = 0; e < a.size(); ++e) {
            const size_t f = (e + 1) % a.size();
            const Vec3 mid = (a[e] + a[f] + b[e] + b[f]) * 0.25f;
            addPolygon(mesh, {a[e], a[f], b[f], b[e]}, mid - axis, 2u << (e % 30), material(r, e), 1.0f);
        }
    }
    if (!caps)
        return;
    const Vec3 along = centreOf(rings.front()) - centreOf(rings.back());
    addPolygon(mesh, rings.front(), along, 1, capMaterial, 4.0f);
    addPolygon(mesh, rings.back(), along * -1.0f, 1, capMaterial, 4.0f);
}

// The tub's cross-section: a flat floor, sides bulging out at a little over half height and a
// narrower top. Edge 3 is the top.
Ring tubRing(float x, float halfWidth, float bottom, float top)
{
    const float mid = bottom + 0.55f * (top - bottom), w = halfWidth;
    return {{x, -0.75f * w, bottom}, {x, 0.75f * w, bottom}, {x, w, mid},
            {x, 0.55f * w, top},     {x, -0.55f * w, top},   {x, -w, mid}};
}

// A side pod's cross-section on one side (`side` +1 left, -1 right), its outer top edge rounded off.
Ring podRing(float x, float side, float inner, float outer, float bottom, float top)
{
    return {{x, side * inner, bottom},
            {x, side * outer, bottom},
            {x, side * outer, top - 0.3f * (top - bottom)},
            {x, side * (outer - 0.3f * (outer - inner)), top},
            {x, side * inner, top}};
}

// A thin three-sided strut from `from` to `to`.
void addStrut(SceneMesh& mesh, const Vec3& from, const Vec3& to, float radius, int material)
{
    const auto ring = [radius](const Vec3& at) {
        return Ring{at + Vec3(radius, 0, radius), at + Vec3(-radius, 0, radius), at + Vec3(0, 0, -radius)};
    };
    addLoft(mesh, {ring(from), ring(to)}, [material](size_t, size_t) { return material; }, false, material);
}

// A round helmet of `slices` x `stacks` facets, its visor (facing forward at eye height) dark.
void addHelmet(SceneMesh& mesh, const Vec3& centre, float radius, int slices, int stacks)
{
    const auto at = [&](int slice, int stack) {
        const float a = 2 * PI * static_cast<float>(slice) / static_cast<float>(slices);
        // From the crown down to a little below the equator.
        const float e = PI / 2 - 0.6f * PI * static_cast<float>(stack) / static_cast<float>(stacks);
        return centre + Vec3(radius * std::cos(e) * std::cos(a), radius * std::cos(e) * std::sin(a), radius * std::sin(e));
    };
    for (int stack = 0; stack < stacks; ++stack)
        for (int slice = 0; slice < slices; ++slice) {
            const Vec3 p0 = at(slice, stack), p1 = at(slice + 1, stack), p2 = at(slice + 1, stack + 1), p3 = at(slice, stack + 1);
            const Vec3 mid = (p0 + p1 + p2 + p3) * 0.25f - centre;
            const bool visor = stack == stacks / 2 && mid.x > 0.5f * radius;
            const int material = visor ? GRILLE : PAINT;
            if (stack == 0)
                addPolygon(mesh, {p0, p2, p3}, mid, 1, material, 1.0f);
            else
                addPolygon(mesh, {p0, p1, p2, p3}, mid, 1, material, 1.0f);
        }
}

// Paint takes the stripe along the centre line and shades a little towards the tail; the rear
// light its red half.
void mapPaint(SceneMesh& mesh)
{
    for (SceneFace& face : mesh.faces)
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = mesh.positions[static_cast<size_t>(face.corners[k])];
            if (face.material == PAINT) {
                face.u[k] = STRIPE_U + p.y * STRIPE_PER_METRE;
                face.v[k] = 0.1f + 0.8f * (2.1f - p.x) / 4.2f;
            } else if (face.material == LAMP) {
                face.u[k] = 0.75f;
                face.v[k] = 0.5f;
            }
        }
}

void addFrontWing(SceneMesh& mesh, bool detailed)
{
    addBox(mesh, {1.72f, -0.95f, 0.08f}, {2.08f, 0.95f, 0.13f}, PAINT, 1.0f);
    if (!detailed)
        return;
    addBox(mesh, {1.70f, -0.95f, 0.13f}, {1.84f, 0.95f, 0.21f}, GRILLE, 4.0f);
    for (float side : {-1.0f, 1.0f})
        addBox(mesh, {1.66f, side > 0 ? 0.95f : -0.985f, 0.05f}, {2.1f, side > 0 ? 0.985f : -0.95f, 0.3f}, PAINT, 1.0f);
}

void addRearWing(SceneMesh& mesh, bool detailed)
{
    addBox(mesh, {-2.08f, -0.52f, 0.86f}, {-1.8f, 0.52f, 0.92f}, PAINT, 1.0f);
    if (!detailed)
        return;
    addBox(mesh, {-2.1f, -0.52f, 0.95f}, {-1.94f, 0.52f, 1.0f}, GRILLE, 4.0f);
    for (float side : {-1.0f, 1.0f})
        addBox(mesh, {-2.12f, side > 0 ? 0.52f : -0.555f, 0.5f}, {-1.72f, side > 0 ? 0.555f : -0.52f, 1.04f}, PAINT, 1.0f);
    addBox(mesh, {-1.98f, -0.025f, 0.4f}, {-1.9f, 0.025f, 0.87f}, GRILLE, 4.0f);
}

// The body in full: tub, engine cover, side pods, wishbones, driver, screen, wings, rear light.
SceneMesh fullBody(const std::string& name)
{
    SceneMesh body;
    body.name = name;
    // The tub from the nose tip to the gearbox, the cockpit opening dark on top.
    constexpr size_t COCKPIT = 4;
    addLoft(body,
            {tubRing(2.05f, 0.07f, 0.20f, 0.30f), tubRing(1.7f, 0.12f, 0.17f, 0.42f), tubRing(1.2f, 0.18f, 0.13f, 0.52f),
             tubRing(0.7f, 0.26f, 0.08f, 0.60f), tubRing(0.35f, 0.32f, 0.06f, 0.64f), tubRing(-0.45f, 0.34f, 0.06f, 0.62f),
             tubRing(-1.1f, 0.28f, 0.08f, 0.56f), tubRing(-1.65f, 0.16f, 0.12f, 0.44f), tubRing(-1.95f, 0.10f, 0.16f, 0.34f)},
            [](size_t segment, size_t edge) { return segment == COCKPIT && edge == 3 ? GRILLE : PAINT; }, true, PAINT);
    // The engine cover rising behind the driver's head, its air intake dark.
    addLoft(body,
            {tubRing(-0.28f, 0.15f, 0.55f, 0.96f), tubRing(-0.6f, 0.19f, 0.55f, 0.98f), tubRing(-1.2f, 0.15f, 0.5f, 0.74f),
             tubRing(-1.75f, 0.06f, 0.4f, 0.5f)},
            [](size_t, size_t) { return PAINT; }, false, PAINT);
    addPolygon(body, tubRing(-0.28f, 0.15f, 0.55f, 0.96f), {1, 0, 0}, 1, GRILLE, 4.0f);
    // Side pods between the wheels, open at the front.
    for (float side : {-1.0f, 1.0f}) {
        const std::vector<Ring> pod = {podRing(0.55f, side, 0.25f, 0.64f, 0.1f, 0.42f), podRing(0.1f, side, 0.25f, 0.7f, 0.08f, 0.48f),
                                       podRing(-0.7f, side, 0.25f, 0.62f, 0.08f, 0.42f), podRing(-1.25f, side, 0.22f, 0.38f, 0.1f, 0.24f)};
        addLoft(body, pod, [](size_t, size_t) { return PAINT; }, false, PAINT);
        addPolygon(body, pod.front(), {1, 0, 0}, 1, GRILLE, 4.0f);
        addPolygon(body, pod.back(), {-1, 0, 0}, 1, PAINT, 1.0f);
        // Wishbones from the tub to the hubs.
        for (int axle = 0; axle < 2; ++axle) {
            const float x = WHEEL_X[axle], r = 0.34f;
            addStrut(body, {x + 0.05f, side * 0.2f, axle ? 0.5f : 0.42f}, {x, side * 0.7f, r + 0.12f}, 0.025f, GRILLE);
            addStrut(body, {x - 0.05f, side * 0.22f, 0.16f}, {x, side * 0.7f, r - 0.14f}, 0.025f, GRILLE);
        }
    }
    addHelmet(body, {-0.05f, 0, 0.72f}, 0.15f, 8, 4);
    // A small screen ahead of the driver.
    addPolygon(body, {{0.5f, -0.2f, 0.62f}, {0.5f, 0.2f, 0.62f}, {0.36f, 0.18f, 0.76f}, {0.36f, -0.18f, 0.76f}}, {1, 0, 1}, 1, GLASS,
               1.0f);
    addFrontWing(body, true);
    addRearWing(body, true);
    addBox(body, {-2.0f, -0.06f, 0.2f}, {-1.94f, 0.06f, 0.28f}, LAMP, 1.0f);
    mapPaint(body);
    return body;
}

std::vector<SceneMaterial> carMaterialList()
{
    return {{"paint", "paint.tga"}, {"glass", "glass.tga"}, {"tyre", "tyre.pcx"},
            {"hub", "hub.tga"},     {"lamp", "lamp.tga"},   {"grille", "grille.tga"}};
}

} // namespace

SceneModel carModel()
{
    SceneModel model;
    model.materials = carMaterialList();
    model.meshes.push_back(fullBody("body"));
    const char* names[4] = {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"};
    for (int i = 0; i < 4; ++i) {
        SceneMesh wheel;
        wheel.name = names[i];
        const Vec3 hub(WHEEL_X[i / 2], i % 2 ? -WHEEL_Y : WHEEL_Y, static_cast<float>(CarLap::WHEEL_RADIUS));
        wheel.pivot = hub;
        addCylinderY(wheel, hub, static_cast<float>(CarLap::WHEEL_RADIUS), WHEEL_WIDTH[i / 2], WHEEL_SEGMENTS, TYRE, HUB);
        model.meshes.push_back(wheel);
    }
    return model;
}

SceneModel carLevels()
{
    SceneModel model;
    model.materials = carMaterialList();
    // car_1: the body in full, for the nearest cars.
    SceneMesh two, three;
    // car_2: the tub in fewer rings, box pods, the wings' main planes and the helmet as a box.
    two.name = "car_2";
    addLoft(two,
            {tubRing(2.05f, 0.08f, 0.2f, 0.3f), tubRing(0.7f, 0.26f, 0.08f, 0.6f), tubRing(-0.45f, 0.34f, 0.06f, 0.62f),
             tubRing(-1.95f, 0.1f, 0.16f, 0.34f)},
            [](size_t, size_t) { return PAINT; }, true, PAINT);
    addBox(two, {-1.0f, -0.68f, 0.08f}, {0.5f, 0.68f, 0.44f}, PAINT, 1.0f);
    addBox(two, {-0.6f, -0.17f, 0.55f}, {-0.2f, 0.17f, 0.95f}, PAINT, 1.0f);
    addBox(two, {-0.18f, -0.13f, 0.6f}, {0.08f, 0.13f, 0.85f}, GRILLE, 4.0f);
    addFrontWing(two, false);
    addRearWing(two, false);
    mapPaint(two);
    // car_3: the tub and pods as one box, the wings.
    three.name = "car_3";
    addBox(three, {-1.9f, -0.6f, 0.08f}, {2.0f, 0.6f, 0.55f}, PAINT, 1.0f);
    addFrontWing(three, false);
    addRearWing(three, false);
    mapPaint(three);
    model.meshes = {fullBody("car_1"), two, three};
    return model;
}

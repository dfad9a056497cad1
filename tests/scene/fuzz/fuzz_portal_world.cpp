// World files shaped by the fuzzer's bytes (textures whose names repeat and differ in case,
// material sets whose materials share textures and alpha textures, rooms with exits, trees and
// child meshes, polygons of every surface kind naming vertices, sets and materials in and out of
// range), read and looked around from a few places; a refusal is the expected outcome, anything
// else (a crash, a read past the buffer, a leak, a hang) is a fault. An input that begins with
// the version (8) is read as it stands. The null driver stands in, as maps need a driver.
#include "FuzzNullDriver.h"
#include "FuzzPictures.h"
#include "WriterWorld.h"

#include <scene/portal/PortalWorld.h>

#include <cstddef>
#include <cstdint>

namespace {

struct Names {
    std::vector<std::string> textures, sets, materials;
};

WorldVector vector(FuzzShapes& in)
{
    return {in.f32(), in.f32(), in.f32()};
}

WorldMesh mesh(FuzzShapes& in, const Names& names)
{
    WorldMesh m;
    m.detached = in.byte() % 2;
    m.position = vector(in);
    if (in.flag())
        for (float& r : m.rotation)
            r = in.f32();
    for (uint32_t v = in.count(1u << 16); v-- > 0;)
        m.vertices.push_back(vector(in));
    const auto vertices = static_cast<uint32_t>(m.vertices.size());
    for (uint32_t p = in.count(1u << 14); p-- > 0;) {
        WorldPolygon& polygon = m.polygons.emplace_back();
        for (uint32_t e = in.count(64); e-- > 0;)
            polygon.edges.emplace_back(in.index(vertices), in.index(vertices));
        for (uint32_t t = in.count(64); t-- > 0;) {
            WorldTriangle& triangle = polygon.triangles.emplace_back();
            // Mostly the outline's own corners.
            for (int32_t& c : triangle.corner)
                c = !polygon.edges.empty() && in.byte() < 224
                        ? static_cast<int32_t>(polygon.edges[in.byte() % polygon.edges.size()].first)
                        : in.index(vertices);
            for (int k = 0; k < 6; ++k)
                triangle.uv0[k] = triangle.uv1[k] = in.f32();
        }
        polygon.set = in.nameFrom(names.sets);
        polygon.material = in.nameFrom(names.materials);
        for (uint8_t& c : polygon.lightColor)
            c = in.byte() < 200 ? 0 : in.byte();
        polygon.lightFactor = in.f32();
        polygon.lightRange = in.f32();
        polygon.surfaceKind = in.byte() % 8;
        polygon.lightDirection = vector(in);
        polygon.lightmapWidth = in.i32();
        polygon.lightmapHeight = in.i32();
        polygon.lightmap = fuzzPicture(in);
    }
    return m;
}

std::vector<uint8_t> shape(FuzzShapes& in)
{
    WorldFile world;
    Names names;
    for (uint32_t k = in.count(1u << 16); k-- > 0;) {
        names.textures.push_back(in.nameFrom(names.textures));
        world.textures.push_back({names.textures.back(), fuzzPicture(in)});
    }
    for (uint32_t s = in.count(1u << 16); s-- > 0;) {
        WorldMaterialSet& set = world.sets.emplace_back();
        set.name = in.nameFrom(names.sets);
        names.sets.push_back(set.name);
        for (uint32_t m = in.count(1u << 16); m-- > 0;) {
            WorldMaterial material{in.nameFrom(names.materials), in.nameFrom(names.textures), ""};
            if (in.flag())
                material.alphaTexture = in.nameFrom(names.textures);
            names.materials.push_back(material.name);
            set.materials.push_back(std::move(material));
        }
    }
    const uint32_t rooms = in.count(256);
    for (uint32_t r = 0; r < rooms; ++r) {
        WorldRoom& room = world.rooms.emplace_back();
        for (uint32_t e = in.count(64); e-- > 0;) {
            WorldExit& exit = room.exits.emplace_back();
            exit.normal = vector(in);
            exit.targetRoom = in.index(rooms);
            exit.targetExit = in.index(4);
            for (uint32_t p = in.count(64); p-- > 0;)
                exit.points.push_back(vector(in));
        }
        const uint32_t nodes = in.count(1u << 12);
        for (uint32_t n = 0; n < nodes; ++n) {
            WorldNode& node = room.nodes.emplace_back();
            for (int k = 0; k < 3; ++k) {
                node.normal[k] = in.f32();
                node.point[k] = in.f32();
            }
            node.front = in.flag() ? -1 : in.index(nodes);
            node.back = in.flag() ? -1 : in.index(nodes);
        }
        room.root = in.index(nodes);
        room.own = mesh(in, names);
        for (uint32_t c = in.count(16); c-- > 0;)
            room.children.push_back(mesh(in, names));
    }
    for (uint32_t m = in.count(16); m-- > 0;)
        world.meshes.push_back(mesh(in, names));
    std::vector<uint8_t> file = writeWorld(world);
    in.corrupt(file);
    return file;
}

void lookAround(const uint8_t* data, size_t size)
{
    PortalWorld world;
    if (!world.load(data, size, "fuzz.wld"))
        return;
    P_Camera camera;
    camera.setViewport(0, 0, 640, 480);
    for (const M_Vector3Template<float>& at : {M_Vector3Template<float>(0, 1.5f, 2), M_Vector3Template<float>(0, 1.5f, 12),
                                              M_Vector3Template<float>(0, 1.5f, -50)}) {
        camera.setPosition(at);
        world.updateVisibility(camera, 3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzNullDriver();
    if (size >= 4 && data[0] == 8 && data[1] == 0 && data[2] == 0 && data[3] == 0) {
        lookAround(data, size);
    } else {
        FuzzShapes in(data, size);
        const std::vector<uint8_t> file = shape(in);
        lookAround(file.data(), file.size());
    }
    return 0;
}

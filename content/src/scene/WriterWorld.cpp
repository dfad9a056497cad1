/*
 * Flattens a WorldFile into bytes in one forward pass: textures, material sets, then rooms and
 * top-level meshes. Nothing is patched afterwards, so counts and kind tags have to be written
 * before the data they describe. Rooms and top-level meshes share the mesh helper, and names go
 * through the string helper. The order of the calls is the file layout, so moving one shifts
 * everything after it.
 */
#include "WriterWorld.h"

#include "LittleEndian.h"

namespace {

void string(LittleEndian& out, const std::string& text)
{
    const size_t n = text.size();
    // The bounds are strict because 0xFF and 0xFFFF themselves announce the next wider length. 254
    // bytes give the prefix FE, 255 give FF FF 00, and 70000 give FF FF FF 70 11 01 00.
    if (n < 0xFF) {
        out.u8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFF) {
        out.u8(0xFF).put(static_cast<uint16_t>(n));
    } else {
        out.u8(0xFF).put(static_cast<uint16_t>(0xFFFF)).u32(static_cast<uint32_t>(n));
    }
    out.bytes(text);
}

void vector(LittleEndian& out, const WorldVector& v)
{
    out.f32(v[0]).f32(v[1]).f32(v[2]);
}

void mesh(LittleEndian& out, const WorldMesh& m)
{
    out.u32(static_cast<uint32_t>(m.vertices.size())).u32(static_cast<uint32_t>(m.polygons.size())).u32(m.detached);
    vector(out, m.position);
    for (float r : m.rotation)
        out.f32(r);
    for (const WorldVector& v : m.vertices)
        vector(out, v);
    for (const WorldPolygon& p : m.polygons) {
        // Both counts precede the two names, while the edges and triangles they count follow them.
        out.u32(static_cast<uint32_t>(p.edges.size())).u32(static_cast<uint32_t>(p.triangles.size()));
        string(out, p.set);
        string(out, p.material);
        for (const auto& [a, b] : p.edges)
            out.u32(a).u32(b);
        for (const WorldTriangle& t : p.triangles) {
            for (int32_t c : t.corner)
                out.i32(c);
            for (float f : t.uv0)
                out.f32(f);
            for (float f : t.uv1)
                out.f32(f);
        }
        out.u8(p.lightColor[0]).u8(p.lightColor[1]).u8(p.lightColor[2]);
        out.f32(p.lightFactor).f32(p.lightRange).i32(p.surfaceKind);
        vector(out, p.lightDirection);
        // Whether these fields exist follows from the surfaceKind written above. Kind 0 with an
        // empty lightmap still gets its width, height and a length of 0.
        if (p.surfaceKind == 0)
            out.i32(p.lightmapWidth).i32(p.lightmapHeight).i32(static_cast<int32_t>(p.lightmap.size())).bytes(p.lightmap);
    }
}

}  // namespace

std::vector<uint8_t> writeWorldString(const std::string& text)
{
    std::vector<uint8_t> bytes;
    LittleEndian out(bytes);
    string(out, text);
    return bytes;
}

std::vector<uint8_t> writeWorld(const WorldFile& world)
{
    std::vector<uint8_t> bytes;
    LittleEndian out(bytes);
    out.i32(world.version);
    out.i32(static_cast<int32_t>(world.textures.size()));
    for (const WorldTexture& t : world.textures) {
        // The picture's size comes before the name, its bytes after it.
        out.u32(static_cast<uint32_t>(t.picture.size()));
        string(out, t.name);
        out.bytes(t.picture);
    }
    out.i32(static_cast<int32_t>(world.sets.size()));
    for (const WorldMaterialSet& set : world.sets) {
        out.i32(static_cast<int32_t>(set.materials.size()));
        string(out, set.name);
        for (const WorldMaterial& m : set.materials) {
            string(out, m.name);
            string(out, m.texture);
            // The flag tells whether a second texture name follows; without an alpha map no empty
            // string is written.
            out.i32(m.alphaTexture.empty() ? 0 : 1);
            if (!m.alphaTexture.empty())
                string(out, m.alphaTexture);
            // Fills 24 zero bytes per material.
            for (int i = 0; i < 6; ++i)
                out.u32(0);
        }
    }
    // One count covers both kinds: 3 rooms and 2 top-level meshes give 5. Each entry then starts
    // with its tag, 0 for a room and 1 for a mesh.
    out.u32(static_cast<uint32_t>(world.rooms.size() + world.meshes.size()));
    for (const WorldRoom& room : world.rooms) {
        out.i32(0);
        // The room's own mesh is counted with its children, so a room without children writes 1.
        out.u32(static_cast<uint32_t>(1 + room.children.size())).u32(static_cast<uint32_t>(room.exits.size()));
        for (const WorldExit& e : room.exits) {
            vector(out, e.normal);
            out.u32(static_cast<uint32_t>(e.points.size())).i32(e.targetRoom).i32(e.targetExit);
            for (const WorldVector& p : e.points)
                vector(out, p);
        }
        out.u32(static_cast<uint32_t>(room.nodes.size())).i32(room.root);
        for (const WorldNode& n : room.nodes) {
            for (double d : n.normal)
                out.f64(d);
            for (double d : n.point)
                out.f64(d);
            out.i32(n.front).i32(n.back);
        }
        // The own mesh has the same tag as the children; only its first place sets it apart.
        out.i32(1);
        mesh(out, room.own);
        for (const WorldMesh& child : room.children) {
            out.i32(1);
            mesh(out, child);
        }
    }
    for (const WorldMesh& m : world.meshes) {
        out.i32(1);
        mesh(out, m);
    }
    return bytes;
}

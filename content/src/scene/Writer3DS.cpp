/*
 * Serialises a model and its lights into nested binary chunks held in memory. A Chunk3DS gathers
 * its payload through chained append calls, and its id and length are put in front only when bytes
 * runs, which add calls to embed a copy of a child. Children must therefore be finished before
 * they are added, from the inside out: mesh builds one object, write3DS collects materials,
 * objects and lights, then wraps them in the outermost chunk.
 */
#include "Writer3DS.h"

#include <cstring>

Chunk3DS& Chunk3DS::u16(uint16_t value)
{
    m_data.push_back(static_cast<uint8_t>(value));
    m_data.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
}

Chunk3DS& Chunk3DS::u32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
}

Chunk3DS& Chunk3DS::f32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return u32(bits);
}

Chunk3DS& Chunk3DS::string(const std::string& text)
{
    m_data.insert(m_data.end(), text.begin(), text.end());
    m_data.push_back(0);
    return *this;
}

Chunk3DS& Chunk3DS::add(const Chunk3DS& child)
{
    const std::vector<uint8_t> bytes = child.bytes();
    m_data.insert(m_data.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<uint8_t> Chunk3DS::bytes() const
{
    Chunk3DS header(0);
    // The 6 is the id's two bytes plus the length's four, so a chunk holding a single u16 reports
    // 8. The temporary's own id of 0 is never written, because only its data is taken.
    header.u16(m_id).u32(static_cast<uint32_t>(m_data.size() + 6));
    std::vector<uint8_t> out = header.m_data;
    out.insert(out.end(), m_data.begin(), m_data.end());
    return out;
}

namespace {

Chunk3DS mesh(const SceneMesh& m, const SceneModel& model)
{
    Chunk3DS vertices(0x4110);
    vertices.u16(static_cast<uint16_t>(m.positions.size()));
    for (const auto& p : m.positions)
        vertices.f32(p.x).f32(p.y).f32(p.z);

    // Mapping per vertex from the first corner that names it (the library carries the rest).
    std::vector<float> u(m.positions.size(), 0.0f), v(m.positions.size(), 0.0f);
    // Separates a vertex already mapped from one whose coordinates happen to be 0, so the first
    // face wins: a vertex with u 0.25 in face 0 and 0.75 in face 3 keeps 0.25. Vertices in no face
    // stay at 0, 0.
    std::vector<bool> seen(m.positions.size(), false);
    for (const SceneFace& f : m.faces)
        for (int k = 0; k < 3; ++k)
            if (!seen[static_cast<size_t>(f.corners[k])]) {
                seen[static_cast<size_t>(f.corners[k])] = true;
                u[static_cast<size_t>(f.corners[k])] = f.u[k];
                v[static_cast<size_t>(f.corners[k])] = f.v[k];
            }
    Chunk3DS mapping(0x4140);
    mapping.u16(static_cast<uint16_t>(m.positions.size()));
    for (size_t i = 0; i < m.positions.size(); ++i)
        mapping.f32(u[i]).f32(v[i]);

    Chunk3DS faces(0x4120);
    // Counts and corner indices are stored in 16 bits, so a mesh must stay within 65535 vertices
    // and 65535 faces.
    faces.u16(static_cast<uint16_t>(m.faces.size()));
    for (const SceneFace& f : m.faces)
        faces.u16(static_cast<uint16_t>(f.corners[0])).u16(static_cast<uint16_t>(f.corners[1]))
            .u16(static_cast<uint16_t>(f.corners[2])).u16(7);
    for (size_t material = 0; material < model.materials.size(); ++material) {
        std::vector<uint16_t> members;
        for (size_t i = 0; i < m.faces.size(); ++i)
            if (m.faces[i].material == static_cast<int>(material))
                members.push_back(static_cast<uint16_t>(i));
        // A material without faces gets no group, and a face whose material index matches no entry
        // is listed in none.
        if (members.empty())
            continue;
        Chunk3DS group(0x4130);
        group.string(model.materials[material].name).u16(static_cast<uint16_t>(members.size()));
        for (uint16_t i : members)
            group.u16(i);
        faces.add(group);
    }
    // No count is stored here; the chunk length implies it, at four bytes for each face in face
    // order.
    Chunk3DS smoothing(0x4150);
    for (const SceneFace& f : m.faces)
        smoothing.u32(f.smoothing);
    faces.add(smoothing);

    Chunk3DS local(0x4160);
    for (float value : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        local.f32(value);
    local.f32(m.pivot.x).f32(m.pivot.y).f32(m.pivot.z);

    Chunk3DS triangles(0x4100);
    triangles.add(vertices).add(mapping).add(faces).add(local);
    Chunk3DS object(0x4000);
    object.string(m.name).add(triangles);
    return object;
}

} // namespace

std::vector<uint8_t> write3DS(const SceneModel& model, const std::vector<SceneLight3DS>& lights)
{
    Chunk3DS editor(0x3D3D);
    for (const SceneMaterial& material : model.materials) {
        Chunk3DS name(0xA000);
        name.string(material.name);
        Chunk3DS file(0xA300);
        file.string(material.image);
        Chunk3DS percent(0x0030);
        percent.u16(100);
        Chunk3DS texture(0xA200);
        texture.add(percent).add(file);
        Chunk3DS chunk(0xAFFF);
        chunk.add(name).add(texture);
        editor.add(chunk);
    }
    for (const SceneMesh& m : model.meshes)
        editor.add(mesh(m, model));
    for (const SceneLight3DS& light : lights) {
        Chunk3DS colour(0x0010);
        colour.f32(light.red).f32(light.green).f32(light.blue);
        Chunk3DS chunk(0x4600);
        // The position floats come first, since the colour is a nested chunk that follows the
        // light's own data.
        chunk.f32(light.position.x).f32(light.position.y).f32(light.position.z).add(colour);
        Chunk3DS object(0x4000);
        object.string(light.name).add(chunk);
        editor.add(object);
    }
    Chunk3DS main(0x4D4D);
    main.add(editor);
    return main.bytes();
}

/*
 * Turns a model into one flat byte stream: a header, then image, material and object records, each
 * opened by a quoted tag. QzsBytes only appends, so the order of the chained calls is the file
 * layout.
 */
#include "WriterQZS.h"

#include <cstring>

QzsBytes& QzsBytes::raw(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
    return *this;
}

QzsBytes& QzsBytes::i32(int32_t value)
{
    return raw(&value, 4);
}

QzsBytes& QzsBytes::f32(float value)
{
    return raw(&value, 4);
}

QzsBytes& QzsBytes::quoted(const std::string& text)
{
    m_bytes.push_back('"');
    raw(text.data(), text.size());
    m_bytes.push_back('"');
    return *this;
}

QzsBytes& QzsBytes::counted(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    // The count is the length before escaping plus one: a"b"c is stored with 6, although seven
    // characters then stand between the outer quotes.
    i32(static_cast<int32_t>(text.size() + 1));
    return quoted(escaped);
}

QzsBytes& QzsBytes::header()
{
    const uint8_t reserved[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return quoted("QZS").quoted("scene library").raw(reserved, sizeof reserved).counted("quarzel content");
}

std::vector<uint8_t> writeQZS(const SceneModel& model)
{
    QzsBytes out;
    out.header();
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const auto id = static_cast<int32_t>(i + 1);
        out.quoted("IMAGE").i32(id).counted(model.materials[i].image).i32(0).counted("").i32(0).i32(0).i32(0).i32(0);
    }
    for (size_t i = 0; i < model.materials.size(); ++i) {
        const auto id = static_cast<int32_t>(i + 1);
        out.quoted("MATERIAL").i32(id);
        // The twelfth of these thirteen values repeats the id, which also numbers the image
        // written for the same entry, since both loops count from 1.
        for (int k = 1; k < 14; ++k)
            out.i32(k == 12 ? id : 0);
        out.counted(model.materials[i].name);
    }
    for (const SceneMesh& mesh : model.meshes) {
        out.quoted("OBJECT").i32(0).counted(mesh.name).i32(0).i32(1);
        out.i32(0).i32(static_cast<int32_t>(mesh.positions.size()));
        for (const auto& p : mesh.positions)
            out.f32(p.x).f32(p.z).f32(p.y);
        out.i32(static_cast<int32_t>(mesh.faces.size()));
        for (const SceneFace& face : mesh.faces) {
            out.i32(face.material + 1).i32(3);
            // Exchanging y and z mirrors the mesh, so the corners are taken in reverse winding to
            // keep faces turned the same way.
            for (int k : {0, 2, 1})
                out.i32(face.corners[k]).i32(0).i32(0).i32(0).f32(face.u[k]).f32(face.v[k]);
            out.i32(0);
        }
        out.i32(0).i32(0);
    }
    return out.bytes();
}

/*
 * Makes the small model and the scratch folder the scene tests work on. A TempFolder changes the
 * current folder while it lives, so relative names resolve inside it; nested ones must end in
 * reverse order for the first folder to come back.
 */
#include "SceneFixtures.h"

#include <yr_core/R_File.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

SceneModel boxModel()
{
    SceneModel model;
    model.materials = {{"Paint", "paint.tga"}, {"Glass", "glass.tga"}};
    SceneMesh box;
    box.name = "Box";
    box.pivot = {1.0f, 2.0f, 0.5f};
    // The bits of i pick the corner: i = 5 gives x = 2, y = 0, z = 1.
    for (int i = 0; i < 8; ++i)
        box.addVertex(i & 1 ? 2.0f : 0.0f, i & 2 ? 4.0f : 0.0f, i & 4 ? 1.0f : 0.0f);
    // Quads as two triangles each, one smoothing group per side; z is up in these axes.
    const int sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (int s = 0; s < 6; ++s) {
        const int* q = sides[s];
        const int material = s == 1 ? 1 : 0;
        // Both triangles share the diagonal q[0] to q[2] and give its ends the same coordinates,
        // (0, 0) and (1, 1), so the picture continues across it.
        box.addFace(q[0], q[1], q[2], 1u << s, material, {0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f});
        box.addFace(q[0], q[2], q[3], 1u << s, material, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f});
    }
    model.meshes.push_back(box);
    SceneMesh lid;
    lid.name = "Lid";
    lid.addVertex(0, 0, 2);
    lid.addVertex(1, 0, 2);
    lid.addVertex(0, 1, 2);
    lid.addFace(0, 1, 2, 0, 1, {0.25f, 0.5f, 0.75f}, {0.0f, 0.0f, 0.5f});
    model.meshes.push_back(lid);
    return model;
}

std::string thrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (R_Exception* e) {
        return e->getErrorMessage();
    }
    return "(nothing thrown)";
}

// The caller keeps offset + 4 within the size. The vector is a copy, so the source bytes stay
// unchanged.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}

TempFolder::TempFolder()
{
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/qz-scene-test-XXXXXX";
    m_path = mkdtemp(pattern);
    m_previous = fs::current_path().string();
    File->changeDirectory(m_path.c_str());
}

TempFolder::~TempFolder()
{
    // Leave the folder before deleting it.
    File->changeDirectory(m_previous.c_str());
    fs::remove_all(m_path);
}

void TempFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::ofstream out(fs::path(m_path) / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempFolder::write(const std::string& name, const std::string& text) const
{
    write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

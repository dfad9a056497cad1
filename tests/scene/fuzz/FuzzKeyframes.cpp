#include "FuzzKeyframes.h"

#include <algorithm>

namespace {

std::string meshName(FuzzBytes& bytes)
{
    // Mostly short names keyframe lines can give, some as long as a 3D Studio name gets.
    return bytes.flag() ? bytes.pick<std::string>({"Box", "Lid", "box", "aaaa", "Part1", "Part2"})
                        : "a" + bytes.text(bytes.flag() ? 62 : 8, "abAB1_");
}

// Bytes are taken in statement order throughout, never twice within one expression.
std::string number(FuzzBytes& bytes)
{
    const int whole = static_cast<int>(bytes.byte()) - 128;
    return std::to_string(whole) + "." + std::to_string(bytes.below(10));
}

} // namespace

SceneModel fuzzModel(FuzzBytes& bytes)
{
    SceneModel model;
    model.materials = {{"Paint", "paint.tga"}, {"Glass", "glass.tga"}};
    const int meshes = 1 + static_cast<int>(bytes.below(4));
    uint32_t facesLeft = 2048;  // in all, so that an input stays quick under the sanitizers
    for (int m = 0; m < meshes; ++m) {
        SceneMesh mesh;
        mesh.name = meshName(bytes);
        const int vertices = 1 + static_cast<int>(bytes.below(12));
        for (int v = 0; v < vertices; ++v) {
            float at[3];
            for (float& c : at)
                c = static_cast<float>(bytes.byte() % 8);
            mesh.addVertex(at[0], at[1], at[2]);
        }
        // Up to thousands of faces over a dozen vertices: many faces around one vertex.
        const uint32_t faces = std::min(facesLeft, bytes.below(bytes.flag() ? 4096 : 24));
        facesLeft -= faces;
        for (uint32_t f = 0; f < faces && !bytes.empty(); ++f) {
            int corners[3];
            for (int& c : corners)
                c = static_cast<int>(bytes.below(static_cast<uint32_t>(vertices)));
            uint32_t smoothing = bytes.pick<uint32_t>({0, 1, 2, 3, 6, 0x80000000u, 0xffffffffu, 0});
            if (bytes.flag())
                smoothing |= bytes.word();
            const int material = static_cast<int>(bytes.below(2));
            mesh.addFace(corners[0], corners[1], corners[2], smoothing, material, {0, 1, 1}, {0, 0, 1});
        }
        model.meshes.push_back(mesh);
    }
    return model;
}

std::string fuzzVUE(FuzzBytes& bytes, const SceneModel& model)
{
    const auto name = [&] {
        const uint32_t i = bytes.below(static_cast<uint32_t>(model.meshes.size()) + 1);
        return i < model.meshes.size() ? model.meshes[i].name.substr(0, 23) : std::string("Ghost");
    };
    // The same objects in every frame, as the reader asks, unless the bytes say otherwise.
    struct Line {
        bool morph;
        std::string object;
        std::vector<std::string> targets;
    };
    std::vector<Line> lines(bytes.below(4));
    for (Line& line : lines) {
        line.morph = bytes.flag();
        line.object = name();
        if (line.morph)
            for (uint32_t t = 0, n = bytes.pick<uint32_t>({1, 2, 4, 0, 5}); t < n; ++t)
                line.targets.push_back(name());
    }
    std::string text;
    const uint32_t frames = 1 + bytes.below(3);
    for (uint32_t f = 0; f < frames; ++f) {
        text += "frame " + std::to_string(f) + "\r\n";
        for (const Line& line : lines) {
            if (bytes.below(16) == 0)
                continue;
            text += (line.morph ? "morph \"" : "transform \"") + line.object + "\"";
            if (line.morph) {
                text += " " + std::to_string(line.targets.size());
                for (const std::string& target : line.targets)
                    text += " \"" + target + "\" " + number(bytes);
            }
            for (int i = 0; i < 12; ++i)
                text += " " + std::string(i % 4 == 0 && i < 9 ? "1" : i < 9 ? "0" : number(bytes));
            text += "\r\n";
        }
    }
    return text;
}

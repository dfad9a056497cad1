#pragma once
// 3D Studio files of a model: materials (names), one named object with a triangle mesh per
// mesh (vertices, faces with material groups and smoothing groups, mapping coordinates taken
// from each vertex's first corner, the pivot with an identity rotation), lights and a camera.

#include "SceneMesh.h"

#include <cstdint>
#include <vector>

struct SceneLight3DS {
    std::string name;
    M_Vector3Template<float> position;
    float red = 1, green = 1, blue = 1;
};

std::vector<uint8_t> write3DS(const SceneModel& model, const std::vector<SceneLight3DS>& lights = {});

// Chunk building blocks, for tests that write files the model cannot describe.
class Chunk3DS {
public:
    explicit Chunk3DS(uint16_t id) : m_id(id) {}
    Chunk3DS& u16(uint16_t value);
    Chunk3DS& u32(uint32_t value);
    Chunk3DS& f32(float value);
    Chunk3DS& string(const std::string& text);  // with its zero byte
    Chunk3DS& add(const Chunk3DS& child);
    std::vector<uint8_t> bytes() const;  // header (id, length counting the header) and data

private:
    uint16_t m_id;
    std::vector<uint8_t> m_data;
};

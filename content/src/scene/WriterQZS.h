#pragma once
// Scene libraries of a model, matching its .3ds file bit for bit: one image and one material per
// model material (ids from 1), one object per mesh with one part whose vertices are the mesh's
// positions with y and z exchanged (the engine's axes) and whose triangles list the corners of
// each face in the order (c0, c2, c1) with their texture coordinates.

#include "SceneMesh.h"

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> writeQZS(const SceneModel& model);

// Building blocks, for tests that write files the model cannot describe.
class QzsBytes {
public:
    QzsBytes& i32(int32_t value);
    QzsBytes& f32(float value);
    QzsBytes& raw(const void* data, size_t size);
    QzsBytes& quoted(const std::string& text);
    QzsBytes& counted(const std::string& text);  // escapes quotes and backslashes
    QzsBytes& header();                          // the file header
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

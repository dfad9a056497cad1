#pragma once
// Small scene files for the keyframe library's tests, written by the content generator's writers.

#include "SceneMesh.h"

#include <yr_core/R_Exception.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Two materials; "Box" is a cube of 8 vertices and 12 faces (sides in smoothing groups 1 to 6,
// the top with the second material), pivot at its centre; "Lid" a single triangle.
SceneModel boxModel();

// The message of the R_Exception an action throws, or "(nothing thrown)".
std::string thrownBy(const std::function<void()>& action);

// A file's bytes with a 32-bit little-endian value written at an offset.
std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t offset, uint32_t value);

// A private temporary folder, made current for the test and removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void write(const std::string& name, const std::string& text) const;

private:
    std::string m_path, m_previous;
};

#pragma once
// Particle files (.rps) from a description: the records the particle system reads, in the memory
// file's byte forms (little-endian 32-bit scalars, strings as a 32-bit length and the bytes).
// Fields nothing consults are written as 0.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RpsCurve {
    int channels = 1;
    std::vector<float> samples;  // sample after sample, each with all its channels

    static RpsCurve constant(float value) { return {1, {value}}; }
    // Two channels (lower and upper bound), constant.
    static RpsCurve range(float low, float high) { return {2, {low, high}}; }
};

struct RpsTexture {
    std::string image;
    std::vector<uint8_t> imageData;
    std::string alpha;  // texture mode 0 only
    std::vector<uint8_t> alphaData;
};

struct RpsParticleKind {
    float weight = 0.0f;
    int speedMode = 0;
    int sizeMode = 0;
    float drag = 0.0f;
    int animationMode = 0;
    float frameRate = 0.0f;
    int randomPhase = 0;
    float angleMinimum = 0.0f;
    float angleMaximum = 0.0f;
    RpsCurve size = RpsCurve::constant(1.0f);
    RpsCurve rotation = RpsCurve::constant(0.0f);
    int texturesPerFrame = 1;
    int textureMode = 1;
    std::vector<std::vector<RpsTexture>> animations;  // frames of textures
};

struct RpsEmitter {
    RpsCurve rate = RpsCurve::range(10.0f, 10.0f);
    RpsCurve speed = RpsCurve::range(1.0f, 1.0f);
    RpsCurve particleLife = RpsCurve::range(1.0f, 1.0f);
    std::array<float, 3> baseVelocity{};
    std::array<float, 3> velocitySpread{};
    std::array<float, 3> offset{};
    float life = 1.0f;
    float lifeSpread = 0.0f;
    float innerRadius = 0.0f;
    float outerRadius = 0.0f;
    RpsCurve sizeScale = RpsCurve::range(1.0f, 1.0f);
    RpsCurve rotationScale = RpsCurve::range(0.0f, 0.0f);
    int light = 0;
    RpsCurve lightColour = {3, {0.0f, 0.0f, 0.0f}};
    RpsCurve lightRange = RpsCurve::constant(0.0f);
    float lightBrightness = 0.0f;
};

struct RpsFile {
    unsigned particleCount = 100;
    int space = 1;
    int creationType = 1;
    std::vector<std::pair<RpsParticleKind, RpsEmitter>> emissions;
};

std::vector<uint8_t> writeRPS(const RpsFile& file);

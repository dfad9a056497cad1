// Particle files shaped by the fuzzer's bytes (emissions, curves of 0 to 4 channels, texture
// modes, animations, frames and textures per frame; embedded pictures whose names repeat, so the
// texture cache shares them, some declaring far more pixels than their bytes hold), read and run
// for a few steps; a refusal is the expected outcome, anything else (a crash, a read past the
// buffer, a leak, a hang) is a fault. An input that begins with the configuration record's id is
// read as it stands. The null driver stands in, as textures need a driver.
#include "FuzzNullDriver.h"
#include "FuzzPictures.h"
#include "WriterRPS.h"

#include <scene/particles/PS_ParticleSystem.h>
#include <scene/particles/PS_Records.h>
#include <yr_core/R_MemoryFile.h>

#include <cstddef>
#include <cstdint>

namespace {

RpsCurve curve(FuzzShapes& in)
{
    RpsCurve c;
    c.channels = in.byte() % 5;
    for (uint32_t k = in.count(4096) * static_cast<uint32_t>(c.channels > 0 ? c.channels : 1); k-- > 0;)
        c.samples.push_back(in.f32());
    return c;
}

RpsParticleKind kind(FuzzShapes& in, std::vector<std::string>& names)
{
    RpsParticleKind k;
    k.weight = in.f32();
    k.speedMode = in.byte() % 3;
    k.sizeMode = in.byte() % 3;
    k.drag = in.f32();
    k.animationMode = in.byte() % 3;
    k.frameRate = in.f32();
    k.randomPhase = in.byte() % 2;
    k.angleMinimum = in.f32();
    k.angleMaximum = in.f32();
    k.size = curve(in);
    k.rotation = curve(in);
    k.texturesPerFrame = static_cast<int>(in.count(8)) - (in.flag() ? 1 : 0);
    k.textureMode = in.byte() % 4;
    for (uint32_t a = in.count(16); a-- > 0;) {
        std::vector<RpsTexture>& frames = k.animations.emplace_back();
        for (uint32_t t = in.count(256); t-- > 0;) {
            RpsTexture texture;
            texture.image = in.nameFrom(names) + ".tga";
            names.push_back(texture.image);
            texture.imageData = fuzzPicture(in);
            texture.alpha = in.nameFrom(names) + ".tga";
            texture.alphaData = fuzzPicture(in);
            frames.push_back(std::move(texture));
        }
    }
    return k;
}

RpsEmitter emitter(FuzzShapes& in)
{
    RpsEmitter e;
    e.rate = curve(in);
    e.speed = curve(in);
    e.particleLife = curve(in);
    for (float* v : {e.baseVelocity.data(), e.velocitySpread.data(), e.offset.data()})
        for (int k = 0; k < 3; ++k)
            v[k] = in.f32();
    e.life = in.f32();
    e.lifeSpread = in.f32();
    e.innerRadius = in.f32();
    e.outerRadius = in.f32();
    e.sizeScale = curve(in);
    e.rotationScale = curve(in);
    e.light = in.byte() % 2;
    e.lightColour = curve(in);
    e.lightRange = curve(in);
    e.lightBrightness = in.f32();
    return e;
}

std::vector<uint8_t> shape(FuzzShapes& in)
{
    RpsFile file;
    file.particleCount = in.count(PS_Configuration::MAX_PARTICLES + 1);
    file.space = in.byte() % 3;
    file.creationType = in.byte() % 4;
    std::vector<std::string> names;
    for (uint32_t k = in.count(64); k-- > 0;) {
        RpsParticleKind particle = kind(in, names);
        file.emissions.emplace_back(std::move(particle), emitter(in));
    }
    std::vector<uint8_t> bytes = writeRPS(file);
    in.corrupt(bytes);
    return bytes;
}

void run(const uint8_t* data, size_t size)
{
    R_MemoryFile file(data, size, false, "fuzz.rps");
    PS_ParticleSystem system;
    system.load(file, PS_ParticleSystem::DEFAULT_GRAVITY);
    for (int frame = 0; frame < 8; ++frame)
        system.step(0.05f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    startFuzzNullDriver();
    try {
        if (size >= 4 && data[0] == PS_Configuration::RECORD_ID && data[1] == 0 && data[2] == 0 && data[3] == 0) {
            run(data, size);
        } else {
            FuzzShapes in(data, size);
            const std::vector<uint8_t> file = shape(in);
            run(file.data(), file.size());
        }
    } catch (R_Exception*) {
    }
    return 0;
}

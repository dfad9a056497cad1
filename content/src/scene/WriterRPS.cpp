/*
 * Flattens a particle description into a byte vector, field by field in a fixed sequence. writeRPS
 * emits the file's own fields, then alternates each particle kind with its emitter, and both lean
 * on the smaller helpers for nested records. Records open with an id and version but carry no
 * length, so a value added or moved shifts whatever follows.
 */
#include "WriterRPS.h"

#include "LittleEndian.h"

namespace {

void header(LittleEndian& out, int id, int version)
{
    out.i32(id).i32(version);
}

void string(LittleEndian& out, const std::string& text)
{
    out.u32(static_cast<uint32_t>(text.size())).bytes(text);
}

void vector(LittleEndian& out, const std::array<float, 3>& v)
{
    out.f32(v[0]).f32(v[1]).f32(v[2]);
}

void curve(LittleEndian& out, const RpsCurve& c)
{
    header(out, 0x71, 3);
    // Samples are stored flat, so 8 samples in 4 channels give a count of 2. The loop writes all
    // of them, so their number must be a multiple of channels; zero channels skip the division.
    out.i32(c.channels).i32(c.channels > 0 ? static_cast<int32_t>(c.samples.size()) / c.channels : 0);
    for (float s : c.samples)
        out.f32(s);
}

void element(LittleEndian& out, float weight, int speedMode, int sizeMode, float drag)
{
    header(out, 0x20, 3);
    out.f32(weight).i32(speedMode).i32(sizeMode).f32(drag);
}

void texture(LittleEndian& out, const RpsTexture& t, int mode)
{
    string(out, t.image);
    out.i32(static_cast<int32_t>(t.imageData.size())).bytes(t.imageData);
    // The alpha name and data are present only in mode 0, a value that particle has already
    // written ahead of the textures.
    if (mode == 0) {
        string(out, t.alpha);
        out.i32(static_cast<int32_t>(t.alphaData.size())).bytes(t.alphaData);
    }
}

void particle(LittleEndian& out, const RpsParticleKind& k)
{
    header(out, 0x30, 3);
    element(out, k.weight, k.speedMode, k.sizeMode, k.drag);
    out.i32(k.animationMode).f32(k.frameRate).i32(k.randomPhase).i32(0).f32(k.angleMinimum).f32(k.angleMaximum);
    curve(out, k.size);
    curve(out, k.rotation);
    out.i32(k.texturesPerFrame).i32(k.textureMode).i32(static_cast<int32_t>(k.animations.size()));
    for (const std::vector<RpsTexture>& animation : k.animations) {
        // Counts frames, not textures: 6 textures at 2 per frame give 3, followed by all 6. Zero
        // per frame divides by 1 instead.
        out.i32(static_cast<int32_t>(animation.size()) / (k.texturesPerFrame > 0 ? k.texturesPerFrame : 1));
        for (const RpsTexture& t : animation)
            texture(out, t, k.textureMode);
    }
}

void emitter(LittleEndian& out, const RpsEmitter& e)
{
    header(out, 0x40, 1);
    header(out, 0x21, 2);
    curve(out, e.rate);
    curve(out, e.speed);
    curve(out, e.particleLife);
    vector(out, e.baseVelocity);
    vector(out, e.velocitySpread);
    vector(out, e.offset);
    out.f32(0).f32(e.life).f32(e.lifeSpread).f32(0).i32(0).i32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0);
    out.f32(e.innerRadius).f32(e.outerRadius);
    curve(out, e.sizeScale);
    curve(out, e.rotationScale);
    out.i32(e.light);
    curve(out, e.lightColour);
    curve(out, e.lightRange);
    out.f32(e.lightBrightness);
}

}  // namespace

std::vector<uint8_t> writeRPS(const RpsFile& file)
{
    std::vector<uint8_t> bytes;
    LittleEndian out(bytes);
    header(out, 0x60, 3);
    out.u32(file.particleCount).f32(0).u32(0).f32(0).u32(0).i32(file.space).i32(file.creationType);
    header(out, 0x31, 1);
    element(out, 0, 0, 0, 0);
    // Counts pairs, one particle and one emitter each.
    out.i32(static_cast<int32_t>(file.emissions.size()));
    for (const auto& [kind, emission] : file.emissions) {
        particle(out, kind);
        emitter(out, emission);
    }
    return bytes;
}

/*
 * Builds five particle systems in code and serialises them as named scene files. Their pictures
 * are painted pixel by pixel, as coloured glows or as smoke with a separate density picture, then
 * packed as TGA bytes that travel inside the textures. Each builder fills a kind, which says how a
 * particle looks and ages, and an emitter, which says how particles are thrown, and stores the
 * pair as one emission. The two explosion systems share a helper for their common settings. No
 * state is kept between builders, so they can run in any order.
 */
#include "ParticleContent.h"

#include "PictureWriters.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

uint8_t channel(float v)
{
    // Clamping before adding the half rounds to nearest without overflow: 300 becomes 255, then
    // 255.5, which truncates to 255.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

// A round glow of a colour, brightest at its centre, fading to black at its rim; `ring` adds a
// brighter band at that fraction of the radius (0: none).
G_Image glow(unsigned size, float r, float g, float b, float sharpness, float ring)
{
    G_Image image(size, size);
    const float half = 0.5f * static_cast<float>(size);
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x) {
            // Samples at pixel centres, so the picture is symmetric: at size 32, x = 0 gives
            // -0.96875 and x = 31 gives +0.96875.
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float d = std::sqrt(dx * dx + dy * dy);
            // In the corners d exceeds 1; without the max, pow would get a negative base and
            // return NaN for a fractional sharpness. A higher sharpness draws the light closer to
            // the centre.
            float v = std::pow(std::max(0.0f, 1.0f - d), sharpness);
            // The band peaks at 0.6 where d equals ring and drops to about 0.22 at 1/12 of the
            // radius to either side. Taking the larger value instead of the sum keeps v at 1 or
            // less, so the colour is not clipped.
            if (ring > 0.0f)
                v = std::max(v, 0.6f * std::exp(-std::pow((d - ring) * 12.0f, 2.0f)));
            image.getPixels()[y * size + x] = G_Color(channel(r * v), channel(g * v), channel(b * v), 255);
        }
    return image;
}

// A smoke puff: grey with a lumpy outline, its density as a separate grey alpha picture.
void puff(unsigned size, unsigned seed, G_Image& colour, G_Image& alpha)
{
    colour = G_Image(size, size);
    alpha = G_Image(size, size);
    const float half = 0.5f * static_cast<float>(size);
    // Turns the lumps of the outline, so seeds 0, 1 and 2 give different puffs and the same seed
    // gives the same one again.
    const float phase = static_cast<float>(seed) * 1.7f;
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float angle = std::atan2(dy, dx);
            // The radius of the outline in this direction, between 0.55 and 0.95: never zero for
            // the division below, and inside the picture's edge. The whole multiples 3 and 7 make
            // the outline close without a step where atan2 jumps from pi to -pi.
            const float rim = 0.75f + 0.12f * std::sin(3.0f * angle + phase) + 0.08f * std::sin(7.0f * angle - phase);
            const float d = std::sqrt(dx * dx + dy * dy) / rim;
            const float density = std::clamp(1.0f - d, 0.0f, 1.0f);
            // About 210 in the middle and 150 on the outline at mid height, darker towards higher
            // rows. It uses d, not the clamped density, so the grey runs on smoothly past the
            // outline, where alpha is zero.
            const float shade = 150.0f + 60.0f * (1.0f - d) - 30.0f * dy;
            colour.getPixels()[y * size + x] = G_Color(channel(shade), channel(shade), channel(shade * 1.02f), 255);
            // The factor 0.7 keeps even the densest pixel below 179 of 255, so a single puff stays
            // translucent.
            const uint8_t a = channel(255.0f * std::pow(density, 0.8f) * 0.7f);
            alpha.getPixels()[y * size + x] = G_Color(a, a, a, 255);
        }
}

std::vector<uint8_t> tga(const G_Image& image)
{
    // Dropping alpha loses nothing, since the painted pixels all have 255 there; the smoke's
    // density goes into a picture of its own.
    return writeTga(image, TgaLayout{.withAlpha = false, .runLength = false, .topDown = false});
}

RpsTexture additive(const std::string& name, const G_Image& image)
{
    // Unlike the smoke, a glow needs no alpha picture: it fades to black, and black adds nothing
    // when colours are added.
    return {name, tga(image), "", {}};
}

}  // namespace

RpsFile creditsParticles()
{
    // Seen from one unit away: small, slow, blue sparkles that swell and fade, in four pictures.
    RpsParticleKind kind;
    kind.weight = -0.004f;
    kind.speedMode = 1;
    kind.drag = 0.6f;
    kind.animationMode = 1;
    kind.angleMinimum = 0.0f;
    kind.angleMaximum = 360.0f;
    // The curve peaks at its third value and ends at zero, so a sparkle shrinks away instead of
    // popping out.
    kind.size = {1, {0.05f, 0.16f, 0.22f, 0.18f, 0.0f}};
    kind.rotation = {1, {0.0f, 1.0f}};
    kind.textureMode = 1;
    std::vector<RpsTexture> frames;
    // The frames grow paler and tighter, from colour 90, 140, 255 with sharpness 1.6 to 180, 215,
    // 255 with sharpness 2.8; the last one also gets the ring.
    for (int f = 0; f < 4; ++f)
        frames.push_back(additive("bluu" + std::to_string(f) + ".tga",
                                  glow(32, 90.0f + 30.0f * f, 140.0f + 25.0f * f, 255.0f, 1.6f + 0.4f * f,
                                       f == 3 ? 0.55f : 0.0f)));
    kind.animations.push_back(frames);

    RpsEmitter emitter;
    emitter.rate = RpsCurve::range(70.0f, 90.0f);
    emitter.speed = RpsCurve::range(0.15f, 0.35f);
    emitter.particleLife = RpsCurve::range(1.8f, 3.0f);
    emitter.velocitySpread = {0.05f, 0.05f, 0.05f};
    emitter.life = 150.0f;
    emitter.lifeSpread = 0.0f;
    emitter.innerRadius = 0.08f;
    emitter.outerRadius = 0.35f;
    emitter.sizeScale = RpsCurve::range(0.8f, 1.3f);
    emitter.rotationScale = RpsCurve::range(-90.0f, 90.0f);

    RpsFile file;
    // Leaves headroom: the highest rate times the longest life is 90 x 3 = 270.
    file.particleCount = 400;
    file.space = 1;
    file.creationType = 1;
    file.emissions.push_back({kind, emitter});
    return file;
}

RpsFile smokeParticles()
{
    // Rising grey puffs in the world: a moving source leaves a trail.
    RpsParticleKind kind;
    // The negative weight lifts the puffs, in addition to the upward base velocity below.
    kind.weight = -0.06f;
    kind.speedMode = 1;
    kind.drag = 0.35f;
    kind.animationMode = 0;
    kind.frameRate = 0.0f;
    kind.angleMaximum = 360.0f;
    kind.size = {1, {0.6f, 1.6f, 2.6f, 3.2f}};
    kind.rotation = {1, {0.0f, 1.0f}};
    kind.textureMode = 0;
    // Each puff is an animation of its own with a single frame, unlike the glows, whose frames
    // form one sequence; hence the frame rate of zero above.
    for (unsigned seed = 0; seed < 3; ++seed) {
        G_Image colour, alpha;
        puff(64, seed, colour, alpha);
        kind.animations.push_back({{"smoke" + std::to_string(seed) + ".tga", tga(colour),
                                    "a_smoke" + std::to_string(seed) + ".tga", tga(alpha)}});
    }

    RpsEmitter emitter;
    emitter.rate = RpsCurve::range(30.0f, 40.0f);
    emitter.speed = RpsCurve::range(0.3f, 0.8f);
    emitter.particleLife = RpsCurve::range(2.5f, 4.0f);
    emitter.baseVelocity = {0.0f, 1.6f, 0.0f};
    emitter.velocitySpread = {0.3f, 0.2f, 0.3f};
    emitter.life = 1000.0f;
    emitter.innerRadius = 0.2f;
    emitter.outerRadius = 0.6f;
    emitter.sizeScale = RpsCurve::range(0.8f, 1.2f);
    emitter.rotationScale = RpsCurve::range(-40.0f, 40.0f);

    RpsFile file;
    file.particleCount = 300;
    // Puffs live in world space, so those already released stay behind when the source moves on.
    file.space = 0;
    file.creationType = 1;
    file.emissions.push_back({kind, emitter});
    return file;
}

RpsFile sparkParticles()
{
    // Hot sparks thrown up and falling back, with a flickering orange light at the source.
    RpsParticleKind kind;
    kind.weight = 1.0f;
    kind.speedMode = 2;
    kind.drag = 0.02f;
    kind.animationMode = 1;
    kind.size = {1, {0.45f, 0.35f, 0.2f}};
    kind.textureMode = 1;
    // One sequence from pale yellow to dark red. Sharpness falls along with brightness, so the
    // spark looks softer as it cools.
    kind.animations.push_back({additive("spark0.tga", glow(32, 255.0f, 220.0f, 120.0f, 2.5f, 0.0f)),
                               additive("spark1.tga", glow(32, 255.0f, 150.0f, 40.0f, 2.0f, 0.0f)),
                               additive("spark2.tga", glow(32, 200.0f, 70.0f, 10.0f, 1.5f, 0.0f))});

    RpsEmitter emitter;
    emitter.rate = RpsCurve::range(60.0f, 90.0f);
    emitter.speed = RpsCurve::range(1.0f, 2.5f);
    emitter.particleLife = RpsCurve::range(0.6f, 1.2f);
    emitter.baseVelocity = {0.0f, 4.5f, 0.0f};
    emitter.velocitySpread = {1.2f, 1.0f, 1.2f};
    emitter.life = 1000.0f;
    emitter.innerRadius = 0.05f;
    emitter.outerRadius = 0.2f;
    emitter.sizeScale = RpsCurve::range(0.7f, 1.3f);
    emitter.light = 1;
    // Three numbers make one colour, so these nine are three keys; the darker middle one gives the
    // flicker.
    emitter.lightColour = {3, {255.0f, 140.0f, 40.0f, 230.0f, 110.0f, 30.0f, 255.0f, 150.0f, 50.0f}};
    emitter.lightRange = RpsCurve::constant(12.0f);
    emitter.lightBrightness = 1.0f;

    RpsFile file;
    file.particleCount = 200;
    file.space = 0;
    file.creationType = 1;
    file.emissions.push_back({kind, emitter});
    return file;
}

// Particles of one kind thrown out once from a point of the world, by an emitter that lives
// for a moment.
RpsFile burst(RpsParticleKind kind, const RpsEmitter& emitter, unsigned count)
{
    // Set here for both callers, overriding whatever the kind brought along: their pictures are
    // glows, played as a sequence.
    kind.textureMode = 1;
    kind.animationMode = 1;
    RpsFile file;
    file.particleCount = count;
    file.space = 0;
    file.creationType = 1;
    // The kind was taken by value, so moving it out leaves the caller's copy untouched.
    file.emissions.push_back({std::move(kind), emitter});
    return file;
}

RpsFile fireballParticles()
{
    // Large glows from the earth's centre that swell past the globe, white-hot, then orange,
    // red and dark as they age and slow; their light colours the globe for a moment.
    RpsParticleKind kind;
    kind.drag = 0.9f;
    kind.angleMaximum = 360.0f;
    kind.size = {1, {3.5f, 8.0f, 11.0f, 13.0f, 14.0f}};
    kind.rotation = {1, {0.0f, 1.0f}};
    // With no alpha picture, the fade has to come from the colours: the last frame peaks at only
    // 60, 18, 8, so the glow is almost gone by then.
    kind.animations.push_back({additive("fire0.tga", glow(64, 255.0f, 250.0f, 225.0f, 1.4f, 0.0f)),
                               additive("fire1.tga", glow(64, 255.0f, 200.0f, 90.0f, 1.5f, 0.0f)),
                               additive("fire2.tga", glow(64, 235.0f, 120.0f, 35.0f, 1.6f, 0.0f)),
                               additive("fire3.tga", glow(64, 150.0f, 50.0f, 15.0f, 1.8f, 0.0f)),
                               additive("fire4.tga", glow(64, 60.0f, 18.0f, 8.0f, 2.0f, 0.0f))});
    // The emitter stops after 0.35, well before the shortest particle life of 2.5, so all
    // particles are alive together: at most 420 x 0.35 = 147, within the count of 160. Designated
    // initialisers must follow the order in which RpsEmitter declares its members; those left out
    // keep their defaults.
    return burst(kind,
                 {.rate = RpsCurve::range(380.0f, 420.0f),
                  .speed = RpsCurve::range(3.0f, 7.0f),
                  .particleLife = RpsCurve::range(2.5f, 4.5f),
                  .life = 0.35f,
                  .innerRadius = 1.0f,
                  .outerRadius = 6.0f,
                  .sizeScale = RpsCurve::range(0.7f, 1.3f),
                  .rotationScale = RpsCurve::range(-30.0f, 30.0f),
                  .light = 1,
                  .lightColour = {3, {255.0f, 230.0f, 180.0f, 255.0f, 140.0f, 50.0f}},
                  .lightRange = RpsCurve::constant(60.0f),
                  .lightBrightness = 1.0f},
                 160);
}

RpsFile debrisParticles()
{
    // Glowing fragments thrown out fast in every direction, cooling from yellow to red; nothing
    // pulls them down out there.
    RpsParticleKind kind;
    // Far less drag than the fireball's 0.9, and higher speeds below, so the fragments outrun the
    // glow.
    kind.drag = 0.15f;
    kind.size = {1, {3.0f, 2.4f, 1.8f, 1.2f}};
    kind.animations.push_back({additive("debris0.tga", glow(32, 255.0f, 240.0f, 170.0f, 2.2f, 0.0f)),
                               additive("debris1.tga", glow(32, 255.0f, 170.0f, 60.0f, 2.0f, 0.0f)),
                               additive("debris2.tga", glow(32, 210.0f, 80.0f, 20.0f, 1.8f, 0.0f))});
    return burst(kind,
                 {.rate = RpsCurve::range(900.0f, 1100.0f),
                  .speed = RpsCurve::range(10.0f, 24.0f),
                  .particleLife = RpsCurve::range(3.0f, 6.0f),
                  .life = 0.3f,
                  .innerRadius = 2.0f,
                  .outerRadius = 9.0f,
                  .sizeScale = RpsCurve::range(0.6f, 1.4f)},
                 300);
}

std::vector<SceneFile> particleContent()
{
    // Each call builds and serialises all the systems anew; nothing is cached.
    return {{"data/demo/particles/bluu1b.rps", writeRPS(creditsParticles())},
            {"data/intro/particles/fireball.rps", writeRPS(fireballParticles())},
            {"data/intro/particles/debris.rps", writeRPS(debrisParticles())},
            {"data/gamescene1/particles/smoke.rps", writeRPS(smokeParticles())},
            {"data/gamescene1/particles/spark.rps", writeRPS(sparkParticles())}};
}

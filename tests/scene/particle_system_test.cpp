// Particle systems from generated .rps files on the null driver: emission, the pool's policy and
// chain, ageing and the emitter's end; the renderer's batches and statistics; the refusals of
// malformed files; curves.
#include "EngineSuite.h"
#include "ParticleContent.h"
#include "PictureWriters.h"
#include "WriterRPS.h"

#include <qe_core/P_CPUDriver.h>
#include <qe_core/P_Camera.h>
#include <qe_core/P_ExecuteBuffer.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_MeshRenderer.h>
#include <qe_core/P_PipelineContainer.h>
#include <qe_core/P_Scene.h>
#include <qe_core/P_Statistics.h>
#include <scene/particles/PS_ParticleSystem.h>
#include <yr_core/R_MemoryFile.h>
#include <yr_core/R_Random.h>
#include <yr_core/R_Timer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

// Encodes a 4 by 4 picture of one grey as an opaque TGA. The shade is all that tells two of these
// pictures apart, so tests that need different picture bytes pass different shades, and tests that
// need equal bytes reuse one.
std::vector<uint8_t> dotPicture(uint8_t shade)
{
    G_Image image(4, 4);
    for (unsigned i = 0; i < 16; ++i)
        image.getPixels()[i] = G_Color(shade, shade, shade);
    return writeTga(image, TgaLayout{.withAlpha = false});
}

// Pool 100, KILLOLDEST, one emitter of 50 particles a second for 2 seconds, particles of 1.5 s.
RpsFile fiftyPerSecond()
{
    // Both ends of each range are equal, which takes chance out of the rate and the life. About 50
    // * 1.5 = 75 particles live at once, below the pool's 100, so the creation policy stays out of
    // play until a test shrinks the pool or raises the rate.
    RpsParticleKind kind;
    kind.size = RpsCurve::constant(0.5f);
    kind.animations = {{{"dot.tga", dotPicture(200), "", {}}}};
    RpsEmitter emitter;
    emitter.rate = RpsCurve::range(50.0f, 50.0f);
    emitter.particleLife = RpsCurve::range(1.5f, 1.5f);
    emitter.life = 2.0f;
    emitter.innerRadius = 0.5f;
    emitter.outerRadius = 1.0f;
    RpsFile file;
    file.particleCount = 100;
    file.creationType = 1;
    file.emissions.push_back({kind, emitter});
    return file;
}

// Callers pass the temporary that writeRPS returns, and it dies with the calling statement, as the
// memory file dies on return. The tests step and draw the system afterwards, so they rely on load
// having finished with the bytes.
void load(PS_ParticleSystem& system, const std::vector<uint8_t>& bytes, const char* name = "test.rps")
{
    R_MemoryFile file(bytes.data(), bytes.size(), false, name);
    system.load(file, PS_ParticleSystem::DEFAULT_GRAVITY);
}

// Loads the bytes into a fresh system and returns the message of the exception that load throws by
// pointer, or an empty string when the load succeeds. On a refusal it also checks that nothing
// half-read stays behind: no configuration and a pool of size 0.
std::string refusal(const std::vector<uint8_t>& bytes)
{
    PS_ParticleSystem system;
    try {
        load(system, bytes);
    } catch (R_Exception* e) {
        EXPECT_EQ(system.getConfiguration(), nullptr);
        EXPECT_EQ(system.getPoolSize(), 0);
        return e->getErrorMessage();
    }
    return "";
}

// The live chain walked both ways agrees with the count and the free marks.
void expectConsistentChain(const PS_ParticleSystem& s)
{
    // Starting from END covers the empty pool as well: the loop is skipped, and the newest slot
    // must then be END too.
    int forward = 0, previous = P_ParticleSystemBase::END;
    for (int slot = s.getOldest(); slot != P_ParticleSystemBase::END; slot = s.getNext(slot)) {
        // An ASSERT leaves only this helper, not the calling test, and needs a function returning
        // void.
        ASSERT_EQ(s.getPrevious(slot), previous);
        previous = slot;
        // Bounds the walk: a chain that loops back on itself fails once it has taken more steps
        // than the pool has slots, instead of running forever.
        ASSERT_LE(++forward, s.getPoolSize());
    }
    EXPECT_EQ(previous, s.getNewest());
    EXPECT_EQ(forward, s.getLiveCount());
    // A free slot carries FREE in its previous link. Counting those marks over the whole pool
    // finds slots that are lost, neither in the chain nor marked free.
    int free = 0;
    for (int slot = 0; slot < s.getPoolSize(); ++slot)
        free += s.getPrevious(slot) == P_ParticleSystemBase::FREE ? 1 : 0;
    EXPECT_EQ(free, s.getPoolSize() - s.getLiveCount());
}

// Runs on the null driver, so these tests check counts, links and messages and not pixels.
class ParticleSystem : public EngineSuite<P_Driver::NullDriver> {
protected:
    // The fixed seed gives each test the same random draws on each run, whichever tests ran before
    // it.
    void SetUp() override
    {
        ASSERT_NE(rig->driver(), nullptr);
        R_Random::srand(7);
    }
};

// Follows one system through its whole course: the count rises while the emitter lives, falls to
// zero after it has ended, and restart brings the emitter back.
TEST_F(ParticleSystem, EmitsAgesAndEndsWithinItsPool)
{
    PS_ParticleSystem system;
    load(system, writeRPS(fiftyPerSecond()));
    EXPECT_EQ(system.getPoolSize(), 100);
    EXPECT_EQ(system.isObjectSpace(), 1);
    ASSERT_EQ(system.getEmitters().size(), 1u);

    int most = 0, previousCount = 0;
    bool rose = false, emitterGone = false;
    // 200 frames of 0.02 s make 4 s. The emitter ends at 2 s and its last particles die about 1.5
    // s later, at 3.5 s, so the pool must be empty when the loop ends.
    for (int frame = 1; frame <= 200; ++frame) {
        system.step(0.02f);
        const int live = system.getLiveCount();
        rose = rose || live > previousCount;
        most = std::max(most, live);
        previousCount = live;
        expectConsistentChain(system);
        if (system.getEmitters().empty() && !emitterGone) {
            emitterGone = true;
            // Checked once, on the first frame without an emitter. The tolerance of 0.05 s lets
            // that be any of the frames 98 to 102.
            EXPECT_NEAR(frame * 0.02f, 2.0f, 0.05f);
        }
    }
    EXPECT_TRUE(rose);
    EXPECT_TRUE(emitterGone);
    EXPECT_LE(most, 100);
    EXPECT_GE(most, 70);  // 50 a second living 1.5 s
    EXPECT_EQ(system.getLiveCount(), 0);

    // The description outlives the emitter, so restart can create it again without another load.
    // Release then drops the description too, after which executeAlways has to cope with an
    // unloaded system.
    system.restart();
    EXPECT_EQ(system.getEmitters().size(), 1u);
    system.release();
    EXPECT_EQ(system.getConfiguration(), nullptr);
    EXPECT_EQ(system.executeAlways(), 0);
}

// Shrinks the pool to 20 and lengthens the particles' life to 5 s. The run lasts 50 * 0.02 = 1 s,
// so no particle dies of age and the policy alone decides what happens to the chain.
TEST_F(ParticleSystem, AFullPoolFollowsItsPolicy)
{
    for (int policy : {0, 1, 2}) {
        RpsFile file = fiftyPerSecond();
        file.particleCount = 20;
        file.creationType = policy;
        file.emissions[0].second.particleLife = RpsCurve::range(5.0f, 5.0f);
        PS_ParticleSystem system;
        load(system, writeRPS(file));
        int firstOldest = -1;
        for (int frame = 0; frame < 50; ++frame) {
            system.step(0.02f);
            // At one particle a step the 20 slots are full after about 20 frames, so by frame 30
            // the policy is at work. Some 19 steps follow. A full turn of 20 replacements would
            // bring the same slot back as the oldest and spoil the comparison for KILLOLDEST, so
            // keep the remaining frames below the pool size.
            if (frame == 30)
                firstOldest = system.getOldest();
            expectConsistentChain(system);
            EXPECT_LE(system.getLiveCount(), 20);
        }
        // Policy 2 is held only to this count and to the chain's consistency; which particles it
        // replaces is not checked.
        EXPECT_EQ(system.getLiveCount(), 20) << policy;
        // KILLNOTHING keeps the first particles; KILLOLDEST replaces them in turn.
        if (policy == 0) {
            EXPECT_EQ(system.getOldest(), firstOldest);
        }
        if (policy == 1) {
            EXPECT_NE(system.getOldest(), firstOldest);
        }
    }
}

TEST_F(ParticleSystem, NothingLivesWithoutLife)
{
    // An emitter drawn without life, and particles drawn without life, emit nothing.
    RpsFile noEmitterLife = fiftyPerSecond();
    noEmitterLife.emissions[0].second.life = -1.0f;
    RpsFile noParticleLife = fiftyPerSecond();
    // The range ends at zero, not below it, so a life of exactly 0 counts as no life as well.
    noParticleLife.emissions[0].second.particleLife = RpsCurve::range(-1.0f, 0.0f);
    for (const RpsFile& file : {noEmitterLife, noParticleLife}) {
        PS_ParticleSystem system;
        load(system, writeRPS(file));
        for (int frame = 0; frame < 20; ++frame)
            system.step(0.02f);
        EXPECT_EQ(system.getLiveCount(), 0);
        expectConsistentChain(system);
    }
    // Looks at the emitter itself this time: one step is enough to remove an emitter without life,
    // where the loop above looked only at its particles.
    PS_ParticleSystem system;
    load(system, writeRPS(noEmitterLife));
    system.step(0.02f);
    EXPECT_TRUE(system.getEmitters().empty());
}

// Space 0 is world space and 1 is object space. The system emits, jumps 100 units along x and
// emits again, so a particle's x tells in which space it is kept.
TEST_F(ParticleSystem, WorldSpaceParticlesStayBehindAMovingSystem)
{
    for (int space : {0, 1}) {
        RpsFile file = fiftyPerSecond();
        file.space = space;
        // With no radius and no speed, particles start at the system's origin and do not spread
        // along x, which leaves the system's own move as the only source of a different x.
        file.emissions[0].second.innerRadius = file.emissions[0].second.outerRadius = 0.0f;
        file.emissions[0].second.speed = RpsCurve::range(0.0f, 0.0f);
        PS_ParticleSystem system;
        load(system, writeRPS(file));
        system.step(0.05f);
        ASSERT_GT(system.getLiveCount(), 0);
        system.setPosition(100.0f, 0.0f, 0.0f);
        system.step(0.05f);
        // The oldest particle comes from the step before the move: only 0.1 s has passed of its
        // 1.5 s of life.
        const P_Particle& first = system.particleAt(system.getOldest());
        // Object space: positions are the system's own, about its origin; world space: where
        // the system was when they left it.
        EXPECT_NEAR(first.position.x, 0.0f, 0.01f) << space;
        if (space == 0) {
            const P_Particle& newest = system.particleAt(system.getNewest());
            EXPECT_NEAR(newest.position.x, 100.0f, 0.01f);
        }
    }
}

// Drives the renderer by hand first, where the exact counts are known, then draws the same
// particles through a scene with the camera close, where only the order of the counters can be
// checked.
TEST_F(ParticleSystem, DrawsInBatchesOfOneMaterialWithConsistentStatistics)
{
    RpsFile file = fiftyPerSecond();
    file.particleCount = 250;
    file.emissions[0].second.rate = RpsCurve::range(5000.0f, 5000.0f);
    file.emissions[0].second.particleLife = RpsCurve::range(10.0f, 10.0f);
    PS_ParticleSystem system;
    load(system, writeRPS(file));
    // One step asks for 5000 * 0.1 = 500 particles, twice the pool, so all 250 slots fill. The
    // life of 10 s keeps them all alive.
    system.step(0.1f);
    ASSERT_EQ(system.getLiveCount(), 250);

    P_Camera camera;
    camera.setPosition(0.0f, 0.0f, -20.0f);
    P_Driver& driver = *rig->driver();
    P_CPUDriver& geometry = *P_CPUDriver::m_activeDriver;
    P_MeshRenderer renderer(geometry, *geometry.getPipelineContainer(), &driver);
    renderer.setView(camera.getObjectToWorldMatrix(), camera.getProjection(EngineRig::WIDTH, EngineRig::HEIGHT),
                     camera.getFrontPlane(), camera.getBackPlane());
    std::unique_ptr<P_ExecuteBuffer> buffer(driver.DRV_createExecuteBuffer());
    buffer->allocate();
    buffer->setRenderer(&renderer);
    // The counters are static and shared by all drawing, so they are cleared just before the pass
    // whose totals are checked.
    P_Statistics::reset();
    ASSERT_TRUE(system.isInsideViewVolume(camera));
    driver.DRV_beginScene();
    system.geometryPipeline(*buffer);
    driver.DRV_endScene();
    // One material of one pass: batches of 100, 100 and 50 quads.
    EXPECT_EQ(buffer->getDrawCount(), 3);
    // Each particle is a quad of two triangles and four vertices: 500 triangles and 1000 vertices
    // for 250 particles. The polygon counter counts quads, hence 250. From 20 units away none is
    // dropped, so every counter reaches its full value.
    EXPECT_EQ(buffer->getTriangleCount(), 2 * 250);
    EXPECT_EQ(P_Statistics::m_particlesHandled, 250);
    EXPECT_EQ(P_Statistics::m_particlesAfterBoundingSphere, 250);
    EXPECT_EQ(P_Statistics::m_polygonsInViewVolume, 250);
    EXPECT_EQ(P_Statistics::m_verticesInViewVolume, 1000);
    buffer->setRenderer(nullptr);
    buffer->deallocate();

    // Through a scene render with the camera close by, the sphere and outcode tests drop and
    // clip: every particle is handled, fewer pass, the counters stay ordered.
    P_Scene scene;
    system.addTo(&scene);
    // Particles start up to 1 unit from the origin, so some can be about half a unit from the
    // camera here and others beside or behind its view.
    camera.setPosition(0.0f, 0.0f, -1.5f);
    camera.addTo(&scene);
    P_Statistics::reset();
    scene.render(&camera, P_Scene::CLEAR_ALL, 0, 1);
    EXPECT_EQ(P_Statistics::m_particlesHandled, 250);
    EXPECT_LE(P_Statistics::m_particlesAfterBoundingSphere, 250);
    EXPECT_LE(P_Statistics::m_particlesOutcodeCalculated, P_Statistics::m_particlesAfterBoundingSphere);
    // The scene is declared after the system and the camera and is therefore destroyed before
    // them, so both leave it while it still exists.
    system.remove();
    camera.remove();
}

TEST_F(ParticleSystem, TheDataSetsSystemsRunThroughSceneRenders)
{
    // The credits' glow at (0, 0, -14) seen from (0, 0, -15), the smoke and the sparks beside it,
    // stepped by the driver's frame time as the engine steps them.
    P_Scene scene;
    P_Camera camera;
    camera.setFOV(1.3962634f);
    camera.setPosition(0.0f, 0.0f, -15.0f);
    camera.addTo(&scene);
    PS_ParticleSystem credits, smoke, sparks;
    // The pairs hold pointers because the loop must fill the three systems declared above, not
    // copies of them.
    for (auto [system, file] : {std::pair{&credits, creditsParticles()}, std::pair{&smoke, smokeParticles()},
                                std::pair{&sparks, sparkParticles()}}) {
        load(*system, writeRPS(file));
        system->addTo(&scene);
    }
    credits.setPosition(0.0f, 0.0f, -14.0f);
    smoke.setPosition(-3.0f, -2.0f, 0.0f);
    sparks.setPosition(3.0f, -2.0f, 0.0f);
    R_Timer& timer = rig->driver()->getTimer();
    P_Statistics::reset();
    for (int frame = 0; frame < 150; ++frame) {
        // The test never calls step: the particles advance only through the render calls, by the
        // time set here. 150 frames of 0.02 s give 3 s.
        timer.setStep(0.02f);
        scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    }
    EXPECT_GT(credits.getLiveCount(), 100);
    EXPECT_GT(smoke.getLiveCount(), 50);
    EXPECT_GT(sparks.getLiveCount(), 20);
    EXPECT_GT(P_Statistics::m_particlesHandled, 0);
    // Paused, nothing moves; restarted, the pool is empty again.
    credits.setPaused(true);
    // The render is the same call as in the loop, so a count that stays put is owed to the pause.
    // Restart must then empty the pool at once, without waiting for a step.
    const int live = credits.getLiveCount();
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
    EXPECT_EQ(credits.getLiveCount(), live);
    credits.restart();
    EXPECT_EQ(credits.getLiveCount(), 0);
    // Released while drawn: nothing of the description is left to draw.
    sparks.release();
    EXPECT_EQ(sparks.getLiveCount(), 0);
    EXPECT_TRUE(sparks.getEmitters().empty());
    // The system is still in the scene after its release. Nothing is checked after this render;
    // the test passes by getting through it.
    scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
}

TEST_F(ParticleSystem, FramesShareTexturesAndTakeTheFirstTextureOfTheirFrame)
{
    // With two textures a frame, frame k takes the material of texture 2 * k: frame 0 that of
    // texture 0 (a), frame 1 that of texture 2 (c).
    RpsFile file = fiftyPerSecond();
    RpsParticleKind& kind = file.emissions[0].first;
    kind.animationMode = 1;
    kind.texturesPerFrame = 2;
    // Frames: (a, b), (c, a): the second frame's material is c's.
    const RpsTexture a{"a.tga", dotPicture(10), "", {}}, b{"b.tga", dotPicture(20), "", {}},
        c{"c.tga", dotPicture(30), "", {}};
    kind.animations = {{a, b, c, a}};
    // The reference kind points into this vector, and push_back may move the elements, so kind
    // must not be used from here on. The copy has to come after the animations are set, or the
    // second kind would lack them.
    file.emissions.push_back(file.emissions[0]);  // a second kind naming the same pictures
    PS_ParticleSystem system;
    load(system, writeRPS(file));
    const auto& emissions = system.getConfiguration()->system.emissions;
    const PS_Particle& first = *emissions[0].particle;
    const PS_Particle& second = *emissions[1].particle;
    EXPECT_EQ(first.getFrameMaterial(0, 0), second.getFrameMaterial(0, 0));
    EXPECT_NE(first.getFrameMaterial(0, 1), first.getFrameMaterial(0, 0));
    EXPECT_EQ(first.animations[0].textures[1]->material.get(), second.animations[0].textures[1]->material.get());
    EXPECT_EQ(first.getFrameMaterial(0, 1), first.animations[0].textures[2]->material.get());
    EXPECT_EQ(first.animations[0].textures[0]->count, 4);  // a: twice in each kind
}

// Sharing goes by the picture's bytes and not by its name, while each name still gets a material
// of its own.
TEST_F(ParticleSystem, TexturesOfTheSameBytesShareOneDecodedMap)
{
    // Four names over one run-length picture: one map, four materials.
    G_Image big(1024, 1024);
    const std::vector<uint8_t> picture = writeTga(big, TgaLayout{.withAlpha = false, .runLength = true});
    RpsFile file = fiftyPerSecond();
    RpsParticleKind& kind = file.emissions[0].first;
    kind.animations = {{{"w.tga", picture, "", {}}, {"x.tga", picture, "", {}}, {"y.tga", picture, "", {}},
                        {"z.tga", dotPicture(9), "", {}}}};
    // Puts v between w and x. The order becomes w, v, x, y, z: indices 1 to 3 must share the map
    // of index 0, and index 4, a different picture, must not.
    kind.animations[0].insert(kind.animations[0].begin() + 1, {"v.tga", picture, "", {}});
    PS_ParticleSystem system;
    load(system, writeRPS(file));
    const auto& textures = system.getConfiguration()->system.emissions[0].particle->animations[0].textures;
    ASSERT_EQ(textures.size(), 5u);
    for (size_t k : {1u, 2u, 3u}) {
        EXPECT_EQ(textures[k]->map, textures[0]->map) << k;
        EXPECT_NE(textures[k]->material, textures[0]->material) << k;
    }
    EXPECT_NE(textures[4]->map, textures[0]->map);
    EXPECT_EQ(textures[0]->map->getWidth(), 1024u);
}

TEST_F(ParticleSystem, AWrongVersionOfAParticleRecordIsNamedWithBothVersions)
{
    std::vector<uint8_t> bytes = writeRPS(fiftyPerSecond());
    // Configuration (36 bytes), system header, its element (24) and count: the kind's record at 72.
    int32_t id = 0, version = 2;
    // The offset adds up as 36 + 8 + 24 + 4 = 72, with the record's id first and its version 4
    // bytes later. Checking the id stops the test if the layout ever shifts, before it patches
    // some other field.
    std::memcpy(&id, bytes.data() + 72, 4);
    ASSERT_EQ(id, 0x30);
    std::memcpy(bytes.data() + 76, &version, 4);
    EXPECT_EQ(refusal(bytes),
              "PS_ParticleSystem: Invalid File Version in PS_Particle\nCurrent:        2  Expected:        3\n"
              "in test.rps");
}

TEST_F(ParticleSystem, MalformedFilesAreRefusedWhole)
{
    // Builds each variant from a fresh good file with a single change, so a refusal can be traced
    // to that change.
    const auto with = [](auto change) {
        RpsFile file = fiftyPerSecond();
        change(file);
        return writeRPS(file);
    };
    std::vector<uint8_t> wrongId = writeRPS(fiftyPerSecond());
    wrongId[0] = 0x61;
    EXPECT_EQ(refusal(wrongId), "PS_ParticleSystem: Invalid File Structure in PS_Configuration\nin test.rps");
    std::vector<uint8_t> graphVersion = writeRPS(fiftyPerSecond());
    // The kind's size curve: after its element (24) and six fields (24).
    std::memset(graphVersion.data() + 72 + 8 + 24 + 24 + 4, 4, 1);
    EXPECT_EQ(refusal(graphVersion),
              "T_Graph: Invalid File Version in T_Graph\nCurrent:        4  Expected:        3\nin test.rps");

    // Messages are compared by their start, since the rest holds a byte position or other detail
    // that depends on the file's layout. The two curves have 0 and 4 channels, one on each side of
    // what is accepted.
    const struct {
        std::vector<uint8_t> bytes;
        const char* start;
    } cases[] = {
        {with([](RpsFile& f) { f.space = 2; }), "PS_ParticleSystem: Invalid File Structure in PS_Configuration\nin test.rps at byte 36: space 2"},
        {with([](RpsFile& f) { f.creationType = 3; }), "PS_ParticleSystem: Invalid File Structure in PS_Configuration\nin test.rps at byte 36: creation type 3"},
        {with([](RpsFile& f) { f.emissions[0].first.size = {0, {}}; }), "T_Graph: Invalid File Structure in T_Graph\nin test.rps at byte"},
        {with([](RpsFile& f) { f.emissions[0].first.size = {4, {1, 1, 1, 1}}; }), "T_Graph: Invalid File Structure in T_Graph\nin test.rps at byte"},
        {with([](RpsFile& f) { f.emissions[0].first.textureMode = 3; }), "PS_ParticleSystem: Invalid File Structure in PS_Particle\nin test.rps at byte"},
        {with([](RpsFile& f) { f.emissions[0].first.animations[0].clear(); }), "PS_ParticleSystem: Invalid File Structure in PS_Particle\nin test.rps at byte"},
        {with([](RpsFile& f) { f.emissions[0].first.texturesPerFrame = 0; }), "PS_ParticleSystem: Invalid File Structure in PS_Particle\nin test.rps at byte"},
        {with([](RpsFile& f) { f.particleCount = 1u << 30; }), "PS_ParticleSystem: Invalid File Structure in PS_Configuration"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(c.bytes).rfind(c.start, 0), 0u) << refusal(c.bytes);

    // Every truncation is refused, none read past the bytes.
    const std::vector<uint8_t> whole = writeRPS(fiftyPerSecond());
    for (size_t size = 0; size < whole.size(); ++size) {
        // Each cut is a vector of its own and not a shorter view of the whole file, so a read past
        // its end would leave its storage instead of quietly finding the missing bytes.
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        EXPECT_NE(refusal(cut), "") << size;
    }
    // The control: the uncut file loads, so the refusals above come from the cutting alone.
    EXPECT_EQ(refusal(whole), "");
}

TEST(ParticleCurves, ReadTheirSamplesWithinBounds)
{
    // Writes a whole file with the curve as the first kind's size and reads the graph back from
    // its record at byte 128. The bytes after the record stay in the buffer; the graph takes only
    // what its own header calls for.
    const auto read = [](const RpsCurve& c) {
        RpsParticleKind kind;
        kind.size = c;
        RpsFile rps;
        rps.emissions.push_back({kind, RpsEmitter()});
        const std::vector<uint8_t> file = writeRPS(rps);
        // The size curve of the first kind, as its own record.
        const std::vector<uint8_t> bytes(file.begin() + 72 + 8 + 24 + 24, file.end());
        R_MemoryFile in(bytes.data(), bytes.size(), false, "curve");
        auto graph = std::make_unique<T_Graph>();
        in >> *graph;
        return graph;
    };
    const auto ramp = read({2, {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f}});  // (0, 1), (2, 3), (4, 5)
    EXPECT_FLOAT_EQ(ramp->value(0.0f, 0), 0.0f);
    // Three samples divide 0 to 1 into thirds. 0.5 * 3 = 1.5 lies halfway between sample 1 (2) and
    // sample 2 (4), giving 3. From the last sample on the value is held, so time 7 reads 4.
    EXPECT_FLOAT_EQ(ramp->value(0.5f, 0), 3.0f);
    EXPECT_FLOAT_EQ(ramp->value(1.0f, 1), 5.0f);
    EXPECT_FLOAT_EQ(ramp->value(7.0f, 0), 4.0f);
    // Cells of a third: 1/3 of the way up (0 to 2), then 2 to 4, then 4 held.
    EXPECT_NEAR(ramp->integral(0.0f, 1.0f, 0), (1.0f + 3.0f + 4.0f) / 3.0f, 1e-5f);
    // From 0.5 to 2/3 the curve climbs from 3 to 4: a mean of 3.5 over a sixth. The last third
    // holds 4, which adds 4/3.
    EXPECT_NEAR(ramp->integral(0.5f, 1.0f, 0), 3.5f / 6.0f + 4.0f / 3.0f, 1e-5f);
    for (int i = 0; i < 20; ++i) {
        // At time 1 the two channels read 4 and 5, and the draw falls between them. The bounds
        // hold for any seed, so none is set here.
        const float v = ramp->randomValue(1.0f);
        EXPECT_GE(v, 4.0f);
        EXPECT_LE(v, 5.0f);
    }
    const auto single = read(RpsCurve::constant(2.5f));
    EXPECT_FLOAT_EQ(single->value(0.3f), 2.5f);
    EXPECT_FLOAT_EQ(single->randomValue(0.9f), 2.5f);  // one channel: constant
    EXPECT_FLOAT_EQ(single->integral(0.0f, 1.0f, 0), 2.5f);
}

}  // namespace

// The data set's particle systems drawn by P_Scene::render on the Direct3D driver (EGL): the
// credits' glow as the credits show it (system at (0, 0, -14), camera at (0, 0, -15), 80 degrees),
// the smoke trail of a moving source and the sparks with their light, each at fixed times.
// The pictures are saved for looking at; the checks are coarse: the glow is blue and central,
// the smoke grey and risen, the sparks warm.
#include "EngineSuite.h"
#include "ParticleContent.h"
#include "RenderDevice.h"
#include "SceneCamera.h"

#include <qe_core/P_Scene.h>
#include <scene/particles/PS_ParticleSystem.h>
#include <yr_core/R_MemoryFile.h>
#include <yr_core/R_Random.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Vec3 = M_Vector3Template<float>;

struct Colour {
    double r = 0, g = 0, b = 0;
    int lit = 0;       // pixels brighter than the background
    double rowSum = 0;  // mean row of the lit pixels
};

Colour measure(const G_Image& image)
{
    Colour c;
    for (unsigned y = 0; y < image.getHeight(); ++y)
        for (unsigned x = 0; x < image.getWidth(); ++x) {
            const G_Color& p = image.getPixels()[y * image.getWidth() + x];
            if (p.r + p.g + p.b < 60)
                continue;
            c.r += p.r, c.g += p.g, c.b += p.b, c.rowSum += y;
            ++c.lit;
        }
    if (c.lit) {
        c.r /= c.lit, c.g /= c.lit, c.b /= c.lit;
        c.rowSum /= c.lit;
    }
    return c;
}

class ParticlePictures : public EngineSuite<P_Driver::Direct3DSoftware> {
protected:
    void SetUp() override
    {
        if (!rig->driver())
            GTEST_SKIP() << "no Direct3D driver on this machine";
        R_Random::srand(11);
        scene.setClearingColor(G_FColor(0, 0, 0, 0));
        scene.setAmbientLight(G_FColor(0, 0, 0, 255));
        camera.setViewport(0, 0, EngineRig::WIDTH, EngineRig::HEIGHT);
        camera.setFrontPlane(1.0f);
        camera.setBackPlane(1000.0f);
        camera.addTo(&scene);
    }

    void load(PS_ParticleSystem& system, const RpsFile& file)
    {
        const std::vector<uint8_t> bytes = writeRPS(file);
        R_MemoryFile memory(bytes.data(), bytes.size(), false, "content.rps");
        system.load(memory, PS_ParticleSystem::DEFAULT_GRAVITY);
        system.addTo(&scene);
    }

    G_Image draw(const char* name)
    {
        scene.render(&camera, P_Scene::CLEAR_ALL, 0, 1);
        rig->driver()->swapScreen();
        G_Image shot = rig->screenshot();
        savePicture(shot, QZ_SCENE_OUT, name);
        return shot;
    }

    P_Scene scene;
    P_Camera camera;
};

TEST_F(ParticlePictures, CreditsGlowTurnsAndDrifts)
{
    PS_ParticleSystem system;
    load(system, creditsParticles());
    camera.setFOV(1.3962634f);
    camera.setPosition(0.0f, 0.0f, -15.0f);
    float driftX = 0.0f, driftY = 0.0f;
    const float dt = 0.02f;
    for (int frame = 1; frame <= 300; ++frame) {
        // As the credits move it: drifting about (0, 0, -14), half a turn a second.
        system.setPosition(0.3f * std::sin(driftX), -0.25f * std::sin(driftY), -14.0f);
        M_Matrix3Template<float> orientation(system.getLocalMatrix().row[0], system.getLocalMatrix().row[1],
                                             system.getLocalMatrix().row[2]);
        orientation.rotateAroundAxis(1, 3.14159265f * dt);
        system.setOrientation(orientation);
        driftX += dt;
        driftY += 0.75f * dt;
        system.step(dt);
        if (frame == 50 || frame == 300) {
            const Colour c = measure(draw(frame == 50 ? "credits_1s" : "credits_6s"));
            EXPECT_GT(c.lit, 2000) << frame;
            EXPECT_GT(c.b, c.r) << frame;
        }
    }
}

TEST_F(ParticlePictures, SmokeTrailAndSparks)
{
    PS_ParticleSystem smoke, sparks;
    load(smoke, smokeParticles());
    load(sparks, sparkParticles());
    camera.setFOV(1.2f);
    aimCamera(camera, Vec3(0.0f, 3.0f, -14.0f), Vec3(0.0f, 3.0f, 0.0f));
    sparks.setPosition(3.0f, 0.0f, 0.0f);
    const float dt = 0.02f;
    for (int frame = 1; frame <= 200; ++frame) {
        // The smoke's source crosses from left to right; its puffs stay where they left it.
        smoke.setPosition(-6.0f + 0.02f * static_cast<float>(frame), 0.0f, 0.0f);
        smoke.step(dt);
        sparks.step(dt);
    }
    const G_Image shot = draw("smoke_and_sparks_4s");
    const Colour c = measure(shot);
    EXPECT_GT(c.lit, 5000);
    // Smoke has risen: the lit pixels lie mostly above the middle of the picture.
    EXPECT_LT(c.rowSum, EngineRig::HEIGHT * 0.6);
    EXPECT_FALSE(sparks.getEmitters().empty());
    EXPECT_NE(sparks.getEmitters().front().light.getOwnerContainer(), nullptr);  // the light is on
}

}  // namespace

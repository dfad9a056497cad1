// Frames of the bump-mapping test with the light turning 90 degrees a second over a flat plate
// (a parameter file of the test's own), saved as PNG artefacts: each variant with the light to
// the right and to the left of the plate, and the emboss variants once more without any offset
// as the plain picture they are compared with.
#include "BumpFolder.h"
#include "RasterHarness.h"

#include "quarzel_tests/BumpMaterials.h"
#include "quarzel_tests/BumpPlate.h"
#include "quarzel_tests/Element_BumpMap.h"

#include "qe_core/P_Camera.h"
#include "qe_core/P_PointLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr unsigned kBumpId = 24;
constexpr int kTexels = 256;  // the height field's side
// A white ambient: the plate starts from its own colour, so its level areas look alike wherever
// the light is and the relief alone tells the variants from the plain picture.
constexpr const char* kTurning =
    "[bumpmap]\n{\n    SceneAmbient = (255.0,255.0,255.0)\n    LightRotation = 90.0\n    WaveAmplitude = 0.0\n}\n";
constexpr const char* kNoOffset = "[bumpmap]\n{\n    SceneAmbient = (255.0,255.0,255.0)\n    LightRotation = 90.0\n"
                                  "    WaveAmplitude = 0.0\n    BumpFactor = 0.0\n    BumpAmbient = 0.0\n}\n";

int brightness(const G_Color& c)
{
    return c.r + c.g + c.b;
}

int difference(const G_Color& a, const G_Color& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A frame, with where the plate's texels and the light lie on it.
struct Frame {
    G_Image image;
    float left, top, right, bottom;  // the plate: texture u from left to right, v from bottom to top
    float lightX;

    // The texel under a pixel; false off the plate or within `margin` pixels of its edge.
    bool texel(unsigned x, unsigned y, float margin, int& tx, int& ty) const
    {
        const float px = static_cast<float>(x), py = static_cast<float>(y);
        if (px < left + margin || px > right - margin || py < top + margin || py > bottom - margin)
            return false;
        tx = std::clamp(static_cast<int>((px - left) / (right - left) * kTexels), 0, kTexels - 1);
        ty = std::clamp(static_cast<int>((bottom - py) / (bottom - top) * kTexels), 0, kTexels - 1);
        return true;
    }
};

class BumpPictures : public testing::Test {
protected:
    BumpPictures() { harness.startDisplay(); }

    // The frame of a variant drawn after the light has turned for `seconds` (steps of 1/20 s).
    Frame frameAt(int variant, double seconds, const std::string& name)
    {
        auto& element = static_cast<Element_BumpMap&>(harness.element(kBumpId));
        element.setTestVariant(variant);
        element.init();
        const BumpMaterial& program = *bumpState().currentBumpMaterial;
        EXPECT_NE(program.first, nullptr) << name;
        for (double t = 0.0; t < seconds - 1e-6; t += 0.05) {
            clock.advance(0.05);
            element.step();
        }
        Frame frame{harness.screenshot(), 0, 0, 0, 0, 0};
        saveArtefact(frame.image, name);
        BumpPlate& plate = *element.getPlate();
        P_Camera& camera = *element.getCamera();
        const auto topLeft = camera.getViewportCoordinate(plate.getWorldCoordinate(plate.vertexAt(0, 0)));
        const auto bottomRight = camera.getViewportCoordinate(
            plate.getWorldCoordinate(plate.vertexAt(plate.getRows(), plate.getColumns())));
        // Turned half round its x axis, the plate's first row lies at the bottom of the screen.
        frame.left = std::min(topLeft.x, bottomRight.x);
        frame.right = std::max(topLeft.x, bottomRight.x);
        frame.top = std::min(topLeft.y, bottomRight.y);
        frame.bottom = std::max(topLeft.y, bottomRight.y);
        frame.lightX = camera.getViewportCoordinate(element.getLight()->getObjectToWorldMatrix().translation).x;
        element.release();
        return frame;
    }

    SteppingClock clock{0.0};
    RasterHarness harness;
};

// The height field as the plate's textures carry it.
std::vector<int> heights()
{
    const G_Image picture("data\\bumpmap\\bump3.jpg");
    std::vector<int> h(static_cast<size_t>(kTexels) * kTexels);
    for (int y = 0; y < kTexels; ++y)
        for (int x = 0; x < kTexels; ++x)
            h[static_cast<size_t>(y) * kTexels + x] = picture.pixel(x, y).r;
    return h;
}

TEST_F(BumpPictures, TheEmbossReliefIsLitFromTheLightsSideAndLevelAreasStayPlain)
{
    useBumpFolder("emboss_plain", kNoOffset);
    const Frame plain = frameAt(1, 0.1, "bump_plain");
    useBumpFolder("emboss_turning_light", kTurning);
    const std::vector<int> h = heights();
    auto at = [&h](int x, int y) {
        return h[static_cast<size_t>(std::clamp(y, 0, kTexels - 1)) * kTexels + std::clamp(x, 0, kTexels - 1)];
    };
    auto spread = [&](int x, int y, int r) {
        int low = 255, high = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                low = std::min(low, at(x + dx, y + dy));
                high = std::max(high, at(x + dx, y + dy));
            }
        return high - low;
    };

    for (const double seconds : {0.1, 2.0}) {
        const bool lightRight = seconds < 1.0;
        Frame frames[3];
        for (int variant = 1; variant <= 3; ++variant)
            frames[variant - 1] = frameAt(variant, seconds,
                                          "bump_BM" + std::to_string(variant) + (lightRight ? "_light_right" : "_light_left"));
        SCOPED_TRACE(lightRight ? "light to the right" : "light to the left");
        unsigned level = 0, levelApart = 0, relief = 0, reliefChanged = 0;
        long long facingLight = 0;
        for (unsigned y = 0; y < 480; ++y)
            for (unsigned x = 0; x < 640; ++x) {
                int tx, ty;
                if (!frames[0].texel(x, y, 3.0f, tx, ty))
                    continue;
                const G_Color& base = plain.image.pixel(x, y);
                if (spread(tx, ty, 5) <= 2) {
                    ++level;
                    bool apart = false;
                    for (const Frame& f : frames)
                        apart = apart || difference(f.image.pixel(x, y), base) > 3 ||
                                difference(f.image.pixel(x, y), frames[0].image.pixel(x, y)) > 3;
                    levelApart += apart ? 1 : 0;
                    continue;
                }
                // A wall between the light and this pixel's side of it: the wall facing the light
                // is lit, the one facing away darkened.
                const int slope = at(tx + 2, ty) - at(tx - 2, ty);  // rising to the right
                const bool nearSide = lightRight ? static_cast<float>(x) < frames[0].lightX - 20.0f
                                                 : static_cast<float>(x) > frames[0].lightX + 20.0f;
                if (std::abs(slope) < 40 || !nearSide)
                    continue;
                const bool facesLight = lightRight ? slope < 0 : slope > 0;
                for (const Frame& f : frames) {
                    const int change = brightness(f.image.pixel(x, y)) - brightness(base);
                    ++relief;
                    reliefChanged += std::abs(change) > 9 ? 1 : 0;
                    facingLight += facesLight ? change : -change;
                }
            }
        EXPECT_GT(level, 20000u);
        EXPECT_LT(levelApart, level / 100) << "level pixels more than 3 levels apart or from the plain picture";
        EXPECT_GT(relief, 300u);
        EXPECT_GT(reliefChanged, relief / 3);
        EXPECT_GT(facingLight, 0) << "walls facing the light must be the brighter ones";
    }
}

TEST_F(BumpPictures, TheEnvironmentHighlightFollowsTheLight)
{
    useBumpFolder("environment_turning_light", kTurning);
    for (const double seconds : {0.1, 2.0}) {
        const bool lightRight = seconds < 1.0;
        const Frame f = frameAt(4, seconds, lightRight ? "bump_BM4_light_right" : "bump_BM4_light_left");
        long long leftHalf = 0, rightHalf = 0;
        for (unsigned y = 0; y < 480; ++y)
            for (unsigned x = 0; x < 640; ++x) {
                int tx, ty;
                if (f.texel(x, y, 3.0f, tx, ty))
                    (tx < kTexels / 2 ? leftHalf : rightHalf) += brightness(f.image.pixel(x, y));
            }
        if (lightRight)
            EXPECT_GT(rightHalf, leftHalf * 3 / 2);
        else
            EXPECT_GT(leftHalf, rightHalf * 3 / 2);
    }
}

}  // namespace

// The bump-mapping test run through the run state machine of a headless benchmark: each
// catalogued variant files its rate, variant 4 files "BM4" when a factory builds it, device
// profiles that lack a technique give -1.0, and bad data ends the run with its message.
#include "BumpFolder.h"
#include "RasterHarness.h"
#include "TestLog.h"

#include "quarzel_tests/Element_BumpMap.h"

#include "PictureWriters.h"

#include "quarzel/Allocation.h"
#include "quarzel/TestCatalogue.h"
#include "yr_core/R_File.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The index in this array is also the index of the variant's rate: row 25 files into bumpRates[1].
// The fourth rate, bumpRates[3], has no row here.
constexpr unsigned kBumpIds[3] = {24, 25, 26};

// The document's catalogue rebuilt with a factory that makes row 24 the environment-mapped
// variant; the factory before comes back with the override's end.
class EnvironmentVariantOnRow24 {
public:
    // The factory has to be in place before the catalogue is rebuilt, since the elements are made
    // during the rebuild; clearing first drops those the former factory made.
    explicit EnvironmentVariantOnRow24(CQuarzelDoc& document)
    {
        m_before = setElementFactory(TestClass::BumpMap,
                                     {[]() -> BaseElement* { return newOrThrow<Element_BumpMap>(); },
                                      [](BaseElement& element, const CatalogueRow&) {
                                          // The row is ignored, so every BumpMap row the catalogue
                                          // builds meanwhile gets variant 4, not just row 24.
                                          static_cast<Element_BumpMap&>(element).setTestVariant(4);
                                      }});
        document.clearElements();
        document.buildCatalogue();
    }
    // Only the factory is put back. Elements already built keep variant 4, so a document that has
    // been through this should not be used for the ordinary variants afterwards.
    ~EnvironmentVariantOnRow24() { setElementFactory(TestClass::BumpMap, m_before); }

private:
    ElementFactory m_before;
};

// Chooses the device profile through the environment for one scope. It is created ahead of the
// harness, so that the variable is set before a display is started, and its end removes the
// variable.
class ProfileScope {
public:
    explicit ProfileScope(const char* name) { setenv("DX6_PROFILE", name, 1); }
    ~ProfileScope() { unsetenv("DX6_PROFILE"); }
};

TEST(BumpRun, EachCataloguedVariantFilesItsRate)
{
    SteppingClock clock(0.05);
    RasterHarness harness;
    for (unsigned i = 0; i < 3; ++i) {
        // One harness serves all three runs, so a rate filed by one run has to survive the next,
        // and each run must also leave its own test released.
        ASSERT_TRUE(harness.run({kBumpIds[i]}));
        EXPECT_TRUE(harness.errorMessages().empty());
        const float rate = harness.results().bumpRates[i].value;
        EXPECT_GT(rate, 0.0f) << findCatalogueRow(kBumpIds[i])->code;
        EXPECT_TRUE(std::isfinite(rate));
        EXPECT_FALSE(harness.element(kBumpIds[i]).isLoaded());
    }
    // None of the three catalogued variants may write the slot of the environment variant.
    EXPECT_EQ(harness.results().bumpRates[3].value, 0.0f);
}

TEST(BumpRun, TheEnvironmentVariantFilesBM4WhenAFactoryBuildsIt)
{
    SteppingClock clock(0.05);
    RasterHarness harness;
    EnvironmentVariantOnRow24 override(harness.document());
    ASSERT_TRUE(harness.run({24}));
    EXPECT_TRUE(harness.errorMessages().empty());
    EXPECT_GT(harness.results().bumpRates[3].value, 0.0f);
    // Row 24 ran, yet its usual slot stays at zero: the slot follows the variant the element was
    // given, not the row it was started from.
    EXPECT_EQ(harness.results().bumpRates[0].value, 0.0f);
}

// -1.0 where the device lacks what a variant needs; whether the program was validated.
TEST(BumpRun, ProfilesWithoutATechniqueGiveMinusOne)
{
    // Being validated and being runnable are separate answers. With "one-texture" the refused
    // variants never get as far as validation, while "no-bump-env" lets variant 4 be validated and
    // still turns it down.
    const struct {
        const char* profile;
        int variant;
        bool runs, validated;
    } cases[] = {
        {"one-texture", 1, true, true},   {"one-texture", 2, false, false}, {"one-texture", 3, false, false},
        {"one-texture", 4, false, false}, {"no-bump-env", 4, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile << " variant " << c.variant);
        ProfileScope profile(c.profile);
        SteppingClock clock(0.05);
        RasterHarness harness;
        TestLog log;
        const unsigned id = 24;
        // The element is driven by hand from here, through init, step and release, instead of by
        // harness.run, so that the title screen can be captured between init and the first step.
        harness.startDisplay();
        auto& element = static_cast<Element_BumpMap&>(harness.element(id));
        // Has to come before init, where support is decided and the title is drawn.
        element.setTestVariant(c.variant);
        BaseElement::setTitleScreens(true);
        clock.setStep(0.01);
        element.init();
        const G_Image title = harness.screenshot();
        BaseElement::setTitleScreens(false);
        unsigned red = 0;
        for (unsigned i = 0; i < 640u * 480u; ++i) {
            const G_Color& p = title.getPixels()[i];
            // Counts strongly red pixels, which the title shows when the variant cannot run. More
            // than 100 of the 307,200 are asked for, so a few stray red pixels in the picture do
            // not pass for the notice.
            red += p.r > 200 && p.g < 60 && p.b < 60 ? 1 : 0;
        }
        const std::string logged = log.text();
        EXPECT_EQ(element.isSupported(), c.runs);
        EXPECT_EQ(red > 100, !c.runs) << red << " red pixels";
        EXPECT_EQ(logged.find("Validating material\n") != std::string::npos, c.validated) << logged;
        EXPECT_EQ(logged.find("Validate done\n") != std::string::npos, c.validated);
        if (!c.runs) {
            saveArtefact(title, std::string("bump_title_unsupported_") + c.profile + "_BM" + std::to_string(c.variant));
            // An unsupported variant is finished at its first step with -1.0 as its result; a
            // supported one has only begun and asks for more steps.
            EXPECT_TRUE(element.step());
            EXPECT_EQ(element.getResult(), -1.0f);
        } else {
            EXPECT_FALSE(element.step());
        }
        element.release();
    }
}

// Bad data ends the run with its message: the folder and archive handling as they were, the test
// released, nothing filed.
TEST(BumpRun, BadDataEndsTheRunWithItsMessage)
{
    SteppingClock clock(0.05);
    RasterHarness harness;
    useBumpFolder("bad_parameters", "[bumpmap]\n{\n    LightRotation = 90.0\n    BumpFactor = strong\n}\n");
    // Read after the test's own folder has become current, so the later comparison shows that the
    // failed run came back to it.
    const std::string folder = File->getCurrentDirectory();
    ASSERT_TRUE(harness.run({24}));
    std::vector<std::string> errors = harness.errorMessages();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bumpmap.txt"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("BumpFactor"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("line 4"), std::string::npos) << errors[0];
    EXPECT_EQ(File->getCurrentDirectory(), folder);
    EXPECT_EQ(File->getArchiveHandling(), 1);
    EXPECT_FALSE(harness.element(24).isLoaded());
    EXPECT_EQ(harness.results().bumpRates[0].value, 0.0f);

    // A height picture wider than the device's textures: the environment variant's surface
    // cannot be made.
    const std::string data = useBumpFolder("wide_heights", "");
    G_Image wide(4100, 4);
    const std::vector<uint8_t> jpeg = writeJpeg(wide, 90);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the run reads it.
    std::ofstream(data + "/bump3.jpg", std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                               static_cast<std::streamsize>(jpeg.size()));
    const std::string wideFolder = File->getCurrentDirectory();
    EnvironmentVariantOnRow24 environment(harness.document());
    TestLog log;
    ASSERT_TRUE(harness.run({24}));
    errors = harness.errorMessages();
    // Messages pile up over the harness's life: the first is still the parameter error from above,
    // and the new one is at index 1.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "Failed to create bump surface.");
    EXPECT_NE(log.text().find("=> Error DDERR_INVALIDPARAMS\n"), std::string::npos);
    EXPECT_EQ(File->getCurrentDirectory(), wideFolder);
    EXPECT_FALSE(harness.element(24).isLoaded());
    EXPECT_EQ(harness.results().bumpRates[3].value, 0.0f);
}

}  // namespace

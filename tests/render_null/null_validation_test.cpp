// Material validation on the null driver: passes, stages and the exact material log of a
// table of materials.

#include <qe_drv_null/P_Null.h>
#include <qe_drv_null/P_NullMaterialInfo.h>

#include <qe_core/P_DeviceMaterialInfo.h>
#include <qe_core/P_DriverMap.h>
#include <qe_core/P_LayerArray.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>

#include <yr_core/R_Exception.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table. Unlike a count alone, it also states for each pass whether it blends, and
// every row pins the complete log.
struct Case {
    const char* name;
    void (*build)(P_Material& material, P_Map* const* maps);
    std::vector<int> stages;  // per pass
    // Runs parallel to stages and must have the same length, because the test reads both with the
    // same pass number; 1 stands for a blended pass.
    std::vector<int> transparent;
    const char* log;
};

// Adds a bilinear, 16-bit texture layer and then sets its map. The layer number is given twice,
// which is why layers 0 and 1 show coordinate sets 0 and 1 in the pass record test below.
void texture(P_Material& m, int layer, uint32_t blending, P_Map* map)
{
    m.addTextureLayer(layer, layer, blending, P_Material::FILTER_BILINEAR, P_Map::BITS_16, 0);
    m.setTexture(layer, map);
}

// Each log has two halves: the attempts to place the layers, then a summary per pass that ends in
// "opaque pass" or "alpha pass", matching the transparent column.
const Case kCases[] = {
    {"OpaqueTexture",
     [](P_Material& m, P_Map* const* maps) {
         m.init(1, 1, 0);
         texture(m, 0, P_Material::BLEND_COPY, maps[0]);
     },
     {1},
     {0},
     "pass 0, layer 0 / 0 \n"
     "trying to combine layer 0 / 0 into pass 0: trying texture\n"
     " layer combined to pass\n"
     "\npass0\n init interpolators:\nTexture  = T0 \nopaque pass\n"},
    {"TwoAdditiveTextures",
     [](P_Material& m, P_Map* const* maps) {
         // Both layers fit the two texture units, so they share one pass with a stage each; adding
         // to what is already on screen makes that pass a blended one.
         m.init(2, 2, 0);
         texture(m, 0, P_Material::BLEND_ADD, maps[0]);
         texture(m, 1, P_Material::BLEND_ADD, maps[1]);
     },
     {2},
     {1},
     "pass 0, layer 0 / 1 \n"
     "trying to combine layer 0 / 1 into pass 0: trying texture\n"
     " layer combined to pass\n"
     "trying to combine layer 1 / 1 into pass 0: trying texture\n"
     " layer combined to pass\n"
     "\npass0\n init interpolators:\nTexture  = T0 T1 \nalpha pass\n"},
    {"TextureWithVertexAlpha",
     [](P_Material& m, P_Map* const* maps) {
         // One texture but two stages: multiplying by the vertex diffuse takes the second. The
         // vertex alpha appears as an Alpha source of the pass and makes it blend.
         m.init(1, 1, 0);
         texture(m, 0, P_Material::BLEND_VERTEX_ALPHA, maps[0]);
         m.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
     },
     {2},
     {1},
     "pass 0, layer 0 / 0 \n"
     "trying to combine layer 0 / 0 into pass 0: trying texture\n"
     " trying diff_mul as diffuse\n"
     " layer combined to pass\n"
     "\npass0\n init interpolators:\nDiffuse  = =04\nAlpha    = =44\nTexture  = T0 \nalpha pass\n"},
    // A lit solid colour: the constant gets the vertex diffuse multiplied on in a stage of its
    // own; as the pass diffuse the colour takes the shading into its expression instead.
    {"SolidTimesDiffuse",
     [](P_Material& m, P_Map* const*) {
         m.init(0, 0, 1);
         m.addSolidLayer(0, P_Material::BLEND_COPY);
         m.setSolid(0, G_Color(255, 255, 255, 255));
         m.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
     },
     {2},
     {0},
     "pass 0, layer 0 / 0 \n"
     "trying to combine layer 0 / 0 into pass 0: trying color as constant\n"
     " trying diff_mul as diffuse\n"
     " layer combined to pass\n"
     "\npass0\n init interpolators:\nDiffuse  = =04\nConstant = =14\nTexture  = \nopaque pass\n"},
    {"SecondSolidTimesDiffuse",
     [](P_Material& m, P_Map* const*) {
         // Colour 0 becomes the constant and colour 1 the pass diffuse. The shading is multiplied
         // into that diffuse as *04, so two stages are enough for two colours and the lighting.
         m.init(0, 0, 2);
         m.addSolidLayer(0, P_Material::BLEND_COPY);
         m.addSolidLayer(1, P_Material::BLEND_ADD);
         m.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
     },
     {2},
     {0},
     "pass 0, layer 0 / 1 \n"
     "trying to combine layer 0 / 1 into pass 0: trying color as constant\n"
     " layer combined to pass\n"
     "trying to combine layer 1 / 1 into pass 0: trying color as diffuse\n"
     " layer combined to pass\n"
     "\npass0\n init interpolators:\nDiffuse  = =18 *04\nConstant = =14\nTexture  = \nopaque pass\n"},
    {"FogOnOnePass",
     [](P_Material& m, P_Map* const* maps) {
         // Fog is only an additional interpolated source here; the stage count stays at 1 and the
         // pass stays opaque.
         m.init(1, 1, 0);
         texture(m, 0, P_Material::BLEND_COPY, maps[0]);
         m.enableFogging(1);
     },
     {1},
     {0},
     "pass 0, layer 0 / 0 \n"
     "trying to combine layer 0 / 0 into pass 0: trying texture\n"
     " layer combined to pass\n"
     "\npass0\n init interpolators:\nFog      = =40\nTexture  = T0 \nopaque pass\n"},
    {"FourAdditiveTextures",
     [](P_Material& m, P_Map* const* maps) {
         // With two units per pass, layers 0 and 1 go into pass 0 and layers 2 and 3 into pass 1.
         // The summary counts units from the start again, so both passes list T0 T1.
         m.init(4, 4, 0);
         for (int i = 0; i < 4; ++i)
             texture(m, i, P_Material::BLEND_ADD, maps[i]);
     },
     {2, 2},
     {1, 1},
     "pass 0, layer 0 / 3 \n"
     "trying to combine layer 0 / 3 into pass 0: trying texture\n"
     " layer combined to pass\n"
     "trying to combine layer 1 / 3 into pass 0: trying texture\n"
     " layer combined to pass\n"
     "trying to combine layer 2 / 3 into pass 0:newPass: no more texture mapping units\n"
     "pass 1, layer 2 / 3 \n"
     "trying to combine layer 2 / 3 into pass 1: trying texture\n"
     " layer combined to pass\n"
     "trying to combine layer 3 / 3 into pass 1: trying texture\n"
     " layer combined to pass\n"
     "\npass0\n init interpolators:\nTexture  = T0 T1 \nalpha pass\n"
     "\npass1\n init interpolators:\nTexture  = T0 T1 \nalpha pass\n"},
};

// Only initialises the driver, without setting a mode: the tabled materials validate without one.
class NullValidation : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        driver.init();
        P_MaterialInfo::setCapture(&log);
    }
    void TearDown() override
    {
        // Must come before the fixture is destroyed, because the capture refers to its log member.
        P_MaterialInfo::setCapture(nullptr);
        driver.deinit();
    }

    P_Null driver{"NullDriver", "NullDriver", "N/A", P_Driver::NullDriver};
    P_Map a{8, 8}, b{8, 8}, c{8, 8}, d{8, 8};
    // The pointers are fixed but the maps are not, which is the form the build functions take.
    P_Map* const maps[4] = {&a, &b, &c, &d};
    std::string log;
};

}  // namespace

// Validates each material through its own validate(), which supplies the device info, and then a
// second time to see that no state is left over from the first.
TEST_P(NullValidation, PassesStagesAndLog)
{
    const Case& c = GetParam();
    P_Material material;
    c.build(material, maps);
    material.validate();

    const P_MaterialInfo& info = material.getMaterialInfo();
    const P_DeviceMaterialInfo* device = material.getDeviceMaterialInfo();
    // Fatal, since the loop below reads the passes through this pointer.
    ASSERT_NE(device, nullptr);
    // Also fatal: a wrong count would make the loop index stages and transparent past their ends.
    ASSERT_EQ(info.passCount, static_cast<int>(c.stages.size()));
    for (int w = 0; w < info.passCount; ++w) {
        // The stage count comes from the device info, while the blending flag comes from the
        // material's general record.
        EXPECT_EQ(device->getPass(w).stageCount, c.stages[static_cast<size_t>(w)]) << "pass " << w;
        EXPECT_EQ(info.passes[w].transparent, c.transparent[static_cast<size_t>(w)]) << "pass " << w;
    }
    EXPECT_EQ(log, c.log);

    // Validating again starts from an empty pass list and says the same.
    log.clear();
    // The log was emptied just before, so the second run can be held against the same full text;
    // passes kept from the first run would add to it.
    material.validate();
    EXPECT_EQ(material.getMaterialInfo().passCount, info.passCount);
    EXPECT_EQ(log, c.log);
}

// The row name is used as the test name, so it needs to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Materials, NullValidation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Looks at the fields of a pass record that the log does not spell out. It has no fixture, so it
// starts and shuts down its own driver.
TEST(NullValidationInfo, PassRecordsCarryTexturesCoordinateSetsAndColourSources)
{
    P_Null driver("NullDriver", "NullDriver", "N/A", P_Driver::NullDriver);
    driver.init();
    P_Map a(8, 8), b(8, 8);
    P_Material material;
    material.init(2, 2, 0);
    texture(material, 0, P_Material::BLEND_COPY, &a);
    // Added between the two textures on purpose: the diffuse takes stage 1 and pushes the second
    // texture to stage 2.
    material.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
    texture(material, 1, P_Material::BLEND_MULTIPLY, &b);
    material.validate();

    const P_MaterialInfo& info = material.getMaterialInfo();
    ASSERT_EQ(info.passCount, 1);
    const P_MaterialInfo::Pass& pass = info.passes[0];
    // Bit n of usage marks a texture in stage n. Stages 0 and 2 give 0x1 and 0x4, and bit 1 stays
    // clear because the diffuse is there.
    EXPECT_EQ(pass.usage, 0x1u | 0x4u | P_MaterialInfo::USE_DIFFUSE);  // T0, T2 after the diffuse stage
    EXPECT_EQ(pass.texCoordCount, 2);
    // The coordinate entries are packed by texture rather than by stage: the texture in stage 2
    // has entry 1, and -1 marks the first unused entry.
    EXPECT_EQ(pass.uvIndex[0], 0);
    EXPECT_EQ(pass.uvIndex[1], 1);
    EXPECT_EQ(pass.uvIndex[2], -1);
    // Checked first and fatally, so that terms[0] below is known to be a term in use.
    ASSERT_EQ(pass.diffuse.count, 1u);
    EXPECT_EQ(pass.diffuse.terms[0], uint32_t{P_MaterialInfo::SRC_DIFFUSE});
    EXPECT_EQ(pass.transparent, 0);
    driver.deinit();
}

namespace {

// Like the table's fixture but without a parameter; these tests change the driver's capabilities
// or build layer arrays by hand.
class NullValidationRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver.init();
        P_MaterialInfo::setCapture(&log);
    }
    void TearDown() override
    {
        P_MaterialInfo::setCapture(nullptr);
        driver.deinit();
    }

    P_Null driver{"NullDriver", "NullDriver", "N/A", P_Driver::NullDriver};
    P_Map a{8, 8}, b{8, 8}, c{8, 8};
    std::string log;
};

}  // namespace

// Layers 0 and 1 use up both units of pass 0. The third layer would need an opaque pass 1, which
// would paint over pass 0, so validation stops there and one pass remains.
TEST_F(NullValidationRules, AnOpaqueLayerAfterAClosedPassEndsValidation)
{
    P_Material material;
    material.init(3, 3, 0);
    texture(material, 0, P_Material::BLEND_COPY, &a);
    texture(material, 1, P_Material::BLEND_COPY, &b);
    texture(material, 2, P_Material::BLEND_COPY, &c);  // no unit left: would open pass 1 opaque
    material.validate();
    EXPECT_EQ(material.getMaterialInfo().passCount, 1);
    // The heading for pass 1 is followed directly by the summary of pass 0, which shows that layer
    // 2 was not tried in the new pass.
    EXPECT_NE(log.find("trying to combine layer 2 / 2 into pass 0:newPass: no more texture mapping units\n"
                       "pass 1, layer 2 / 2 \n\npass0\n"),
              std::string::npos)
        << log;
}

// With additive blending switched off in the capabilities, an additive layer ends up as an opaque
// pass that writes depth, instead of being dropped.
TEST_F(NullValidationRules, BlendingTheDeviceLacksBecomesOpaque)
{
    // Changed after SetUp() has initialised the driver and before validate() consults the
    // capabilities.
    driver.getNullCaps()->blendAdditive = 0;
    P_Material material;
    material.init(1, 1, 0);
    texture(material, 0, P_Material::BLEND_ADD, &a);
    // Passed in explicitly so that the test keeps a typed pointer and can read zWrite from the
    // device pass afterwards.
    P_NullMaterialInfo* info = new P_NullMaterialInfo;
    material.validate(info);
    ASSERT_EQ(material.getMaterialInfo().passCount, 1);
    EXPECT_EQ(material.getMaterialInfo().passes[0].transparent, 0);
    EXPECT_EQ(info->getPass(0).zWrite, 1);
}

// Diffuse and specular handling of texture layers. A colour placed as the pass diffuse keeps
// the diffuse taken whatever it was placed for: the stage that reads it must not get a later
// layer's colour instead.
TEST_F(NullValidationRules, ShadingOfTextureLayersAndThePassDiffuse)
{
    // Each row gives the handling bits of one or two layers, the limits of the device, a log
    // fragment, and the terms left in the pass diffuse.
    const struct {
        const char* name;
        uint32_t first, second;  // handling bits of layers 0 and 1 (1: additive); no second: 0
        bool twoLayers;
        // Decides whether the shading finds room: with 4 stages the first two rows place it, with
        // 1 stage the texture fills the pass and the shading is dropped.
        unsigned blendStages;
        // At 0 the specular attempt is skipped: the log goes from the failed diffuse attempt
        // straight to dropping.
        int specularGouraud;
        const char* log;
        // In the first two rows layer 0 has placed specular here, so the diffuse_mul of layer 1 is
        // dropped and SRC_SPECULAR stays the sole term.
        std::vector<uint32_t> diffuse;  // terms of the pass diffuse
    } cases[] = {
        {"spec_mul as diffuse, then diff_mul", P_LayerArray::SPECULAR_MULTIPLY, P_LayerArray::DIFFUSE_MULTIPLY, true, 4,
         1,
         " trying spec_mul as diffuse\n layer combined to pass\n"
         "trying to combine layer 1 / 1 into pass 0: trying texture\n dropping diffuse\n layer combined to pass\n",
         {P_MaterialInfo::SRC_SPECULAR}},
        {"spec_add as diffuse, then diff_mul", P_LayerArray::SPECULAR_ADD, P_LayerArray::DIFFUSE_MULTIPLY, true, 4, 1,
         " trying spec_add as diffuse\n layer combined to pass\n"
         "trying to combine layer 1 / 1 into pass 0: trying texture\n dropping diffuse\n layer combined to pass\n",
         {P_MaterialInfo::SRC_SPECULAR}},
        {"spec_add fails as specular", P_LayerArray::SPECULAR_ADD, 0, false, 1, 1,
         " trying texture\n trying spec_add as diffuse\n trying spec_add as specular\n dropping specular\n"
         " dropping specular\n layer combined to pass\n",
         {}},
        {"spec_add without free specular", P_LayerArray::SPECULAR_ADD, 0, false, 1, 0,
         " trying texture\n trying spec_add as diffuse\n dropping specular\n layer combined to pass\n", {}},
        {"diff_add fails as specular", P_LayerArray::DIFFUSE_ADD, 0, false, 1, 1,
         " trying texture\n trying diff_add as diffuse\n trying diff_add as specular\n dropping diffuse\n"
         " layer combined to pass\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both limits are written for every row, so no row depends on what the one before it left
        // in the shared driver.
        driver.getNullCaps()->blendStages = c.blendStages;
        driver.getNullCaps()->specularGouraud = c.specularGouraud;
        P_Material material;
        material.init(c.twoLayers ? 2 : 1, 2, 0);
        texture(material, 0, P_Material::BLEND_COPY, &a);
        if (c.twoLayers)
            texture(material, 1, P_Material::BLEND_ADD, &b);
        P_LayerArray layers = P_LayerArray::fromMaterial(material);
        // The bits are added to the layer array instead of the material, which lets a row give
        // each layer its own handling. OR keeps the blending bits that are already in the code.
        layers.getLayer(0).code |= c.first;
        if (c.twoLayers)
            layers.getLayer(1).code |= c.second;
        // The log member lives through the whole loop; without this a fragment could be found in
        // the text of an earlier row.
        log.clear();
        P_NullMaterialInfo info;
        info.validate(&material, &layers);
        ASSERT_EQ(material.getMaterialInfo().passCount, 1) << log;
        // A fragment is enough, because the start of the log and the pass summary are not what
        // this test is about.
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
        const P_MaterialInfo::Variable& diffuse = material.getMaterialInfo().passes[0].diffuse;
        // Built from the terms in use only; a count of 0 gives an empty vector, which is what the
        // rows with {} expect.
        EXPECT_EQ(std::vector<uint32_t>(diffuse.terms, diffuse.terms + diffuse.count), c.diffuse) << log;
    }
}

TEST_F(NullValidationRules, AMaterialKeepsAtMostEightPasses)
{
    // Ten additive colour layers that each need a pass of their own.
    P_Material material;
    // Filled by hand and passed to validate() with an otherwise untouched material, so the layers
    // come from here alone.
    P_LayerArray layers;
    for (int i = 0; i < 10; ++i)
        layers.addLayer(P_Material::BLEND_ADD, P_MaterialInfo::Variable(P_MaterialInfo::SRC_WHITE), true);
    P_NullMaterialInfo info;
    info.validate(&material, &layers);
    // Layers 0 to 7 get passes 0 to 7. That is the limit, so layers 8 and 9 are left out, and the
    // log names them by number.
    EXPECT_EQ(info.getPassCount(), P_MaterialInfo::MAX_PASSES);
    EXPECT_EQ(material.getMaterialInfo().passCount, P_MaterialInfo::MAX_PASSES);
    EXPECT_NE(log.find("too many passes, dropping layers 8 to 9\n"), std::string::npos) << log;
}

// Covers the life of a device info across a release: present, gone, then made again by the next
// validation.
TEST_F(NullValidationRules, DeviceInfosCanBeDroppedBeforeTheirPluginGoes)
{
    P_Material material;
    material.init(1, 1, 0);
    texture(material, 0, P_Material::BLEND_COPY, &a);
    material.validate();
    ASSERT_NE(material.getDeviceMaterialInfo(), nullptr);
    // Called on the class, not on this material, yet this material loses its info, its validated
    // driver and its passes, so it counts as not validated.
    P_Material::releaseDeviceMaterialInfos();
    EXPECT_EQ(material.getDeviceMaterialInfo(), nullptr);
    EXPECT_EQ(material.getValidatedDriver(), nullptr);
    EXPECT_EQ(material.getMaterialInfo().passCount, 0);
    // The layers and the map survived the release, so the material can be validated again without
    // being rebuilt.
    material.validate();  // and validated again on the next use
    EXPECT_EQ(material.getMaterialInfo().passCount, 1);
}

// Follows one map from a failed validation, through upload and use in a material, to the loss of
// its device copy and a second upload.
TEST(NullMaps, AMapIsValidatedAndUploadedWithoutADevice)
{
    P_Null driver("NullDriver", "NullDriver", "N/A", P_Driver::NullDriver);
    driver.init();
    P_Map map(100, 20);  // not a texture size: the device copy takes the nearest powers of two
    map.setAlphaChannel(true);
    // Init alone provides no texture capabilities to choose a size or format from. The exception
    // is thrown as a pointer, so the expected type is a pointer too.
    EXPECT_THROW(map.validate(), R_Exception*) << "no texture capabilities before a mode";

    // The null driver takes a null window and a null z-buffer format; setting the mode is what
    // makes the texture capabilities available.
    driver.setWindowMode(nullptr, 640, 480, nullptr);
    // More levels than the size allows: with a shorter side of 16 the levels run 16, 8, 4, 2, 1,
    // so 5 of the 8 remain.
    map.setMipLevelCount(8);
    map.addToTextureMemory();
    ASSERT_NE(map.getDriverMap(), nullptr);
    EXPECT_EQ(map.getDriver(), &driver);
    // The alpha channel set above leads to the alpha format.
    EXPECT_EQ(map.getDriverMap()->m_format, driver.getTextureCaps()->normalAlphaFormat);
    // 100 is 28 away from 128 but 36 from 64, and 20 is 4 away from 16 but 12 from 32, so one side
    // grows and the other shrinks.
    EXPECT_EQ(map.getTextureWidth(), 128u);
    EXPECT_EQ(map.getTextureHeight(), 16u);
    EXPECT_EQ(map.getTextureLevelCount(), 5) << "levels end where the shorter side reaches 1";
    EXPECT_TRUE(map.isInTextureMemory());
    // The map counts as uploaded although no texture bytes are allocated for it.
    EXPECT_EQ(map.getAllocatedBytes(), 0);

    P_Material material;
    material.init(1, 1, 0);
    // The uploaded map is also usable in a material, here blended by its own alpha.
    texture(material, 0, P_Material::BLEND_TEXTURE_ALPHA, &map);
    material.validate();
    EXPECT_EQ(material.getMaterialInfo().passCount, 1);

    // The mode going takes the device copies with it; the next upload makes them again.
    driver.restoreDisplayMode();
    EXPECT_EQ(map.getDriverMap(), nullptr);
    EXPECT_FALSE(map.isInTextureMemory());
    // The capabilities are tied to a mode, so one has to be set again before the second upload.
    driver.setWindowMode(nullptr, 640, 480, nullptr);
    map.addToTextureMemory();
    EXPECT_NE(map.getDriverMap(), nullptr);
    driver.deinit();
}

// Runs several map sizes against changed device limits. The nearest power of two is taken first,
// then fitted to the side limits, the square rule and the aspect ratio.
TEST(NullMaps, TheDeviceCopyTakesTheNearestTextureSizeTheDeviceAllows)
{
    P_Null driver("NullDriver", "NullDriver", "N/A", P_Driver::NullDriver);
    driver.init();
    driver.setWindowMode(nullptr, 640, 480, nullptr);
    // A reference into the live driver, taken after the mode is set; writing to it changes what
    // the next validation sees.
    P_TextureCaps& caps = *driver.getTextureCaps();
    // Hides the table's Case inside this test. A row holds the map size, the device limits and the
    // expected texture size, in that order.
    struct Case {
        unsigned width, height;
        // The ratio limit raises the shorter side: 256 x 4 with a ratio of 8 becomes 256 x 32,
        // since 256 / 8 = 32.
        unsigned maxSide, minSide, maxAspectRatio;
        // When set, the shorter side is raised to the longer one after clamping: 1024 x 16 with a
        // largest side of 256 becomes 256 x 256.
        int squareOnly;
        unsigned textureWidth, textureHeight;
    } cases[] = {
        {100, 20, 1024, 1, 1024, 0, 128, 16},
        {12, 12, 1024, 1, 1024, 0, 8, 8},  // a tie takes the smaller size
        {3000, 3000, 1024, 1, 1024, 0, 1024, 1024},
        {2, 2, 1024, 8, 1024, 0, 8, 8},
        {64, 16, 1024, 1, 1024, 1, 64, 64},
        {1024, 16, 256, 1, 256, 1, 256, 256},
        {256, 4, 1024, 1, 8, 0, 256, 32},
        {4, 256, 1024, 1, 8, 0, 32, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // One limit serves both axes. A 3000 side comes down to the maximum of 1024, and a 2 side
        // goes up to the minimum of 8.
        caps.maxWidth = caps.maxHeight = c.maxSide;
        caps.minWidth = caps.minHeight = c.minSide;
        caps.maxAspectRatio = c.maxAspectRatio;
        caps.squareOnly = c.squareOnly;
        // A new map for each row, so no size chosen under the previous limits is carried over.
        P_Map map(c.width, c.height);
        // Validation alone settles the size; no upload is needed to read it.
        map.validate();
        EXPECT_EQ(map.getTextureWidth(), c.textureWidth);
        EXPECT_EQ(map.getTextureHeight(), c.textureHeight);
    }
    driver.deinit();
}

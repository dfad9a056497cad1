// Material validation on the Direct3D driver: a table of materials validated under the full
// and the one-texture-unit device profiles, with pass and stage counts and the exact log.
#include <qe_drv_d3d/P_D3D.h>
#include <qe_drv_d3d/P_D3DMaterialInfo.h>

#include <qe_core/P_LayerArray.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The layer number goes in twice, as layer and as the argument after it, so layer 1 keeps UV1 in
// the log even when it is the sole layer of its pass. The layer is added before its map is set on
// it.
void texture(P_Material& m, int layer, uint32_t blending, P_Map* map)
{
    m.addTextureLayer(layer, layer, blending, P_Material::FILTER_BILINEAR, P_Map::BITS_16, 0);
    m.setTexture(layer, map);
}

// One row of the table. A row either pins the complete log or, with a null log, just the fragments
// in lines; the pass and stage counts are checked in both styles.
struct Case {
    const char* name;
    const char* profile;
    // A plain function pointer, so a lambda used here must capture nothing; everything it needs
    // comes in through the material and the maps array.
    void (*build)(P_Material& material, P_Map* const* maps);
    // The length is the expected pass count and each entry the stage count of that pass: {1, 1}
    // means two passes of one stage, {2} one pass of two.
    std::vector<int> stages;  // per pass
    const char* log;          // the whole material log, or none to check only the lines below
    // Each fragment may stand anywhere in the log, and their order is not checked.
    std::vector<const char*> lines;
};

// Used by the plain opaque row and also by the vertex fog row, which calls it first and then turns
// fogging on.
void opaque(P_Material& m, P_Map* const* maps)
{
    m.init(1, 1, 0);
    texture(m, 0, P_Material::BLEND_COPY, maps[0]);
}

// Run under both profiles: with free units the layers share one pass as two stages, with a single
// unit the second layer opens pass 1.
void twoAdditive(P_Material& m, P_Map* const* maps)
{
    m.init(2, 2, 0);
    texture(m, 0, P_Material::BLEND_ADD, maps[0]);
    texture(m, 1, P_Material::BLEND_ADD, maps[1]);
}

// Uses every map the fixture offers, so a longer loop would need a larger maps array as well.
void fourAdditive(P_Material& m, P_Map* const* maps)
{
    m.init(4, 4, 0);
    for (int i = 0; i < 4; ++i)
        texture(m, i, P_Material::BLEND_ADD, maps[i]);
}

// The # operator turns the arguments into text, so they must be bare digits. The texture number
// and the coordinate entry are separate because they can differ: layer 1 alone in its pass logs T1
// UV1 with CRD0. The text carries its own leading space and line end, so it can sit between
// neighbouring literals.
#define STAGE_T_SEL1_D_DIS(t, crd)                                                                                   \
    " color:  TEXTURE      SELECTARG1     DIFFUSE  alpha:  TEXTURE       DISABLE       DIFFUSE  T" #t " UV" #t      \
    " CRD" #crd "\n"

// Neighbouring literals join into one log string, so a comma between them would end the field
// early. Each full log lists the combining attempts first and then a summary of every pass.
const Case kCases[] = {
    {"OpaqueTexture", "full", opaque, {1},
     "pass 0, layer 0 / 0 \n"
     "trying to combine layer 0 / 0 into pass 0: trying texture\n"
     "    try 1:" STAGE_T_SEL1_D_DIS(0, 0)
     "DD_OK stages:1\n"
     " setStages succeeded\n"
     "  layer combined to pass\n"
     "\n"
     "pass0 : opaque\n"
     "Texture  = T0W \n"
     " blend: OFF \n zwrite: ON\n" STAGE_T_SEL1_D_DIS(0, 0)
     "\n",
     {}},
    {"TwoAdditiveTexturesInOnePass", "full", twoAdditive, {2},
     "pass 0, layer 0 / 1 \n"
     "trying to combine layer 0 / 1 into pass 0: trying texture\n"
     "    try 1:" STAGE_T_SEL1_D_DIS(0, 0)
     "DD_OK stages:1\n"
     " setStages succeeded\n"
     "  layer combined to pass\n"
     "trying to combine layer 1 / 1 into pass 0: trying texture\n"
     "    try 1: color:  TEXTURE         ADD         CURRENT  alpha:  TEXTURE       DISABLE       DIFFUSE  T1 UV1 CRD1\n"
     "DD_OK stages:2\n"
     " setStages succeeded\n"
     "  layer combined to pass\n"
     "\n"
     "pass0 : transparent\n"
     "Texture  = T0W T1W \n"
     " blend: ONE ONE \n zwrite: OFF\n" STAGE_T_SEL1_D_DIS(0, 0)
     " color:  TEXTURE         ADD         CURRENT  alpha:  TEXTURE       DISABLE       DIFFUSE  T1 UV1 CRD1\n"
     "\n",
     {}},
    {"TwoAdditiveTexturesInTwoPasses", "one-texture", twoAdditive, {1, 1},
     "pass 0, layer 0 / 1 \n"
     "trying to combine layer 0 / 1 into pass 0: trying texture\n"
     "    try 1:" STAGE_T_SEL1_D_DIS(0, 0)
     "DD_OK stages:1\n"
     " setStages succeeded\n"
     "  layer combined to pass\n"
     "trying to combine layer 1 / 1 into pass 0:newPass: no more texture mapping units\n"
     "pass 1, layer 1 / 1 \n"
     "trying to combine layer 1 / 1 into pass 1: trying texture\n"
     "    try 1:" STAGE_T_SEL1_D_DIS(1, 0)
     "DD_OK stages:1\n"
     " setStages succeeded\n"
     "  layer combined to pass\n"
     "\n"
     "pass0 : transparent\n"
     "Texture  = T0W \n"
     " blend: ONE ONE \n zwrite: OFF\n" STAGE_T_SEL1_D_DIS(0, 0)
     "\n"
     "pass1 : transparent\n"
     "Texture  = T0W \n"
     " blend: ONE ONE \n zwrite: OFF\n" STAGE_T_SEL1_D_DIS(1, 0)
     "\n",
     {}},
    {"TextureWithVertexAlpha", "full",
     [](P_Material& m, P_Map* const* maps) {
         // The shading needs no stage of its own: the log first accepts SELECTARG1, then retries
         // the same stage with MODULATE, which leaves the count at 1.
         m.init(1, 1, 0);
         texture(m, 0, P_Material::BLEND_VERTEX_ALPHA, maps[0]);
         m.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
     },
     {1},
     "pass 0, layer 0 / 0 \n"
     "trying to combine layer 0 / 0 into pass 0: trying texture\n"
     "    try 1: color:  TEXTURE      SELECTARG1     DIFFUSE  alpha:  TEXTURE      SELECTARG2     DIFFUSE  T0 UV0 CRD0\n"
     "DD_OK stages:1\n"
     " setStages succeeded\n"
     "  trying diff_mul as diffuse\n"
     " trying to combine diffuse into the first stage\n"
     "    try 1: color:  TEXTURE       MODULATE      DIFFUSE  alpha:  TEXTURE      SELECTARG2     DIFFUSE  T0 UV0 CRD0\n"
     "DD_OK stages:1\n"
     " setStages succeeded\n"
     "  layer combined to pass\n"
     "\n"
     "pass0 : transparent\n"
     "Diffuse  = =04\n"
     "Alpha    = =44\n"
     "Texture  = T0W \n"
     " blend: SRCALPHA INVSRCALPHA \n zwrite: OFF\n"
     " color:  TEXTURE       MODULATE      DIFFUSE  alpha:  TEXTURE      SELECTARG2     DIFFUSE  T0 UV0 CRD0\n"
     "\n",
     {}},
    {"SolidTimesDiffuse", "full",
     [](P_Material& m, P_Map* const*) {
         // Without a texture the constant fills the first stage and the vertex diffuse is
         // multiplied onto CURRENT in a second, hence {2}.
         m.init(0, 0, 1);
         m.addSolidLayer(0, P_Material::BLEND_COPY);
         m.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
     },
     {2}, nullptr,
     {"pass0 : opaque\nDiffuse  = =04\nConstant = =14\n",
      " color:  CURRENT       MODULATE      DIFFUSE "}},
    {"FogByVertexFog", "full",
     [](P_Material& m, P_Map* const* maps) {
         // Vertex fog adds neither a pass nor a stage; it shows as a Fog source in the summary and
         // as FOG at the end of a stage line.
         opaque(m, maps);
         m.enableFogging(1);
     },
     {1}, nullptr, {"pass0 : opaque\nFog      = =40\nTexture  = T0W \n", " FOG\n"}},
    {"FogAsASeparatePass", "one-texture",
     [](P_Material& m, P_Map* const* maps) {
         // Two textures on one unit already take passes 0 and 1, and the fog becomes a third,
         // blended pass, which gives {1, 1, 1}.
         m.init(2, 2, 0);
         texture(m, 0, P_Material::BLEND_COPY, maps[0]);
         texture(m, 1, P_Material::BLEND_ADD, maps[1]);
         m.enableFogging(1);
     },
     {1, 1, 1}, nullptr,
     {"trying to create separate fog pass\n",
      "pass2 : transparent\nDiffuse  = =34\nAlpha    = =34\n blend: SRCALPHA INVSRCALPHA \n zwrite: OFF\n"
      " color:  TEXTURE      SELECTARG2     DIFFUSE  alpha:  TEXTURE      SELECTARG2     DIFFUSE \n"}},
    {"FourAdditiveTextures", "full", fourAdditive, {4}, nullptr, {"DD_OK stages:4\n"}},
    {"FourAdditiveTexturesOneUnit", "one-texture", fourAdditive, {1, 1, 1, 1}, nullptr,
     {"trying to combine layer 1 / 3 into pass 0:newPass: no more texture mapping units\n",
      "trying to combine layer 2 / 3 into pass 1:newPass: no more texture mapping units\n",
      "trying to combine layer 3 / 3 into pass 2:newPass: no more texture mapping units\n"}},
};

// Brings up a fresh driver per row under that row's profile, and collects the log that validation
// writes.
class D3DValidation : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // Set before init() so that the profile is in place while the driver starts.
        setenv("DX6_PROFILE", GetParam().profile, 1);
        driver.init();
        // first() yields a pointer to the stored format pointer, and [0] reads it; the list must
        // hold at least one format.
        P_ZBufferFormat* z = driver.getD3DCaps()->getZBufferFormats().first()[0];
        driver.setFullscreenMode(nullptr, 640, 480, 32, 2, 0, z, 0);
        // Capturing begins after the mode is set, so the exact logs hold nothing from the setup.
        P_MaterialInfo::setCapture(&log);
    }
    void TearDown() override
    {
        // The capture points at a member of this fixture, so it is detached before the string is
        // destroyed.
        P_MaterialInfo::setCapture(nullptr);
        driver.deinit();
        // The environment belongs to the whole process; without this the profile would carry over
        // to later tests.
        unsetenv("DX6_PROFILE");
    }

    P_D3D driver{"test adapter", "test driver", "1.00.00.0000", P_Driver::Direct3DOnboard};
    P_Map a{8, 8}, b{8, 8}, c{8, 8}, d{8, 8};
    P_Map* const maps[4] = {&a, &b, &c, &d};
    std::string log;
};

}  // namespace

// Builds the row's material, validates it through an info object of its own, then compares counts
// and log.
TEST_P(D3DValidation, PassesStagesAndLog)
{
    const Case& c = GetParam();
    P_Material material;
    c.build(material, maps);
    P_D3DMaterialInfo info;
    // Taken from the finished material, so build must have added all layers before this.
    P_LayerArray layers = P_LayerArray::fromMaterial(material);
    info.validate(&material, &layers);

    // Fatal on a mismatch, because the loop below indexes stages by pass number.
    ASSERT_EQ(info.getPassCount(), static_cast<int>(c.stages.size())) << log;
    // The pass count has to arrive in the material's own record as well as in the device info.
    EXPECT_EQ(material.getMaterialInfo().passCount, info.getPassCount());
    for (int w = 0; w < info.getPassCount(); ++w) {
        EXPECT_EQ(info.getPass(w).stageCount, c.stages[static_cast<size_t>(w)]) << "pass " << w;
    }
    if (c.log) {
        EXPECT_EQ(log, c.log);
    }
    for (const char* line : c.lines)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Materials, D3DValidation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

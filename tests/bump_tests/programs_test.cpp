// The bump-mapping test's render programs: the states each sets, in order, for the pass being
// drawn or for every pass, and what ValidateDevice's answers make of their valid flag.
#include "RecordingDevice.h"

#include "quarzel_tests/BumpMaterials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Spells a render state by its numeric values, as ZWRITEENABLE with TRUE gives "rs 14 1". The text
// must match what RecordingDevice writes character for character, since the tests compare whole
// strings.
std::string rs(D3DRENDERSTATETYPE state, DWORD value)
{
    return "rs " + std::to_string(state) + " " + std::to_string(value);
}
std::string tss(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    return "tss " + std::to_string(stage) + " " + std::to_string(state) + " " + std::to_string(value);
}
// Tells only a bound texture from an unbound one ("tex 0 set" against "tex 0 0"), so these tests
// do not notice which pointer was bound.
std::string tex(DWORD stage, bool set) { return "tex " + std::to_string(stage) + (set ? " set" : " 0"); }

// A pass block opens with these five calls. Their order matters beyond the exact comparisons: the
// table test reads the source factor from index 1 and the destination factor from index 2.
Calls blend(DWORD enable, DWORD source, DWORD destination)
{
    return {rs(D3DRENDERSTATE_ALPHABLENDENABLE, enable), rs(D3DRENDERSTATE_SRCBLEND, source),
            rs(D3DRENDERSTATE_DESTBLEND, destination), rs(D3DRENDERSTATE_WRAP0, 3), rs(D3DRENDERSTATE_WRAP1, 3)};
}
// The coordinates argument picks the vertex's texture coordinate set for the stage, which need not
// have the stage's own number. The address mode wraps unless a caller says otherwise.
Calls sampling(DWORD stage, DWORD coordinates, DWORD address = D3DTADDRESS_WRAP)
{
    return {tss(stage, D3DTSS_MINFILTER, D3DTFN_LINEAR), tss(stage, D3DTSS_MAGFILTER, D3DTFG_LINEAR),
            tss(stage, D3DTSS_MIPFILTER, D3DTFP_POINT), tss(stage, D3DTSS_ADDRESS, address),
            tss(stage, D3DTSS_TEXCOORDINDEX, coordinates)};
}
Calls disabled(DWORD stage)
{
    return {tss(stage, D3DTSS_COLOROP, D3DTOP_DISABLE), tss(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE)};
}
// Flattens the blocks, in the order given, into one list, so that comparing it with a recording
// fails on a missing, extra or misplaced call alike.
Calls join(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
// Texture stage states travel as DWORDs, so float parameters are passed by bit pattern, not by
// value: 1.0f becomes 0x3F800000, where a plain conversion would give 1.
DWORD bits(float value) { return std::bit_cast<DWORD>(value); }

// The programs find their device and pass in the global bumpState(), and the variants' materials
// are reached through a global function too. The fixture therefore lends its own device for one
// test and undoes every such change afterwards.
class Programs : public testing::Test {
protected:
    void SetUp() override
    {
        // Copied before the device goes in; taken later, the copy would carry a pointer to this
        // fixture's device into the next test.
        state = bumpState();
        bumpState().bumpDevice = &device;
    }
    void TearDown() override
    {
        bumpState() = state;
        // The pointers the tests put into the materials aim at this fixture's device member, so
        // they are dropped while it still exists.
        for (int variant = 1; variant <= 4; ++variant)
            bumpMaterialOfVariant(variant)->clearTextures();
    }
    // Runs the program for a pass; gives the calls it made.
    Calls run(BumpMaterial& program, int pass)
    {
        // Emptied first, so that the list returned holds the calls of one apply alone, even when a
        // test runs several programs.
        device.calls.clear();
        bumpState().bumpPass = pass;
        program.apply(nullptr);
        return device.calls;
    }

    RecordingDevice device;
    BumpState state;
    // Texture stand-ins: the programs only hand them on.
    IDirect3DTexture2* const someTexture = reinterpret_cast<IDirect3DTexture2*>(&device);
};

// Pass 1 is drawn over the frame with ONE and ONE, which adds source and destination. Here the
// texture is bound after the stage's states, the reverse of the environment program's order.
TEST_F(Programs, TheSecondEmbossPassAddsTheSecondHeightMap)
{
    BumpMaterial& program = *bumpMaterialOfVariant(1);
    program.second = someTexture;
    EXPECT_EQ(run(program, 1),
              join({blend(TRUE, D3DBLEND_ONE, D3DBLEND_ONE),
                    {tss(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                     tss(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), tss(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
                     tss(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), tss(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE)},
                    sampling(0, 0), {tex(0, true)}, disabled(1), {"validate"}}));
}

TEST_F(Programs, TheEnvironmentProgramSetsEachTextureBeforeItsStage)
{
    BumpMaterial& program = *bumpMaterialOfVariant(4);
    program.first = program.second = program.third = someTexture;
    // Stages 0 and 1 both sample with coordinate set 1 and stage 2 with set 0, clamped. The bump
    // matrix is the identity (1, 0, 0, 1), so stage 1 shifts stage 2's coordinates by the height
    // differences unscaled; ADDSIGNED then adds the environment texel to the base colour less one
    // half.
    EXPECT_EQ(run(program, 0),
              join({blend(FALSE, D3DBLEND_ONE, D3DBLEND_ZERO),
                    {tex(0, true), tss(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), tss(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                     tss(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), tss(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1),
                     tss(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), tss(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE)},
                    sampling(0, 1),
                    {tex(1, true), tss(1, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP), tss(1, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                     tss(1, D3DTSS_COLORARG2, D3DTA_CURRENT), tss(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
                     tss(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), tss(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT),
                     tss(1, D3DTSS_BUMPENVMAT00, bits(1.0f)), tss(1, D3DTSS_BUMPENVMAT01, bits(0.0f)),
                     tss(1, D3DTSS_BUMPENVMAT10, bits(0.0f)), tss(1, D3DTSS_BUMPENVMAT11, bits(1.0f)),
                     tss(1, D3DTSS_BUMPENVLSCALE, bits(1.0f)), tss(1, D3DTSS_BUMPENVLOFFSET, bits(0.0f))},
                    sampling(1, 1),
                    {tex(2, true), tss(2, D3DTSS_COLOROP, D3DTOP_ADDSIGNED), tss(2, D3DTSS_COLORARG1, D3DTA_TEXTURE),
                     tss(2, D3DTSS_COLORARG2, D3DTA_CURRENT), tss(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE),
                     tss(2, D3DTSS_ALPHAARG1, D3DTA_TEXTURE), tss(2, D3DTSS_ALPHAARG2, D3DTA_CURRENT)},
                    sampling(2, 0, D3DTADDRESS_CLAMP), disabled(3), {"validate"}}));
}

TEST_F(Programs, TheResetPutsThePlainStatesBack)
{
    // The expected list has no "validate": the reset only sets states. Textures are unbound on
    // stages 0 to 2, while the operations are disabled on stages 0 to 3.
    EXPECT_EQ(run(bumpMaterialReset(), 0),
              join({{rs(D3DRENDERSTATE_WRAP0, 0), rs(D3DRENDERSTATE_WRAP1, 0), rs(D3DRENDERSTATE_SPECULARENABLE, FALSE),
                     rs(D3DRENDERSTATE_FOGENABLE, FALSE), rs(D3DRENDERSTATE_ZWRITEENABLE, TRUE),
                     rs(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE), rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE),
                     rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO), tss(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP),
                     tss(1, D3DTSS_ADDRESS, D3DTADDRESS_WRAP), tss(2, D3DTSS_ADDRESS, D3DTADDRESS_WRAP), tex(0, false),
                     tex(1, false), tex(2, false)},
                    disabled(0), disabled(1), disabled(2), disabled(3)}));
}

// Per program and pass: the blocks it runs (one ValidateDevice each) and the blend of the first.
TEST_F(Programs, APassRunsItsOwnBlockAndValidationRunsThemAll)
{
    // With kAllPasses the blend columns describe the first block run, which is why those rows
    // repeat the factors of pass 0. DESTCOLOR with SRCCOLOR gives source x destination twice over,
    // so a source of 0.5 leaves the frame as it was: 0.5 x 0.8 + 0.8 x 0.5 = 0.8.
    const struct {
        int variant, pass;
        unsigned blocks;
        DWORD source, destination;
    } cases[] = {
        {1, 0, 1, D3DBLEND_ONE, D3DBLEND_ZERO},      {1, 2, 1, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},
        {1, kAllPasses, 3, D3DBLEND_ONE, D3DBLEND_ZERO}, {2, 0, 1, D3DBLEND_ONE, D3DBLEND_ZERO},
        {2, 1, 1, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR}, {2, kAllPasses, 2, D3DBLEND_ONE, D3DBLEND_ZERO},
        {3, 0, 1, D3DBLEND_SRCALPHA, D3DBLEND_ZERO},  {3, kAllPasses, 1, D3DBLEND_SRCALPHA, D3DBLEND_ZERO},
        {4, kAllPasses, 1, D3DBLEND_ONE, D3DBLEND_ZERO},
    };
    for (const auto& c : cases) {
        const Calls calls = run(*bumpMaterialOfVariant(c.variant), c.pass);
        EXPECT_EQ(static_cast<unsigned>(std::count(calls.begin(), calls.end(), "validate")), c.blocks)
            << "variant " << c.variant << " pass " << c.pass;
        // Fatal, because the next two checks index the list and a program that made too few calls
        // would be read past its end.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[1], rs(D3DRENDERSTATE_SRCBLEND, c.source)) << "variant " << c.variant << " pass " << c.pass;
        EXPECT_EQ(calls[2], rs(D3DRENDERSTATE_DESTBLEND, c.destination)) << "variant " << c.variant;
    }
    // The one-pass emboss: its alpha is height(set 1) + (1 - height(set 0)) - 1/2.
    const Calls oneFlat = run(*bumpMaterialOfVariant(3), 0);
    // ADDSIGNED is the sum of both arguments less 0.5, and COMPLEMENT turns a texel t into 1 - t.
    // With 0.7 from the stage before and a texel of 0.6 this gives 0.4 + 0.7 - 0.5 = 0.6, and
    // equal heights give 0.5.
    const Calls alpha = {tss(1, D3DTSS_ALPHAOP, D3DTOP_ADDSIGNED), tss(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT),
                         tss(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT)};
    // A search for the whole run of three: the calls must stand side by side in this order, not
    // merely occur somewhere.
    EXPECT_NE(std::search(oneFlat.begin(), oneFlat.end(), alpha.begin(), alpha.end()), oneFlat.end());
}

TEST_F(Programs, OneRefusedBlockLeavesTheProgramInvalid)
{
    BumpMaterial& program = *bumpMaterialOfVariant(2);
    device.validation = D3DERR_TOOMANYOPERATIONS;
    run(program, kAllPasses);
    EXPECT_FALSE(program.valid);
    // The same material is run again, so the flag must be worked out afresh by each apply and not
    // stay down after one refusal.
    device.validation = D3D_OK;
    run(program, kAllPasses);
    EXPECT_TRUE(program.valid);
    // Without a device nothing is set and nothing is valid.
    bumpState().bumpDevice = nullptr;
    EXPECT_TRUE(run(program, kAllPasses).empty());
    // The flag was true after the run before, so this shows that apply lowers it when there is no
    // device, not that it was left alone.
    EXPECT_FALSE(program.valid);
    // The numbers just outside 1 to 4 give null, so a caller with an unchecked variant has to test
    // the pointer before using it.
    EXPECT_EQ(bumpMaterialOfVariant(0), nullptr);
    EXPECT_EQ(bumpMaterialOfVariant(5), nullptr);
}

}  // namespace

#include "quarzel_tests/BumpMaterials.h"

#include <dx6/Direct3D.h>

#include <bit>

namespace {

// Writes one program's states on the device in the order they are given.
class Program {
public:
    Program(IDirect3DDevice3& device, BumpMaterial& material) : m_device(device), m_material(material)
    {
        m_material.valid = true;
    }

    // Whether the block of this pass runs.
    static bool runs(int pass) { return bumpState().bumpPass == pass || bumpState().bumpPass == kAllPasses; }

    // A block's blend states, then cylindrical wrapping of coordinate sets 0 and 1.
    void blend(DWORD enable, DWORD source, DWORD destination)
    {
        state(D3DRENDERSTATE_ALPHABLENDENABLE, enable);
        state(D3DRENDERSTATE_SRCBLEND, source);
        state(D3DRENDERSTATE_DESTBLEND, destination);
        state(D3DRENDERSTATE_WRAP0, D3DWRAP_U | D3DWRAP_V);
        state(D3DRENDERSTATE_WRAP1, D3DWRAP_U | D3DWRAP_V);
    }
    void colour(DWORD stage, DWORD op, DWORD argument1, DWORD argument2)
    {
        stageState(stage, D3DTSS_COLOROP, op);
        stageState(stage, D3DTSS_COLORARG1, argument1);
        stageState(stage, D3DTSS_COLORARG2, argument2);
    }
    void alpha(DWORD stage, DWORD op) { stageState(stage, D3DTSS_ALPHAOP, op); }
    void alpha(DWORD stage, DWORD op, DWORD argument1, DWORD argument2)
    {
        alpha(stage, op);
        stageState(stage, D3DTSS_ALPHAARG1, argument1);
        stageState(stage, D3DTSS_ALPHAARG2, argument2);
    }
    // Bilinear with point mip filtering, the address mode and the coordinate set.
    void sampling(DWORD stage, DWORD coordinates, DWORD address = D3DTADDRESS_WRAP)
    {
        stageState(stage, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        stageState(stage, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        stageState(stage, D3DTSS_MIPFILTER, D3DTFP_POINT);
        stageState(stage, D3DTSS_ADDRESS, address);
        stageState(stage, D3DTSS_TEXCOORDINDEX, coordinates);
    }
    void bumpMatrix(DWORD stage, float m00, float m01, float m10, float m11, float scale, float offset)
    {
        stageState(stage, D3DTSS_BUMPENVMAT00, std::bit_cast<DWORD>(m00));
        stageState(stage, D3DTSS_BUMPENVMAT01, std::bit_cast<DWORD>(m01));
        stageState(stage, D3DTSS_BUMPENVMAT10, std::bit_cast<DWORD>(m10));
        stageState(stage, D3DTSS_BUMPENVMAT11, std::bit_cast<DWORD>(m11));
        stageState(stage, D3DTSS_BUMPENVLSCALE, std::bit_cast<DWORD>(scale));
        stageState(stage, D3DTSS_BUMPENVLOFFSET, std::bit_cast<DWORD>(offset));
    }
    void texture(DWORD stage, IDirect3DTexture2* texture) { m_device.SetTexture(stage, texture); }
    void disable(DWORD stage)
    {
        stageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        stageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    void validate()
    {
        DWORD passes = 0;
        if (FAILED(m_device.ValidateDevice(&passes)))
            m_material.valid = false;
    }
    void state(D3DRENDERSTATETYPE state, DWORD value) { m_device.SetRenderState(state, value); }
    void stageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
    {
        m_device.SetTextureStageState(stage, state, value);
    }

private:
    IDirect3DDevice3& m_device;
    BumpMaterial& m_material;
};

// Runs `body` with a program over the state's device; without a device nothing is valid.
template <class Body>
void run(BumpMaterial& material, Body body)
{
    IDirect3DDevice3* device = bumpState().bumpDevice;
    if (!device) {
        material.valid = false;
        return;
    }
    Program program(*device, material);
    body(program, material);
}

// One stage showing a height map with coordinate set 0; the blend writes or adds it.
void heightPass(Program& p, DWORD blending, DWORD destination, IDirect3DTexture2* heights)
{
    p.blend(blending, D3DBLEND_ONE, destination);
    p.colour(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    p.alpha(0, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    p.sampling(0, 0);
    p.texture(0, heights);
}

// The last emboss pass: twice the product of the frame and the lit base texture.
void basePass(Program& p, IDirect3DTexture2* base)
{
    p.blend(TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR);
    p.colour(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    p.alpha(0, D3DTOP_DISABLE);
    p.sampling(0, 0);
    p.texture(0, base);
    p.disable(1);
    p.validate();
}

// Emboss in three passes: the height map, the second height map added at the shifted
// coordinates, then twice the product with the lit base texture.
class BumpMaterial1 final : public BumpMaterial {
public:
    void apply(P_Material*) override
    {
        run(*this, [](Program& p, BumpMaterial& m) {
            if (Program::runs(0)) {
                heightPass(p, FALSE, D3DBLEND_ZERO, m.first);
                p.disable(1);
                p.validate();
            }
            if (Program::runs(1)) {
                heightPass(p, TRUE, D3DBLEND_ONE, m.second);
                p.disable(1);
                p.validate();
            }
            if (Program::runs(2))
                basePass(p, m.third);
        });
    }
};

// Emboss in two passes: both height maps in one pass over two stages, then the base texture.
class BumpMaterial2 final : public BumpMaterial {
public:
    void apply(P_Material*) override
    {
        run(*this, [](Program& p, BumpMaterial& m) {
            if (Program::runs(0)) {
                p.blend(FALSE, D3DBLEND_ONE, D3DBLEND_ZERO);
                p.colour(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
                p.alpha(0, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
                p.sampling(0, 1);
                p.texture(0, m.first);
                p.colour(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT);
                p.alpha(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
                p.sampling(1, 0);
                p.texture(1, m.second);
                p.disable(2);
                p.validate();
            }
            if (Program::runs(1))
                basePass(p, m.third);
        });
    }
};

// Emboss in one pass: the height difference goes through alpha, which the blend multiplies
// with twice the lit base colour: alpha = height(set 1) + (1 - height(set 0)) - 1/2.
class BumpMaterial3 final : public BumpMaterial {
public:
    void apply(P_Material*) override
    {
        run(*this, [](Program& p, BumpMaterial& m) {
            p.blend(TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ZERO);
            p.colour(0, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            p.alpha(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            p.sampling(0, 1);
            p.texture(0, m.first);
            p.colour(1, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT);
            p.alpha(1, D3DTOP_ADDSIGNED, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_CURRENT);
            p.sampling(1, 0);
            p.texture(1, m.first);
            p.disable(2);
            p.validate();
        });
    }
};

// Environment-mapped bump: the base texture, then the dU/dV surface moving the coordinates of
// the environment map, which is added signed. Here a stage's texture is set before its states.
class BumpMaterial4 final : public BumpMaterial {
public:
    void apply(P_Material*) override
    {
        run(*this, [](Program& p, BumpMaterial& m) {
            p.blend(FALSE, D3DBLEND_ONE, D3DBLEND_ZERO);
            p.texture(0, m.third);
            p.colour(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            p.alpha(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
            p.sampling(0, 1);
            p.texture(1, m.first);
            p.colour(1, D3DTOP_BUMPENVMAP, D3DTA_TEXTURE, D3DTA_CURRENT);
            p.alpha(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
            p.bumpMatrix(1, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
            p.sampling(1, 1);
            p.texture(2, m.second);
            p.colour(2, D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT);
            p.alpha(2, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
            p.sampling(2, 0, D3DTADDRESS_CLAMP);
            p.disable(3);
            p.validate();
        });
    }
};

class BumpMaterialReset final : public BumpMaterial {
public:
    void apply(P_Material*) override
    {
        run(*this, [](Program& p, BumpMaterial&) {
            p.state(D3DRENDERSTATE_WRAP0, 0);
            p.state(D3DRENDERSTATE_WRAP1, 0);
            p.state(D3DRENDERSTATE_SPECULARENABLE, FALSE);
            p.state(D3DRENDERSTATE_FOGENABLE, FALSE);
            p.state(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
            p.state(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
            p.state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            p.state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
            for (DWORD stage = 0; stage < 3; ++stage)
                p.stageState(stage, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
            for (DWORD stage = 0; stage < 3; ++stage)
                p.texture(stage, nullptr);
            for (DWORD stage = 0; stage < 4; ++stage)
                p.disable(stage);
        });
    }
};

BumpMaterial1 g_emboss3;
BumpMaterial2 g_emboss2;
BumpMaterial3 g_emboss1;
BumpMaterial4 g_environment;
BumpMaterialReset g_reset;

}  // namespace

BumpState& bumpState()
{
    static BumpState state;
    return state;
}

BumpMaterial* bumpMaterialOfVariant(int variant)
{
    switch (variant) {
    case 1:
        return &g_emboss3;
    case 2:
        return &g_emboss2;
    case 3:
        return &g_emboss1;
    case 4:
        return &g_environment;
    default:
        return nullptr;
    }
}

BumpMaterial& bumpMaterialReset()
{
    return g_reset;
}

#pragma once
// The device description a GL device answers under the active capability profile, and the
// rules of ValidateDevice over the same description.

#include "GLContext.h"

#include "dx6/Direct3D.h"
#include "dx6/Profile.h"

namespace dx6 {

// Texture operations the generated fragment programs implement.
constexpr DWORD kImplementedTextureOps =
    D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
    D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
    D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
    D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDCURRENTALPHA |
    D3DTEXOPCAPS_BUMPENVMAP;

D3DDEVICEDESC makeDeviceDesc(const DeviceProbe& probe, bool software, Profile profile);
// The widest and tallest texture the device takes.
DWORD maxTextureSide(const DeviceProbe& probe);

// What a stage samples.
enum class StageTexture { None, Colour, DuDv };

// stages[s][state] are the texture-stage states, textures[s] what stage s samples.
HRESULT validateStages(const D3DDEVICEDESC& desc, const DWORD (*stages)[D3DTSS_COUNT], const StageTexture* textures);

}  // namespace dx6

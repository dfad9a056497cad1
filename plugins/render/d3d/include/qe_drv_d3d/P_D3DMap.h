#pragma once
// Texture maps and texture capabilities of the Direct3D driver.

#include <qe_core/P_DriverMap.h>
#include <qe_core/P_TextureCaps.h>

#include <dx6/Direct3D.h>

// The device's copies of one engine map: a managed texture surface chain per texture unit that
// has a memory of its own (unit 0 only, unless the device has separate texture memories). The
// base's texel format is the map's.
class P_D3DMap final : public P_DriverMap {
public:
    static constexpr unsigned kMaxLevels = P_TextureCaps::kMaxMipLevels;
    static constexpr unsigned kMaxUnits = 8;

    P_D3DMap() : P_DriverMap(&kKind) {}
    // Releases nothing: surfaces go through the driver's deallocation.
    ~P_D3DMap() override;

    // The kind (P_DriverMap::kind) that this class's copies alone are made with.
    static const char kKind;

    IDirect3DTexture2* getDeviceTexture(unsigned unit) const override
    {
        return unit < kMaxUnits ? m_textures[unit] : nullptr;
    }

    // The textures first: a draw reads them in the cache line of the type it checks.
    IDirect3DTexture2* m_textures[kMaxUnits] = {};
    IDirectDrawSurface4* m_surfaces[kMaxLevels][kMaxUnits] = {};
};

class P_D3DTextureCaps : public P_TextureCaps {
public:
    ~P_D3DTextureCaps() override;
};

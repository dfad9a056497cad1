#pragma once
// A rendering driver's copy of an engine map (DRV_createDriverMap): the base holds the texel
// format the driver chose for it; each driver adds its device's storage.

class P_TextureFormat;
struct IDirect3DTexture2;

class P_DriverMap {
public:
    P_DriverMap() = default;
    virtual ~P_DriverMap();

    // The Direct3D texture of a texture unit's copy, for code that draws on the device itself;
    // none on drivers without one, and before the copy is allocated.
    virtual IDirect3DTexture2* getDeviceTexture(unsigned /*unit*/) const { return nullptr; }

    // What the copy was made with; none for one made without.
    const void* kind() const { return m_kind; }

    const P_TextureFormat* m_format = nullptr;  // none until the map is allocated

protected:
    // `kind` as for P_DeviceMaterialInfo: what tells a driver's own copies from any other.
    explicit P_DriverMap(const void* kind) : m_kind(kind) {}
    // Only with the class: a copy of the base alone would carry a driver's kind without it.
    P_DriverMap(const P_DriverMap&) = default;
    P_DriverMap& operator=(const P_DriverMap&) = default;

private:
    const void* m_kind = nullptr;
};

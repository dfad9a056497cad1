#pragma once
// A rendering driver's copy of an engine map (DRV_createDriverMap): the base holds the texel
// format the driver chose for it; each driver adds its device's storage.

class P_TextureFormat;

class P_DriverMap {
public:
    P_DriverMap() = default;
    P_DriverMap(const P_DriverMap&) = default;
    P_DriverMap& operator=(const P_DriverMap&) = default;
    virtual ~P_DriverMap();

    const P_TextureFormat* m_format = nullptr;  // none until the map is allocated
};

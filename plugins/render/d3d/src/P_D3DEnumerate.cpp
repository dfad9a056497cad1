// Registration: one driver per usable Direct3D device of the display layer.
#include <qe_drv_d3d/P_D3D.h>

#include <dx6/DirectDraw.h>

#include <yr_core/R_Allocation.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Texts of one device, "N/A" unless its identifier gives them.
struct DeviceTexts {
    // The array sizes also set the limits for readIdentifier: a text that does not fit leaves its
    // "N/A" in place instead of being cut short.
    char adapter[128] = "N/A";
    char driver[64] = "N/A";
    char version[32] = "N/A";
};

// Fills in what the device tells about itself and leaves all three texts alone if the call fails.
void readIdentifier(IDirectDraw4* directDraw, DeviceTexts& texts)
{
    DDDEVICEIDENTIFIER identifier;
    std::memset(&identifier, 0, sizeof(identifier));
    if (FAILED(directDraw->GetDeviceIdentifier(&identifier, 0)))
        return;
    if (std::strlen(identifier.szDescription) < sizeof(texts.adapter) - 1)
        std::snprintf(texts.adapter, sizeof(texts.adapter), "%s", identifier.szDescription);
    if (std::strlen(identifier.szDriver) < sizeof(texts.driver) - 1)
        std::snprintf(texts.driver, sizeof(texts.driver), "%s", identifier.szDriver);
    // The version is four 16 bit numbers packed into 64 bits. A high half of 0x0004000A and a low
    // half of 0x000004D2 give 4, 10, 0 and 1234, printed as "4.10.00.1234".
    const auto high = static_cast<uint32_t>(identifier.liDriverVersion >> 32);
    const auto low = static_cast<uint32_t>(identifier.liDriverVersion);
    std::snprintf(texts.version, sizeof(texts.version), "%u.%02u.%02u.%04u", high >> 16, high & 0xFFFF, low >> 16,
                  low & 0xFFFF);
}

// Lets unique_ptr give back a COM reference through Release instead of delete, so each early
// return in the callback below drops the interfaces it holds.
struct Releaser {
    void operator()(IUnknownShape* object) const { object->Release(); }
};
template <class T>
using Held = std::unique_ptr<T, Releaser>;

// Called once per DirectDraw device, with a null GUID for the primary one. The primary yields a
// software driver and, with 3D hardware, an onboard one too; any other device yields an external
// driver only if it has 3D hardware. It returns TRUE even when a device fails, because FALSE would
// end the enumeration and hide the devices after it.
BOOL enumerateDirectDrawDevice(GUID* device, char*, char*, void*)
{
    DeviceTexts texts;
    IDirectDraw* made = nullptr;
    if (FAILED(DirectDrawCreate(device, &made, nullptr)))
        return TRUE;
    Held<IDirectDraw> directDraw(made);
    IDirectDraw4* made4 = nullptr;
    if (FAILED(directDraw->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&made4))))
        return TRUE;
    Held<IDirectDraw4> directDraw4(made4);
    readIdentifier(directDraw4.get(), texts);
    // The engine owns the drivers from their registration on.
    if (!device)
        newOrThrow<P_D3D>("Direct3D Software", "Software", "N/A", P_Driver::Direct3DSoftware);
    DDCAPS caps;
    std::memset(&caps, 0, sizeof(caps));
    caps.dwSize = sizeof(caps);
    if (SUCCEEDED(directDraw4->GetCaps(&caps, nullptr)) && (caps.dwCaps & DDCAPS_3D)) {
        if (!device)
            newOrThrow<P_D3D>(texts.adapter, texts.driver, texts.version, P_Driver::Direct3DOnboard);
        else
            newOrThrow<P_D3D>(texts.adapter, texts.driver, texts.version, P_Driver::Direct3DExternal, device);
    }
    return TRUE;
}

}  // namespace

void P_D3D::createDrivers()
{
    DirectDrawEnumerateA(enumerateDirectDrawDevice, nullptr);
}


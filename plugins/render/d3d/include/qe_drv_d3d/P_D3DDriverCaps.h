#pragma once
// The capability record of the Direct3D driver: the engine's record plus what material
// validation and the system information read of a Direct3D device. A driver whose getID() is 2,
// 3 or 4 carries this record behind P_Driver::getCaps().

#include <qe_core/P_DriverCaps.h>

class P_D3DDriverCaps : public P_DriverCaps {
public:
    ~P_D3DDriverCaps() override;

    // The 16-, 24- or 32-bit rendering flag; 0 for any other depth.
    int canRenderToThisBPP(unsigned bitsPerPixel) const override;

    int depthBuffering = 0;  // 1 with a z-buffer or z-bufferless removal, 0 painter's algorithm
    int sort = 0;
    int sortIncreasingZ = 0;
    int sortDecreasingZ = 0;
    int antialiasSortDependent = 0;
    int cullClockwise = 0;  // the device culls clockwise only
    int render16 = 0;
    int render24 = 0;
    int render32 = 0;
    unsigned additiveSourceBlend = 0;  // D3DBLEND values
    unsigned additiveDestinationBlend = 0;
    unsigned multiplicativeSourceBlend = 0;
    unsigned multiplicativeDestinationBlend = 0;
    unsigned alphaSourceBlend = 0;
    unsigned alphaDestinationBlend = 0;
    unsigned zCompareFunction = 0;  // D3DCMP value, 0 none
    unsigned cullMode = 0;          // D3DCULL value
    int mipLODBias = 0;
    unsigned maxAnisotropy = 0;  // 0 without anisotropic filtering
    int subpixel = 0;
    int edgeAntialiasing = 0;
};

#pragma once
// The render-state programs of the bump-mapping test: switch objects that the plate's material
// runs around its polygons. The program of the test's variant sets the Direct3D device up for
// the pass being drawn before them; the reset program puts the device back after them.
//
// The programs and the state they read are program-wide, one of each for the whole program.

#include "qe_core/P_ActionObject.h"

struct IDirect3DDevice3;
struct IDirect3DTexture2;
struct IDirectDraw4;

class BumpMaterial : public P_MaterialSwitchObject {
public:
    // The textures the program puts on the stages (see each program); none until a plate sets them.
    IDirect3DTexture2* first = nullptr;
    IDirect3DTexture2* second = nullptr;
    IDirect3DTexture2* third = nullptr;
    // Whether the device accepted every pass the last run set up (ValidateDevice).
    bool valid = false;

    void clearTextures() { first = second = third = nullptr; }
};

// What the programs and the plate share with the test.
struct BumpState {
    IDirect3DDevice3* bumpDevice = nullptr;   // the device the programs drive
    IDirectDraw4* bumpDirectDraw = nullptr;   // the run's DirectDraw object (the bump surface)
    int variant = 1;                          // 1 to 4
    BumpMaterial* currentBumpMaterial = nullptr;
    int bumpPass = 0;                         // the pass being drawn; kAllPasses: set up and validate every pass
};
inline constexpr int kAllPasses = -1;

BumpState& bumpState();

// The program of a variant: 1 emboss in three passes, 2 in two, 3 in one, 4 environment-mapped
// bump; none for any other value.
BumpMaterial* bumpMaterialOfVariant(int variant);
// Puts the states the programs change back to the device's plain ones.
BumpMaterial& bumpMaterialReset();

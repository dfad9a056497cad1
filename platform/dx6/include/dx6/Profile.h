#pragma once
// Capability profiles: reduce what a device reports and what ValidateDevice accepts, chosen
// with the environment variable DX6_PROFILE, so that callers' fallback paths can be reached
// on any machine.

namespace dx6 {

enum class Profile {
    Full,            // "full": everything the GL device offers
    OneTexture,      // "one-texture": one texture unit, one blend stage, one coordinate set
    NoAnisotropy,    // "no-anisotropy": no anisotropic filtering
    NoBilinearMip,   // "no-bilinear-mip": no point mip filter, so no bilinear filtering with it
    NoBumpEnv,       // "no-bump-env": no environment-mapped bump mapping (dU/dV textures are still made)
};

// The profile named by DX6_PROFILE (read on every call); unknown or unset names give Full.
Profile activeProfile();
const char* profileName(Profile profile);

}  // namespace dx6

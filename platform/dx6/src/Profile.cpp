/*
 * Picks a capability profile by comparing the DX6_PROFILE environment variable with the name of
 * each listed profile; an unset or unknown value gives the full one.
 */
#include "dx6/Profile.h"

#include <cstdlib>
#include <cstring>

namespace dx6 {

namespace {
// A profile absent from this list cannot be chosen through the environment, even when profileName
// has a name for it.
constexpr Profile kProfiles[] = {Profile::Full, Profile::OneTexture, Profile::NoAnisotropy, Profile::NoBilinearMip,
                                 Profile::NoBumpEnv};
}

const char* profileName(Profile profile)
{
    switch (profile) {
    case Profile::OneTexture:
        return "one-texture";
    case Profile::NoAnisotropy:
        return "no-anisotropy";
    case Profile::NoBilinearMip:
        return "no-bilinear-mip";
    case Profile::NoBumpEnv:
        return "no-bump-env";
    case Profile::Full:
        break;
    }
    return "full";
}

Profile activeProfile()
{
    const char* name = std::getenv("DX6_PROFILE");
    if (name)
        for (Profile profile : kProfiles)
            if (std::strcmp(name, profileName(profile)) == 0)
                return profile;
    return Profile::Full;
}

}  // namespace dx6

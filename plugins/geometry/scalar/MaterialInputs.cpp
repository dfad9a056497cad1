/*
 * Reads out of a material the colours that vertex colour evaluation takes, and its specular colour
 * and power for the highlight.
 */
#include "MaterialInputs.h"

#include "qe_core/P_Material.h"

#include <concepts>

namespace scalar_geometry {

MaterialColours materialColoursOf(const P_Material& material)
{
    MaterialColours colours;
    // With three solid layers, slots 0 to 2 come from the material and 3 to 7 become zero, so no
    // slot is left unset.
    for (int k = 0; k < 8; ++k)
        colours.constants[k] = k < material.getSolidLayerCount() ? material.getSolid(k) : G_Color(0, 0, 0, 0);
    colours.fog = material.getFogColor();
    return colours;
}

namespace {
template <class Material>
concept HasSpecular = requires(const Material& m) {
    { m.getSpecularColor() } -> std::convertible_to<G_FColor>;
    { m.getSpecularPower() } -> std::convertible_to<float>;
};

// A material whose definition has no specular part gives no highlight.
template <class Material>
Specular specularOfMaterial(const Material& material)
{
    // The choice is made at compile time, so a material class without these getters still builds.
    if constexpr (HasSpecular<Material>)
        return {material.getSpecularColor(), material.getSpecularPower()};
    else
        return {G_FColor(0.0f, 0.0f, 0.0f, 0.0f), 1.0f};
}
}

Specular specularOf(const P_Material& material)
{
    return specularOfMaterial(material);
}

}

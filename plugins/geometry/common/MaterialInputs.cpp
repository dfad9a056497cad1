/*
 * Reads a material's colours, specular colour and exponent into plain values through its getters,
 * so later formulas need not consult the material again.
 */
#include "MaterialInputs.h"

#include "qe_core/P_Material.h"

namespace geometry_common {

MaterialColours materialColoursOf(const P_Material& material)
{
    MaterialColours colours;
    // With three solid layers, slots 0 to 2 are read and 3 to 7 become zero, alpha included.
    for (int k = 0; k < 8; ++k)
        colours.constants[k] = k < material.getSolidLayerCount() ? material.getSolid(k) : G_Color(0, 0, 0, 0);
    colours.fog = material.getFogColor();
    return colours;
}

Specular specularOf(const P_Material& material)
{
    return {material.getSpecularColor(), material.getSpecularPower()};
}

}

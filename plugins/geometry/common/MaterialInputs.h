#pragma once
// What the pipelines read of a material besides its render passes: the colours its variables
// name (eight constant colours, the fog colour) and its specular colour and exponent.

#include "ColorEvaluation.h"
#include "LightFormulas.h"

class P_Material;

namespace geometry_common {

// The constant colours are the material's solid colours; those it lacks read as black.
MaterialColours materialColoursOf(const P_Material& material);

struct Specular {
    G_FColor colour;  // 0..255
    float power;
};

Specular specularOf(const P_Material& material);

// The material light preparation of every record type: exponent and specular light colour.
template <class Record, class Data>
void prepareMaterialRecord(Data* data, const P_Material& material, unsigned flags)
{
    Record r = loadRecord<Record>(*data);
    const Specular specular = specularOf(material);
    prepareMaterialLight(r.h, specular.colour, specular.power, flags);
    storeRecord(*data, r);
}

}

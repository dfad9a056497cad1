#pragma once
// The tunnel of the texture filtering test: a unit box open at its z = -0.5 end, five
// quadrilaterals of a two-layer material. The four long faces repeat the detail layer 21 times
// along the box, so that scaled long they show texels from strongly magnified to strongly
// minified.

#include "qe_core/P_Mesh.h"

class P_Material;

class FilterBox : public P_Mesh {
public:
    static constexpr float DETAIL_REPEATS = 21.0f;

    explicit FilterBox(P_Material* material);
    ~FilterBox() override;

    const char* getObjectType() const override;

    // Every polygon and vertex gets the material; both layers' coordinates are written anew.
    void setMaterial(P_Material* material);
};

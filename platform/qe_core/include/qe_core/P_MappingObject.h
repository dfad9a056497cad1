#pragma once
// Texture coordinates computed per vertex from the vertex normal, for one material layer: the
// engine runs a layer's mapping object over the object's vertices with m_coordinateSet set to
// the layer's coordinate set. Both kinds are single program-wide objects
// (P_Material::getEnvironmentMapping, P_Material::getPhongMapping).

#include "qe_core/P_ActionObject.h"

class P_MappingObject : public P_ActionObject {
public:
    ~P_MappingObject() override;

    int m_coordinateSet = 0;
};

// Reflection of the surroundings: u = 0.5 + 0.5 nx, v = 0.5 - 0.5 ny of the view-space normal.
class P_EnvironmentMapping : public P_MappingObject {
public:
    ~P_EnvironmentMapping() override;
    void execute(int first, int end, P_BasePipeline& pipeline) override;
};

// A highlight that follows the object's first light: the same formula in the frame that looks
// from the object towards that light (the view frame when its scene has no light on).
class P_PhongMapping : public P_MappingObject {
public:
    ~P_PhongMapping() override;
    void execute(int first, int end, P_BasePipeline& pipeline) override;
};

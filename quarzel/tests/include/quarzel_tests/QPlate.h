#pragma once
// The image-quality test's objects: a unit square facing the camera, the call that gives it a
// material (and the whole texture once when the material is textured), and the lighting object
// that paints every vertex white.

#include "qe_core/P_ActionObject.h"
#include "qe_core/P_Mesh.h"

class P_Material;

// One four-sided polygon over (-0.5, 0.5), (0.5, 0.5), (-0.5, -0.5), (0.5, -0.5) in the z = 0
// plane, corners in that order; no material of its own.
class QPlate : public P_Mesh {
public:
    QPlate();
    const char* getObjectType() const override;
    // Texture coordinates of set 0 at the four corners, in the corners' order.
    void setCornerCoordinates(const float (&uv)[4][2]);
};

// Throws R_MemoryException_Allocation when memory runs out.
QPlate* newQPlate();

// The material on every polygon and vertex of the object; a textured material also gets the
// texture once across the first four vertices (set 0).
void applyPlateMaterial(P_VirtualObject& object, P_Material* material);

class DarkBlueLighter : public P_LightingObject {
public:
    void execute(int first, int end, P_BasePipeline& pipeline) override;
};

// The program's one instance.
DarkBlueLighter& darkBlueLighter();

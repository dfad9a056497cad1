#pragma once
// What every multi-pass pipeline does as the reference does, whatever its store: object start,
// the material light preparations, the corner-normal and dual-sided culls, the clipper's
// operations, the sphere test, the two appending forms that go through the pipeline's setters,
// and the particle corners. A pipeline derives from it and adds its store, its kernels and
// the camera it works with.

#include "qe_core/P_MultiPassPipeline.h"

class P_ReferenceMultiPassPipeline : public P_MultiPassPipeline {
public:
    void startObject(int polygons, int vertices) override;
    // Keeps the material's five values; a store of 16 rows a vertex.
    void startMaterial(bool lit, const G_FColor& colour, int stages, unsigned fillFlags, unsigned clipFlags) override;
    void prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData* data, P_Material* material,
                                         unsigned flags) override;
    void prepareMaterialPointLight(P_CPUDriver::PointLightData* data, P_Material* material, unsigned flags) override;
    void prepareMaterialSpotLight(P_CPUDriver::SpotLightData* data, P_Material* material, unsigned flags) override;
    void prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData* data, P_Material* material,
                                      unsigned flags) override;
    int appendVertices(int* out, P_VertexBuffer::Vertex* v, const G_FColor* colours, int n) override;
    int appendVertices(int* out, P_VertexBuffer::Vertex* v, P_VertexBuffer::UV* uv, int n) override;
    using P_MultiPassPipeline::appendVertices;
    void calculateParticleVertices(P_VertexBuffer::Vertex* out, const M_Vector3Template<float>& centre,
                                   const M_Vector2Template<float>& size, float angle) override;
    P_PolygonBuffer::Polygon* backfaceCullWithNormalCalculation(int& visible, int& walked,
                                                                P_PolygonBuffer::Polygon* first,
                                                                P_Material* material) override;
    P_PolygonBuffer::Polygon* backfaceCullDualSided(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                                    P_Material* material) override;
    unsigned calculateOutcodeClipper(int vertex, int planeCount) override;
    bool calculateSphereIntersectionObjectSpace(unsigned& outcode, const M_Vector3Template<float>& centre,
                                                float radius) override;
    int clip(int a, int b, int plane) override;
    // Fields the clip flags do not ask for are taken from a, so that no vertex of the batch
    // holds an undefined texture coordinate pointer or colour.
    void clip(int target, int a, int b, int plane) override;

protected:
    explicit P_ReferenceMultiPassPipeline(P_CPUDriver* driver) : P_MultiPassPipeline(driver) {}

    // The camera in object space the pipeline works with (its copy, or the driver's).
    virtual const M_Matrix4x3Template<float>& camera() const = 0;
    // The engine vertices of the object being drawn; R_Exception when none was given.
    P_VertexBuffer& vertexBuffer();
    // Takes the next index, growing the store when it fills.
    int takeIndex();
    // The first step of the conversion: each pass's colour words of the batch (diffuse with
    // alpha, specular with fog, where the pass uses them) through evaluateColor, into device
    // vertices of `stride` bytes. Answers the material's pass count.
    int evaluatePassColours(float** out, P_Material* material, int stride);
};

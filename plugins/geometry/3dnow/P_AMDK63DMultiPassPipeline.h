#pragma once
// The 3DNow! multi-pass pipeline: the reference's contract over the four-lane block store (32-byte
// aligned), computed in 3DNow! single precision on the emulated unit in the sums' written
// orders. The transform, the outcodes (two planes per step, only the planes the incoming mask
// names), the sphere test, the stored-plane cull, the clipper, the directional and point lights,
// the lone colour terms and the conversion are its own; lists of several colour terms, the spot
// lights, the corner-normal and dual-sided culls are the reference's.
//
// Precision: camera normals and lights take the unit's reciprocal square root estimate (about
// 15 bits) and reciprocal estimate (about 14 bits) unrefined; the clipper refines its reciprocal
// to single precision; the projection takes the unrefined reciprocal.

#include "P_BlockMultiPassPipeline.h"

class P_AMDK63DCPUDriver;

class P_AMDK63DMultiPassPipeline : public P_BlockMultiPassPipeline {
public:
    explicit P_AMDK63DMultiPassPipeline(P_AMDK63DCPUDriver* driver);
    ~P_AMDK63DMultiPassPipeline() override;

    // ---- Appending: the store is reserved once per call ----
    // Fill flags 3 exactly: position, outcode and coordinate pointer. Otherwise also the normal
    // (towards the camera with 0x20, else the engine vertex's) and, with 0x8 or 0x10, both colour
    // groups (the material colour, specular and fog 0).
    int appendVertices(int* out, P_Vertex* indices, int n, unsigned stamp) override;
    int appendVertices(int* out, P_VertexBuffer::Vertex* v, P_VertexBuffer::UV* uv, int n) override;
    // Position and outcode; with fill flag 0x8 or 0x10 the given colour and specular and fog 0.
    int appendVertices(int* out, P_VertexBuffer::Vertex* v, const G_FColor* colours, int n) override;
    // Sine and cosine by the unit's polynomial; the camera's axes read at the call.
    void calculateParticleVertices(P_VertexBuffer::Vertex* out, const M_Vector3Template<float>& centre,
                                   const M_Vector2Template<float>& size, float angle) override;

    // ---- Geometry ----
    // Camera strictly in front of the stored plane (a camera in the plane at +0 sees nothing); a
    // polygon in the plane of the one tested before it takes that answer.
    P_PolygonBuffer::Polygon* backfaceCull(int& visible, int& walked, P_PolygonBuffer::Polygon* first,
                                           P_Material* material) override;
    // orCode brings in the planes to test (the object's bounding-test outcode; all ones for
    // every plane); bit j when the distance is zero of either sign, positive or not a number.
    int calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals, M_ScalarArray& d,
                         P_VertexBuffer::Vertex* v, int n) override;
    int calculateOutcode(unsigned& andCode, unsigned& orCode, M_Vector3Array& normals, M_ScalarArray& d,
                         P_Vertex* indices, int n, unsigned stamp) override;
    unsigned calculateOutcodeClipper(int vertex, int planeCount) override;
    // Every plane is tested: a false result comes with the bits of all planes.
    bool calculateSphereIntersectionObjectSpace(unsigned& outcode, const M_Vector3Template<float>& centre,
                                                float radius) override;
    // Whole blocks, spare lanes included.
    void rotation() override;
    // t unclamped; fields the clip flags leave out come from a.
    void clip(int target, int a, int b, int plane) override;
    using P_ReferenceMultiPassPipeline::clip;

    // ---- Lighting ----
    void lightDirectional(const P_CPUDriver::DirectionalLightData* data, unsigned flags) override;
    void lightPoint(const P_CPUDriver::PointLightData* data, unsigned flags) override;

    // ---- Colours and conversion ----
    // Also steps every stream over the spare vertices of the last block; depth held at 0 and up.
    void convertToVertexBuffer(float** out, P_Material* material, unsigned texCoordFloats) override;
    // Several terms in all: the reference interpreter. A lone term: set vertex diffuse or
    // specular copies whole blocks (truncated, saturated, alpha 0, spare lanes too); 255 minus
    // fog as alpha likewise writes the alpha byte of whole blocks; other lone terms write their
    // own bytes of the batch's words and leave the other list's bytes.
    void evaluateColor(unsigned char* out, int stride, P_Material* material, P_MaterialInfo::Variable* colourVariable,
                       P_MaterialInfo::Variable* alphaVariable) override;

private:
    template <class Fill>
    int appendEach(int* out, P_VertexBuffer::Vertex* v, int n, Fill fill);
    void fill(LaneFill& target, const P_VertexBuffer::Vertex& from, P_VertexBuffer::UV* uv) const;
    void lightPointPass(const P_CPUDriver::PointLightData* data, int pass);
};

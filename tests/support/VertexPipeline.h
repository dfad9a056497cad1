/*
 * Backs the pipeline interface with arrays that a test fills and reads directly. The code under
 * test takes its vertex range from getFirstIndex and getCurrentIndex, reads positions and normals
 * by index, and writes results through the setters or the texture coordinate pointer. Indices are
 * not checked, so the arrays must keep the common vertex count the constructor gave them.
 */
#pragma once
// A pipeline over plain vertex arrays for testing per-vertex objects (lighting, fog, mapping):
// positions and normals in, colours, fog and texture coordinates out. Nothing of the geometry
// work is there; the light and object calls do nothing.

#include "qe_core/P_BasePipeline.h"

#include <vector>

class VertexPipeline : public P_BasePipeline {
public:
    using Vec3 = M_Vector3Template<float>;

    VertexPipeline(std::vector<Vec3> positions, std::vector<Vec3> normals = {});

    // Members are initialised in the order declared, and the constructor sizes the others from
    // positions, so positions must stay first.
    std::vector<Vec3> positions, normals, diffuse;
    // Starts at -1 for each vertex, which shows where no fog was set.
    std::vector<float> fogs;
    std::vector<P_VertexBuffer::UV> uvs;  // MAX_UV_SETS per vertex

    void getVertexPosition(Vec3& out, int i) override { out = positions[static_cast<size_t>(i)]; }
    void getVertexNormal(Vec3& out, int i) override { out = normals[static_cast<size_t>(i)]; }
    // Points at set 0 of vertex i, with its other sets right behind. Writes land in uvs directly.
    P_VertexBuffer::UV* getVertexUVPointer(int i) override { return &uvs[static_cast<size_t>(i) * P_VertexBuffer::MAX_UV_SETS]; }
    void setVertexFog(int i, float fog) override { fogs[static_cast<size_t>(i)] = fog; }
    void setVertexDiffuse(int i, const Vec3& v) override { diffuse[static_cast<size_t>(i)] = v; }
    int getFirstIndex() override { return 0; }
    // One past the last vertex: three positions give the range 0 to 3, end excluded.
    int getCurrentIndex() override { return static_cast<int>(positions.size()); }

    void startObject(int, int) override {}
    void startMaterial(bool, const G_FColor&, int, unsigned, unsigned) override {}
    float* getVertexPointer(int) override { return nullptr; }
    unsigned getVertexOutcode(int) override { return 0; }
    // This getter and the three after it leave the output argument as the caller had it.
    void getVertexDiffuseAndAlpha(G_FColor&, int) override {}
    void getVertexSpecularAndFog(G_FColor&, int) override {}
    void getVertexDiffuse(Vec3&, int) override {}
    void getVertexSpecular(Vec3&, int) override {}
    float getVertexAlpha(int) override { return 0; }
    // Unlike its neighbours this one reads back what setVertexFog stored.
    float getVertexFog(int i) override { return fogs[static_cast<size_t>(i)]; }
    void setVertexNormal(int, const Vec3&) override {}
    void setVertexPosition(int, const Vec3&) override {}
    void setVertexOutcode(int, unsigned) override {}
    void setVertexUVPointer(int, P_VertexBuffer::UV*) override {}
    // Dropped, so only colours sent through setVertexDiffuse reach the diffuse array.
    void setVertexDiffuseAndAlpha(int, const G_FColor&) override {}
    void setVertexSpecularAndFog(int, const G_FColor&) override {}
    void setVertexSpecular(int, const Vec3&) override {}
    void setVertexAlpha(int, float) override {}
    void prepareMaterialDirectionalLight(P_CPUDriver::DirectionalLightData*, P_Material*, unsigned) override {}
    void lightDirectional(const P_CPUDriver::DirectionalLightData*, unsigned) override {}
    void prepareMaterialPointLight(P_CPUDriver::PointLightData*, P_Material*, unsigned) override {}
    void lightPoint(const P_CPUDriver::PointLightData*, unsigned) override {}
    void prepareMaterialSpotLight(P_CPUDriver::SpotLightData*, P_Material*, unsigned) override {}
    void lightSpot(const P_CPUDriver::SpotLightData*, unsigned) override {}
    void prepareMaterialFastSpotLight(P_CPUDriver::FastSpotLightData*, P_Material*, unsigned) override {}
    void lightFastSpot(const P_CPUDriver::FastSpotLightData*, unsigned) override {}
    int round() override { return 0; }
};

#pragma once
// The vertex accessors of the pipeline interface, written once for every store that keeps each
// value of a vertex in a float of its own (records, four-lane blocks, the single-pass vertex in
// flight). Pipeline, the class deriving from this one, answers where field f of vertex i lies
// (vertexField), the vertex's texture-coordinate pointer (vertexUV) and its outcode
// (vertexOutcode, storeVertexOutcode); everything else about its store stays its own.

#include "qe_core/P_BasePipeline.h"

namespace geometry_common {

// A vertex's values, in the order of the single-pass records.
enum class VertexField {
    X, Y, Z,
    NORMAL_X, NORMAL_Y, NORMAL_Z,
    RED, GREEN, BLUE, ALPHA,
    SPECULAR_RED, SPECULAR_GREEN, SPECULAR_BLUE, FOG,
};

// Where a field lies in the multi-pass record and block rows: the outcode and the
// texture-coordinate slot come between the normal and the colours.
constexpr int multiPassRow(VertexField f)
{
    return static_cast<int>(f) < static_cast<int>(VertexField::RED) ? static_cast<int>(f) : static_cast<int>(f) + 2;
}

}

template <class Base, class Pipeline>
class P_FieldAccessPipeline : public Base {
public:
    float* getVertexPointer(int i) override { return field(i, X); }
    void getVertexPosition(M_Vector3Template<float>& out, int i) override { out = triple(i, X); }
    void getVertexNormal(M_Vector3Template<float>& out, int i) override { out = triple(i, NORMAL_X); }
    unsigned getVertexOutcode(int i) override { return self().vertexOutcode(i); }
    P_VertexBuffer::UV* getVertexUVPointer(int i) override { return self().vertexUV(i); }
    void getVertexDiffuseAndAlpha(G_FColor& out, int i) override { out = colour(i, RED); }
    void getVertexSpecularAndFog(G_FColor& out, int i) override { out = colour(i, SPECULAR_RED); }
    void getVertexDiffuse(M_Vector3Template<float>& out, int i) override { out = triple(i, RED); }
    void getVertexSpecular(M_Vector3Template<float>& out, int i) override { out = triple(i, SPECULAR_RED); }
    float getVertexAlpha(int i) override { return *field(i, ALPHA); }
    float getVertexFog(int i) override { return *field(i, FOG); }
    void setVertexNormal(int i, const M_Vector3Template<float>& v) override { setTriple(i, NORMAL_X, v); }
    void setVertexPosition(int i, const M_Vector3Template<float>& v) override { setTriple(i, X, v); }
    void setVertexOutcode(int i, unsigned outcode) override { self().storeVertexOutcode(i, outcode); }
    void setVertexUVPointer(int i, P_VertexBuffer::UV* uv) override { self().vertexUV(i) = uv; }
    void setVertexDiffuseAndAlpha(int i, const G_FColor& c) override { setColour(i, RED, c); }
    void setVertexSpecularAndFog(int i, const G_FColor& c) override { setColour(i, SPECULAR_RED, c); }
    void setVertexDiffuse(int i, const M_Vector3Template<float>& v) override { setTriple(i, RED, v); }
    void setVertexSpecular(int i, const M_Vector3Template<float>& v) override { setTriple(i, SPECULAR_RED, v); }
    void setVertexAlpha(int i, float alpha) override { *field(i, ALPHA) = alpha; }
    void setVertexFog(int i, float fog) override { *field(i, FOG) = fog; }
    void getVertexPositions(int first, int end, float* x, float* y, float* z) override
    {
        for (int i = first; i < end; ++i) {
            x[i - first] = *field(i, X);
            y[i - first] = *field(i, X + 1);
            z[i - first] = *field(i, X + 2);
        }
    }
    void setVertexFogs(int first, int end, const float* fog) override
    {
        for (int i = first; i < end; ++i)
            *field(i, FOG) = fog[i - first];
    }

protected:
    using Base::Base;

private:
    // The fields as numbers, so that a triple is three in a row; private names the deriving
    // pipelines do not see.
    static constexpr int X = int(geometry_common::VertexField::X);
    static constexpr int NORMAL_X = int(geometry_common::VertexField::NORMAL_X);
    static constexpr int RED = int(geometry_common::VertexField::RED);
    static constexpr int ALPHA = int(geometry_common::VertexField::ALPHA);
    static constexpr int SPECULAR_RED = int(geometry_common::VertexField::SPECULAR_RED);
    static constexpr int FOG = int(geometry_common::VertexField::FOG);

    Pipeline& self() { return static_cast<Pipeline&>(*this); }
    float* field(int i, int f) { return self().vertexField(i, static_cast<geometry_common::VertexField>(f)); }
    M_Vector3Template<float> triple(int i, int f)
    {
        return M_Vector3Template<float>(*field(i, f), *field(i, f + 1), *field(i, f + 2));
    }
    G_FColor colour(int i, int f)
    {
        return G_FColor(*field(i, f), *field(i, f + 1), *field(i, f + 2), *field(i, f + 3));
    }
    void setTriple(int i, int f, const M_Vector3Template<float>& v)
    {
        *field(i, f) = v.x;
        *field(i, f + 1) = v.y;
        *field(i, f + 2) = v.z;
    }
    void setColour(int i, int f, const G_FColor& c)
    {
        setTriple(i, f, M_Vector3Template<float>(c.r, c.g, c.b));
        *field(i, f + 3) = c.a;
    }
};

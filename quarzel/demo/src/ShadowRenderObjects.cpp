/*
 * Colours vertices and switches depth states through small render objects, some of which live here
 * as single program-wide instances handed out by reference. The execute methods work on the
 * vertices from first up to, but not including, end; the apply methods pass a stored value to the
 * Direct3D device. A field changed on a shared instance changes it for everything that uses that
 * instance.
 */
#include "quarzel_demo/ShadowRenderObjects.h"

#include "ShadowBSP.h"
#include "quarzel/BaseElement.h"

#include "dx6/Direct3D.h"
#include "qe_core/P_BasePipeline.h"

#include <cmath>

namespace {

using Vector = M_Vector3Template<float>;

// Built with the program, before anything can draw.
ShadowColorCaster g_shadowColorCaster;
ZWrite g_zWriteOn(1);
ZWrite g_zWriteOff(0);
ZTest g_zTestLessEqual(1, D3DCMP_LESSEQUAL);
ZTest g_zTestNever(0, D3DCMP_NEVER);
LampLighter g_lampLighter;

// Without a device the call does nothing, and the value is not kept for later.
void setDeviceState(D3DRENDERSTATETYPE state, uint32_t value)
{
    if (IDirect3DDevice3* device = BaseElement::getD3DDevice())
        device->SetRenderState(state, value);
}

}  // namespace

void ShadowColorCaster::execute(int first, int end, P_BasePipeline& pipeline)
{
    const Vector c(colour[0], colour[1], colour[2]);
    for (int i = first; i < end; ++i)
        pipeline.setVertexDiffuse(i, c);
}

void P_FlatLight::execute(int first, int end, P_BasePipeline& pipeline)
{
    const Vector& light = ShadowBSP::getPublishedLightPosition();
    for (int i = first; i < end; ++i) {
        Vector n, p;
        pipeline.getVertexNormal(n, i);
        pipeline.getVertexPosition(p, i);
        const Vector d = p - light;
        const float length = std::sqrt(Vector::dot(d, d));
        // The test keeps a vertex exactly at the light from dividing by zero.
        const Vector u = length > 0.0f ? d * (1.0f / length) : Vector();
        // u runs from the light to the vertex, so a normal facing the light gives a negative
        // product: -1 becomes grey 255 and -0.5 becomes 127.5. Positive products, from normals
        // facing away, are cut to 0.
        const float c = std::min(Vector::dot(u, n), 0.0f);
        const float grey = c * -255.0f;
        pipeline.setVertexDiffuse(i, Vector(grey, grey, grey));
    }
}

void AlphaObject::execute(int first, int end, P_BasePipeline& pipeline)
{
    for (int i = first; i < end; ++i)
        pipeline.setVertexAlpha(i, alpha);
}

void ZWrite::apply(P_Material*)
{
    setDeviceState(D3DRENDERSTATE_ZWRITEENABLE, flag);
}

void ZTest::apply(P_Material*)
{
    setDeviceState(D3DRENDERSTATE_ZFUNC, function);
}

void LampLighter::execute(int, int, P_BasePipeline&) {}

ShadowColorCaster& shadowColorCaster()
{
    return g_shadowColorCaster;
}

ZWrite& zWriteOn()
{
    return g_zWriteOn;
}

ZWrite& zWriteOff()
{
    return g_zWriteOff;
}

ZTest& zTestLessEqual()
{
    return g_zTestLessEqual;
}

ZTest& zTestNever()
{
    return g_zTestNever;
}

LampLighter& lampLighter()
{
    return g_lampLighter;
}

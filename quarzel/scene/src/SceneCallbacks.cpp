/*
 * Plugs the scene into the renderer at three points: it sets the texel depth of loaded maps, turns
 * layer flags into trilinear materials, and computes fog for each vertex from its distance to the
 * camera. Each is reached through an accessor that returns one shared object, so a setting made
 * through it holds for every user. The fog object needs its object, camera and range set before
 * the pipeline calls execute, and it caches the camera position between calls.
 */
#include "scene/SceneCallbacks.h"

#include <qe_core/P_BasePipeline.h>
#include <qe_core/P_Camera.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <yr_core/M_FastSqrt4.h>

#include <algorithm>

using namespace KF;

void KFMapCallback::mapLoaded(const char*, const char*, P_Map* map)
{
    map->setBitsPerTexel(mode);
}

bool ForceTrilinearMaterialCallback::buildMaterial(P_Material* material, stMaterialSet*, const char*, uint32_t flags,
                                                   MAT_TEXTURE* primary, MAT_TEXTURE* secondary, uint8_t red,
                                                   uint8_t green, uint8_t blue, uint8_t alpha)
{
    const bool textured = flags & LAYER_PRIMARY_TEXTURE, solid = flags & LAYER_PRIMARY_SOLID;
    const bool second = flags & (LAYER_SECONDARY_ENVIRONMENT | LAYER_SECONDARY_PHONG);
    const bool gouraud = flags & LAYER_SHADING_GOURAUD;
    const int t = (textured ? 1 : 0) + (second ? 1 : 0);
    // The counts come from the flags before any layer is added, so the layers added below have to
    // fit within them.
    material->init(t, t, solid ? 1 : 0);
    // m is carried through the whole method: each layer may correct it, and the next layer and the
    // fog test start from what it left.
    uint32_t m = primaryBlending(flags);
    const auto alphaMode = [](uint32_t mode) {
        return mode == P_Material::BLEND_TEXTURE_ALPHA || mode == P_Material::BLEND_VERTEX_AND_TEXTURE_ALPHA;
    };
    if (textured && primary) {
        const bool alpha = primary->map->hasAlphaChannel();
        // The picture decides over the flags. An alpha mode on a map without alpha falls back to a
        // plain copy, and a map with alpha gets an alpha mode even if the flags ask for none.
        if (!alpha && alphaMode(m))
            m = P_Material::BLEND_COPY;
        else if (alpha && !alphaMode(m))
            m = P_Material::BLEND_TEXTURE_ALPHA;
        material->addTextureLayer(0, 0, m, P_Material::FILTER_TRILINEAR, primary->map->getBitsPerTexel(), 0);
        material->setTexture(0, primary->map.get());
    }
    if (solid) {
        material->addSolidLayer(0, m);
        material->setSolid(0, G_Color(red, green, blue, alpha));
    }
    if (gouraud && (textured || solid)) {
        material->addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
        material->setDiffuseObject(nullptr);
    }
    if (second && secondary) {
        // The second texture takes slot 1 behind a primary texture and slot 0 when it has none
        // before it.
        const int s = textured ? 1 : 0;
        const bool alpha = secondary->map->hasAlphaChannel();
        // Here the fallback is adding rather than copying, so a picture without alpha does not
        // cover the layer beneath.
        if (!alpha && alphaMode(m))
            m = P_Material::BLEND_ADD;
        else if (alpha && !alphaMode(m))
            m = P_Material::BLEND_TEXTURE_ALPHA;
        if (textured || solid) {
            // Over a base layer the combine flags have the last word, even over the alpha
            // correction just made; if both are set, additive wins.
            if (flags & LAYER_COMBINE_ADDITIVE)
                m = P_Material::BLEND_ADD;
            else if (flags & LAYER_COMBINE_MULTIPLICATIVE)
                m = P_Material::BLEND_MULTIPLY;
        }
        material->addTextureLayer(s, s, m, P_Material::FILTER_TRILINEAR, secondary->map->getBitsPerTexel(), 0);
        material->setTexture(s, secondary->map.get());
        material->setMappingObject(s, flags & LAYER_SECONDARY_ENVIRONMENT ? P_Material::getEnvironmentMapping()
                                                                            : P_Material::getPhongMapping());
        // The earlier shading step skips materials with neither a primary texture nor a solid
        // colour, so a material of only the second layer gets its shading here.
        if (gouraud && !textured && !solid)
            material->addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
    }
    // By now m is the mode settled last. Vertex alpha rules fog out, and a Gouraud material is
    // fogged only when that mode is 0.
    material->enableFogging((flags & LAYER_FOGGING) && !(flags & LAYER_VERTEX_ALPHA) && (m == 0 || !gouraud));
    material->setDoubleSided((flags & LAYER_DOUBLE_SIDED) != 0);
    material->validate();
    return true;
}

void FogObject::execute(int first, int end, P_BasePipeline& pipeline)
{
    if (!m_object || !m_camera)
        return;
    const M_Matrix4x3Template<float>& cameraToWorld = m_camera->getObjectToWorldMatrix();
    const M_Matrix4x3Template<float>& worldToObject = m_object->getWorldToObjectMatrix();
    // Moving the camera into object space once spares transforming every vertex. The stamps show
    // whether either matrix has changed; the distances equal world distances as long as the
    // object's matrix does not scale.
    if (m_object->getMatrixStamp() != m_objectStamp || m_camera->getMatrixStamp() != m_cameraStamp) {
        cameraInObject = transformPoint(cameraToWorld.translation, worldToObject);
        m_objectStamp = m_object->getMatrixStamp();
        m_cameraStamp = m_camera->getMatrixStamp();
    }
    // With fog starting at or beyond the far plane nothing is fogged (the scale would be
    // infinite, and 0 times it not a number).
    const float range = farPlane - fogStart;
    // Maps the fogged stretch to 0 to 255. With fogStart 490 and farPlane 1000 the range is 510
    // and the scale 0.5, so a vertex at distance 700 gets 105, one at 490 or nearer gets 0 and one
    // at 1000 or beyond gets 255.
    scale = range > 0.0f ? 255.0f / range : 0.0f;
    // Whole groups of four through the range accessors (a four-lane block is one call each way),
    // four distances at once; vertices left over (the scalar pipeline's vertex in flight) alone.
    int i = first;
    if (end - first >= 4) {
        constexpr int CHUNK = 8;
        float x[CHUNK], y[CHUNK], z[CHUNK], fogs[CHUNK];
        const __m128 eyeX = _mm_set1_ps(cameraInObject.x), eyeY = _mm_set1_ps(cameraInObject.y),
                     eyeZ = _mm_set1_ps(cameraInObject.z);
        while (end - i >= 4) {
            // Takes at most 8 and always a multiple of four: 14 vertices go as 8, then 4, and the
            // last 2 fall to the scalar loop.
            const int n = std::min(CHUNK, (end - i) & ~3);
            pipeline.getVertexPositions(i, i + n, x, y, z);
            for (int k = 0; k < n; k += 4) {
                const __m128 dx = _mm_sub_ps(eyeX, _mm_loadu_ps(x + k)), dy = _mm_sub_ps(eyeY, _mm_loadu_ps(y + k)),
                             dz = _mm_sub_ps(eyeZ, _mm_loadu_ps(z + k));
                // Summed z first, as the distance of two vectors.
                const __m128 d = M_fastSqrt4(
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(dz, dz), _mm_mul_ps(dy, dy)), _mm_mul_ps(dx, dx)));
                // std::min and std::max keep their first operand when a comparison fails (not a
                // number).
                const __m128 held = _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(_mm_set1_ps(range),
                                                                            _mm_sub_ps(d, _mm_set1_ps(fogStart))));
                _mm_storeu_ps(fogs + k, range > 0.0f ? _mm_mul_ps(held, _mm_set1_ps(scale)) : _mm_setzero_ps());
            }
            pipeline.setVertexFogs(i, i + n, fogs);
            i += n;
            // Leaves the members as the scalar loop would, holding the last vertex handled and its
            // fog.
            vertexPosition = M_Vector3Template<float>(x[n - 1], y[n - 1], z[n - 1]);
            fog = fogs[n - 1];
        }
    }
    for (; i < end; ++i) {
        pipeline.getVertexPosition(vertexPosition, i);
        const float d = M_Vector3Template<float>::distance(vertexPosition, cameraInObject);
        // The same clamp as in the four-lane path, so a vertex is treated alike whichever loop it
        // falls into.
        fog = range > 0.0f ? std::max(std::min(d - fogStart, range), 0.0f) * scale : 0.0f;
        pipeline.setVertexFog(i, fog);
    }
}

KFMapCallback& sceneMapCallback()
{
    static KFMapCallback callback;
    return callback;
}

ForceTrilinearMaterialCallback& sceneMaterialCallback()
{
    static ForceTrilinearMaterialCallback callback;
    return callback;
}

FogObject& sceneFogObject()
{
    static FogObject fog;
    return fog;
}

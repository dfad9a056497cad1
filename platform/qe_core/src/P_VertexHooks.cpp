/*
 * Runs a material's per-vertex hooks over a half-open vertex range in a fixed order: diffuse,
 * vertex alpha, fog if enabled, then the mapping of each texture layer. A second function tells
 * beforehand whether a material has such a hook, by the same conditions, so a change to one
 * selection belongs in both.
 */
#include "qe_core/P_VertexHooks.h"

#include "qe_core/P_MappingObject.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_VirtualObject.h"

namespace {

void run(P_ActionObject* hook, P_VirtualObject& object, P_BasePipeline& pipeline, int first, int end)
{
    if (!hook)
        return;
    // The hook reads its object and camera from its own members, so both are set before execute.
    hook->m_object = &object;
    hook->m_camera = P_BaseObject::getCamera();
    hook->execute(first, end, pipeline);
}

} // namespace

void P_runVertexHooks(P_Material& material, P_VirtualObject& object, P_BasePipeline& pipeline, int first, int end)
{
    if (first >= end)
        return;
    run(material.getDiffuseObject(), object, pipeline, first, end);
    run(material.getVertexAlphaObject(), object, pipeline, first, end);
    if (material.isFoggingEnabled())
        run(material.getVertexFogObject(), object, pipeline, first, end);
    for (const P_Material::Layer& layer : material.getLayers()) {
        if (layer.kind != P_Material::LAYER_TEXTURE)
            continue;
        if (auto* mapping = dynamic_cast<P_MappingObject*>(material.getMappingObject(layer.index))) {
            // Set per layer just before the run, since the coordinate set belongs to the layer,
            // not the mapping.
            mapping->m_coordinateSet = layer.coordinateSet;
            run(mapping, object, pipeline, first, end);
        }
    }
}

bool P_hasVertexHooks(const P_Material& material)
{
    if (material.getDiffuseObject() || material.getVertexAlphaObject()
        || (material.isFoggingEnabled() && material.getVertexFogObject()))
        return true;
    for (const P_Material::Layer& layer : material.getLayers())
        if (layer.kind == P_Material::LAYER_TEXTURE && dynamic_cast<P_MappingObject*>(material.getMappingObject(layer.index)))
            return true;
    return false;
}

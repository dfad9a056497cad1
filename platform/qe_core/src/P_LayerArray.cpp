/*
 * Turns a material's layer list, in order, into packed layer codes, the form in which passes can
 * be built from it. Texture and solid layers each add one entry. A shading layer either rewrites
 * the diffuse bits of the entry before it or, lacking one, becomes an entry of its own, so the
 * order of the layers matters.
 */
#include "qe_core/P_LayerArray.h"

#include "qe_core/P_Material.h"

namespace {

P_MaterialInfo::Variable diffuseTerm()
{
    return P_MaterialInfo::Variable(uint32_t{P_MaterialInfo::SRC_DIFFUSE} | P_MaterialInfo::OP_SET);
}

}  // namespace

P_LayerArray P_LayerArray::fromMaterial(const P_Material& material)
{
    P_LayerArray array;
    for (const P_Material::Layer& layer : material.getLayers()) {
        switch (layer.kind) {
        case P_Material::LAYER_TEXTURE: {
            uint32_t code = static_cast<uint32_t>(layer.index) & TEXTURE_MASK;
            // Masked after the shift, so a large set number cannot spill into the other fields of
            // the code.
            code |= (static_cast<uint32_t>(layer.coordinateSet) << UV_SHIFT) & UV_MASK;
            code |= KIND_TEXTURE | (layer.blending & BLEND_MASK) | (layer.filter & FILTER_MASK);
            if (layer.addressMode)
                code |= CLAMP;
            array.addLayer(code);
            break;
        }
        case P_Material::LAYER_SOLID:
            // Constant sources lie four apart because the low two bits hold the operation: solid 2
            // becomes SRC_CONSTANT0 + 8.
            array.addLayer(layer.blending & BLEND_MASK,
                           P_MaterialInfo::Variable(P_MaterialInfo::SRC_CONSTANT0 + 4 * static_cast<uint32_t>(layer.index)));
            break;
        case P_Material::LAYER_SHADING:
            if (layer.shading != P_Material::SHADING_DIFFUSE && array.getLayerCount() > 0) {
                // Multiplied with or added to the layer before: that layer's diffuse handling.
                Layer& before = array.getLayer(array.getLayerCount() - 1);
                // No entry is added here; the other bits of the code stay.
                before.code = (before.code & ~DIFFUSE_MASK) | (layer.shading & DIFFUSE_MASK);
            } else {
                // The vertex colour as a layer of its own, blended as the step says.
                uint32_t blending = P_Material::BLEND_COPY;
                if (layer.shading == P_Material::SHADING_DIFFUSE_ADD)
                    blending = P_Material::BLEND_ADD;
                else if (layer.shading == P_Material::SHADING_DIFFUSE_MULTIPLY)
                    blending = P_Material::BLEND_MULTIPLY;
                array.addLayer(blending, diffuseTerm());
            }
            break;
        }
    }
    return array;
}

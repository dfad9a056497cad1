#pragma once
// A material's layers as material validation reads them: one layer code per layer (bits 0-2
// texture index, 3-5 UV index, 15-16 kind, 17-18 diffuse handling, 19-20 specular handling,
// 21-23 blending, 24-26 filter, 29 clamp), the colour expression of each layer (none: no
// terms) and whether a layer is associative (it must start a pass of its own). Validation
// appends its standard variables behind the layers' own and may rewrite a layer's blending.

#include "qe_core/P_MaterialInfo.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class P_Material;

class P_LayerArray {
public:
    enum Code : uint32_t {
        TEXTURE_MASK = 0x7,
        UV_SHIFT = 3,
        UV_MASK = 0x38,
        KIND_MASK = 0x18000,
        KIND_TEXTURE = 0x10000,
        DIFFUSE_MASK = 0x60000,
        DIFFUSE_MULTIPLY = 0x40000,
        DIFFUSE_ADD = 0x60000,
        SPECULAR_MASK = 0x180000,
        SPECULAR_ADD = 0x100000,
        SPECULAR_MULTIPLY = 0x180000,
        BLEND_SHIFT = 21,
        BLEND_MASK = 0xE00000,
        FILTER_SHIFT = 24,
        FILTER_MASK = 0x7000000,
        CLAMP = 0x20000000,
    };

    struct Layer {
        uint32_t code = 0;
        P_MaterialInfo::Variable variable;  // no terms: the standard source is used
        bool associative = false;
    };

    // The layers of a material: texture layers with their UV index, blending, filter and
    // addressing; solid layers as colour layers reading their solid colour; a shading step
    // folds into the layer before it as its diffuse handling (or is a diffuse colour layer of
    // its own when nothing comes before it).
    static P_LayerArray fromMaterial(const P_Material& material);

    int getLayerCount() const { return static_cast<int>(m_layers.size()); }
    Layer& getLayer(int i) { return m_layers[static_cast<size_t>(i)]; }
    const Layer& getLayer(int i) const { return m_layers[static_cast<size_t>(i)]; }
    void addLayer(uint32_t code, const P_MaterialInfo::Variable& variable = {}, bool associative = false)
    {
        m_layers.push_back({code, variable, associative});
    }
    bool isAssociative(int i) const { return getLayer(i).associative; }

    // Appends a variable and answers its index.
    int appendVariable(const P_MaterialInfo::Variable& variable)
    {
        m_variables.push_back(variable);
        return static_cast<int>(m_variables.size()) - 1;
    }
    const P_MaterialInfo::Variable& getVariable(int i) const { return m_variables[static_cast<size_t>(i)]; }
    int getVariableCount() const { return static_cast<int>(m_variables.size()); }

    static uint32_t blendingOf(uint32_t code) { return (code & BLEND_MASK) >> BLEND_SHIFT; }
    static uint32_t withBlending(uint32_t code, uint32_t mode) { return (code & ~BLEND_MASK) | (mode << BLEND_SHIFT); }

private:
    std::vector<Layer> m_layers;
    std::vector<P_MaterialInfo::Variable> m_variables;
};

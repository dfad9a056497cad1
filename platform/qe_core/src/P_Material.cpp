/*
 * Describes a material as an ordered list of texture, solid and shading layers, plus the maps,
 * mapping objects and colours they refer to by index. init sizes the tables and must come before
 * layers are added or slots filled, because each index is checked against them. Maps and mapping
 * objects are held by plain pointer and not deleted here, so they must outlive their use.
 * prefetchForDraw follows these pointers ahead of drawing, one link per call.
 */
#include "qe_core/P_Material.h"

#include "qe_core/P_DeviceMaterialInfo.h"
#include "qe_core/P_DriverMap.h"
#include "qe_core/P_Map.h"
#include "qe_core/P_Prefetch.h"
#include "qe_core/P_VertexBuffer.h"

#include "yr_core/R_Exception.h"

#include <algorithm>
#include <cmath>

// Read when a texture layer is added with FILTER_DEFAULT; changing it later leaves existing layers
// as they are.
uint32_t P_Material::m_defaultFilter = P_Material::FILTER_BILINEAR;

namespace {

// Accepts exact values only, so a combination of flags with no case of its own is raised as an
// error.
void checkBlending(uint32_t blending)
{
    switch (blending) {
    case P_Material::BLEND_COPY:
    case P_Material::BLEND_ADD:
    case P_Material::BLEND_MULTIPLY:
    case P_Material::BLEND_VERTEX_ALPHA:
    case P_Material::BLEND_TEXTURE_ALPHA:
    case P_Material::BLEND_VERTEX_AND_TEXTURE_ALPHA:
        return;
    default:
        R_raise("Material: blending 0x%X is not one the engine knows", blending);
    }
}

}  // namespace

P_Material::P_Material() = default;

P_Material::P_Material(const P_Material& other) : P_Registry<P_Material>(other)
{
    *this = other;
}

// Copies the description but not what validation derived from it: m_info, m_deviceInfo and
// m_validatedDriver are left out. Both materials then point to the same maps and mapping objects.
P_Material& P_Material::operator=(const P_Material& other)
{
    if (this == &other)
        return *this;
    m_layers = other.m_layers;
    m_textures = other.m_textures;
    m_mappings = other.m_mappings;
    m_solids = other.m_solids;
    m_coordinateSets = other.m_coordinateSets;
    m_diffuseObject = other.m_diffuseObject;
    m_alphaObject = other.m_alphaObject;
    m_fogObject = other.m_fogObject;
    m_switchBefore = other.m_switchBefore;
    m_switchAfter = other.m_switchAfter;
    m_fogging = other.m_fogging;
    m_fogColor = other.m_fogColor;
    m_doubleSided = other.m_doubleSided;
    m_color = other.m_color;
    m_specularColor = other.m_specularColor;
    m_specularPower = other.m_specularPower;
    return *this;
}

P_Material::~P_Material() = default;

void P_Material::setSpecularPower(float power)
{
    // The negated comparison also refuses NaN, and isfinite refuses infinity.
    if (!(power > 0.0f) || !std::isfinite(power)) {
        R_raise("Material: a specular power of %g is not a positive number", static_cast<double>(power));
    }
    m_specularPower = power;
}

void P_Material::checkIndex(const char* what, int index, int count) const
{
    if (index < 0 || index >= count) {
        R_raise("Material: %s %d is outside the %d the material was initialised with", what, index, count);
    }
}

// Starts the material over: the layer list is emptied, maps and mappings become null and solids
// white. Everything is checked first, so a refused call leaves the material unchanged.
void P_Material::init(int textureLayers, int coordinateSets, int solidLayers)
{
    if (textureLayers < 0 || textureLayers > MAX_TEXTURES || coordinateSets < 0 ||
        coordinateSets > MAX_COORDINATE_SETS || solidLayers < 0 || solidLayers > MAX_TEXTURES) {
        R_raise("Material: cannot have %d texture layers, %d coordinate sets and %d solid layers (at most %d each)",
                textureLayers, coordinateSets, solidLayers, MAX_TEXTURES);
    }
    m_layers.clear();
    m_textures.assign(static_cast<size_t>(textureLayers), nullptr);
    m_mappings.assign(static_cast<size_t>(textureLayers), nullptr);
    m_solids.assign(static_cast<size_t>(solidLayers), G_Color(255, 255, 255, 255));
    m_coordinateSets = coordinateSets;
}

// Appends a step to the layer list; layer is the slot of its map, not its place in the order. The
// same slot may be used by several steps. All arguments are checked before the list changes.
void P_Material::addTextureLayer(int layer, int coordinateSet, uint32_t blending, uint32_t filter, int bitsPerTexel,
                                 uint32_t addressMode)
{
    checkIndex("texture layer", layer, getTextureLayerCount());
    checkIndex("texture coordinate set", coordinateSet, m_coordinateSets);
    // A material may declare more sets than a vertex holds records for; the geometry code would
    // read a set past them out of the next vertex's records, or past the last vertex's.
    if (coordinateSet >= P_VertexBuffer::MAX_UV_SETS) {
        R_raise("Material: texture coordinate set %d: vertices hold only %d sets", coordinateSet,
                P_VertexBuffer::MAX_UV_SETS);
    }
    checkBlending(blending);
    // Resolved now, so the stored layer holds a real filter.
    if (filter == FILTER_DEFAULT)
        filter = m_defaultFilter;
    // Only bits 24 to 26 may be set. The second test catches a default filter that is itself
    // FILTER_DEFAULT.
    if ((filter & ~0x7000000u) != 0 || filter == FILTER_DEFAULT)
        R_raise("Material: filter 0x%X is not one the engine knows", filter);
    m_layers.push_back({LAYER_TEXTURE, layer, coordinateSet, blending, filter, bitsPerTexel, addressMode, 0, 0});
}

void P_Material::addSolidLayer(int layer, uint32_t blending)
{
    checkIndex("solid layer", layer, getSolidLayerCount());
    checkBlending(blending);
    m_layers.push_back({LAYER_SOLID, layer, 0, blending, 0, 0, 0, 0, 0});
}

// Needs no slot, as it works on the vertex colour. Whether it alters the layer before it or stands
// alone is decided in P_LayerArray::fromMaterial.
void P_Material::addShadingLayer(uint32_t shading, int flag)
{
    if (shading != SHADING_DIFFUSE && shading != SHADING_DIFFUSE_MULTIPLY && shading != SHADING_DIFFUSE_ADD)
        R_raise("Material: shading 0x%X is not one the engine knows", shading);
    m_layers.push_back({LAYER_SHADING, 0, 0, 0, 0, 0, 0, shading, flag});
}

// Null is accepted and empties the slot; prefetchForDraw skips such slots.
void P_Material::setTexture(int layer, P_Map* map)
{
    checkIndex("texture layer", layer, getTextureLayerCount());
    m_textures[static_cast<size_t>(layer)] = map;
}

void P_Material::setSolid(int layer, const G_Color& colour)
{
    checkIndex("solid layer", layer, getSolidLayerCount());
    m_solids[static_cast<size_t>(layer)] = colour;
}

void P_Material::setMappingObject(int layer, P_ActionObject* mapping)
{
    checkIndex("texture layer", layer, getTextureLayerCount());
    m_mappings[static_cast<size_t>(layer)] = mapping;
}

// Fetches the material's records in stages. Each link reads only pointers that the link before has
// asked for, so with other work between the calls the reads need not wait on memory. Links should
// therefore be called in rising order, from 0 to 4; other values do nothing.
void P_Material::prefetchForDraw(int link) const
{
    switch (link) {
    case 0:
        // Its lists, colours and first pass lie together at the front, the device record last.
        prefetchRange(this, &m_info.passes[1]);
        prefetchRange(&m_deviceInfo, &m_validatedDriver + 1);
        break;
    case 1:
        prefetchRange(m_layers.data(), m_layers.data() + m_layers.size());
        prefetchRange(m_textures.data(), m_textures.data() + m_textures.size());
        prefetchRange(m_mappings.data(), m_mappings.data() + m_mappings.size());
        prefetchRange(m_solids.data(), m_solids.data() + m_solids.size());
        // The first pass came with link 0. The clamp makes the range empty for zero or one pass
        // and keeps it inside the array.
        prefetchRange(&m_info.passes[1], &m_info.passes[std::clamp(m_info.passCount, 1, P_MaterialInfo::MAX_PASSES)]);
        if (m_deviceInfo)
            __builtin_prefetch(m_deviceInfo.get());
        break;
    case 2:
        // The pointer table came with link 1; the maps themselves are fetched now, so that link 3
        // can read their driver maps.
        for (const P_Map* map : m_textures)
            if (map)
                prefetchRange(map, map + 1);
        if (m_deviceInfo)
            m_deviceInfo->prefetchForDraw(m_info.passCount);
        break;
    case 3:
        // A map that has not been validated has no driver map and is passed over.
        for (const P_Map* map : m_textures)
            if (const P_DriverMap* copy = map ? map->getDriverMap() : nullptr)
                prefetchBytes(copy, 64);
        break;
    case 4:
        // The start of the device texture's record, which binding it reads.
        for (const P_Map* map : m_textures)
            if (const P_DriverMap* copy = map ? map->getDriverMap() : nullptr)
                if (const IDirect3DTexture2* texture = copy->getDeviceTexture(0))
                    prefetchBytes(texture, 64);
        break;
    default:
        break;
    }
}

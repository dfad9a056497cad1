#pragma once
// How polygons are coloured: an ordered stack of layers, each a texture, a solid colour or a
// shading step, blended onto what the layers before it produced; plus the per-vertex hooks,
// fog, the double-sided switch and the material colour. The rendering driver later packs the
// layers into device passes.
//
// init fixes how many texture layers (texture indices), texture coordinate sets and solid
// layers the material has; the add calls then fill them in the order they are to be applied.

#include "qe_core/P_MaterialInfo.h"
#include "qe_core/P_Registry.h"
#include "px_core/G_Color.h"
#include "px_core/G_FColor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class P_ActionObject;
class P_AlphaObject;
class P_DeviceMaterialInfo;
class P_Driver;
class P_FogObject;
class P_LightingObject;
class P_Map;
class P_MaterialSwitchObject;

class P_Material : public P_Registry<P_Material> {
public:
    // How a layer is combined with what lies under it.
    enum Blending : uint32_t {
        BLEND_COPY = 0,
        BLEND_ADD = 0x200000,
        BLEND_MULTIPLY = 0x400000,
        BLEND_VERTEX_ALPHA = 0x600000,
        BLEND_TEXTURE_ALPHA = 0x800000,
        BLEND_VERTEX_AND_TEXTURE_ALPHA = 0xA00000,
    };
    // Texture filters (magnification, minification, mip level); 0 takes m_defaultFilter.
    enum Filter : uint32_t {
        FILTER_DEFAULT = 0,
        FILTER_POINT = 0x1000000,
        FILTER_POINT_MIP_POINT = 0x2000000,
        FILTER_POINT_MIP_LINEAR = 0x3000000,
        FILTER_BILINEAR = 0x4000000,
        FILTER_BILINEAR_MIP_POINT = 0x5000000,
        FILTER_TRILINEAR = 0x6000000,
        FILTER_ANISOTROPIC = 0x7000000,
    };
    // Shading steps: the vertex diffuse colour as a colour layer of its own, or multiplied with
    // or added to the layer before.
    enum Shading : uint32_t {
        SHADING_DIFFUSE = 0x20000,
        SHADING_DIFFUSE_MULTIPLY = 0x40000,
        SHADING_DIFFUSE_ADD = 0x60000,
    };
    enum LayerKind { LAYER_TEXTURE, LAYER_SOLID, LAYER_SHADING };

    struct Layer {
        LayerKind kind;
        int index;             // texture index or solid-layer index; 0 for shading steps
        int coordinateSet;     // texture layers
        uint32_t blending;     // texture and solid layers
        uint32_t filter;       // texture layers, FILTER_DEFAULT resolved at addTextureLayer
        int bitsPerTexel;      // texture layers (P_Map::BitsPerTexel)
        uint32_t addressMode;  // texture layers: non-zero clamps instead of wrapping
        uint32_t shading;      // shading steps
        int shadingFlag;       // shading steps
    };

    static constexpr int MAX_TEXTURES = 8;
    static constexpr int MAX_COORDINATE_SETS = 8;

    // The filter that FILTER_DEFAULT stands for when a layer is added.
    static uint32_t m_defaultFilter;

    P_Material();
    // Copies layers, textures, hooks and settings.
    P_Material(const P_Material& other);
    P_Material& operator=(const P_Material& other);
    ~P_Material();

    static P_Material* getFirstMaterial() { return first(); }
    static P_Material* getNextMaterial(const P_Material* current) { return next(current); }

    // Clears the layers and sizes the material; R_Exception for counts outside 0..8 (solid
    // layers: 0..8 too).
    void init(int textureLayers, int coordinateSets, int solidLayers);
    // Each R_Exception for an index outside what init declared or an unknown blending value.
    void addTextureLayer(int layer, int coordinateSet, uint32_t blending, uint32_t filter, int bitsPerTexel,
                         uint32_t addressMode);
    void addSolidLayer(int layer, uint32_t blending);
    void addShadingLayer(uint32_t shading, int flag);
    void setTexture(int layer, P_Map* map);
    void setSolid(int layer, const G_Color& colour);
    void setMappingObject(int layer, P_ActionObject* mapping);
    // The program-wide mapping objects (P_MappingObject.h): coordinates from the view-space
    // normal, and from the normal in the frame towards the object's first light.
    static P_ActionObject* getEnvironmentMapping();
    static P_ActionObject* getPhongMapping();

    const std::vector<Layer>& getLayers() const { return m_layers; }
    int getTextureLayerCount() const { return static_cast<int>(m_textures.size()); }
    int getCoordinateSetCount() const { return m_coordinateSets; }
    int getSolidLayerCount() const { return static_cast<int>(m_solids.size()); }
    P_Map* getTexture(int layer) const { return m_textures.at(static_cast<size_t>(layer)); }
    const G_Color& getSolid(int layer) const { return m_solids.at(static_cast<size_t>(layer)); }
    P_ActionObject* getMappingObject(int layer) const { return m_mappings.at(static_cast<size_t>(layer)); }
    // Whether vertices need texture coordinates for this material.
    bool hasTextureCoordinates() const { return m_coordinateSets > 0 && !m_textures.empty(); }

    void setDiffuseObject(P_LightingObject* object) { m_diffuseObject = object; }
    P_LightingObject* getDiffuseObject() const { return m_diffuseObject; }
    void setVertexAlphaObject(P_AlphaObject* object) { m_alphaObject = object; }
    P_AlphaObject* getVertexAlphaObject() const { return m_alphaObject; }
    void setVertexFogObject(P_FogObject* object) { m_fogObject = object; }
    P_FogObject* getVertexFogObject() const { return m_fogObject; }
    void setMaterialSwitchObjectBefore(P_MaterialSwitchObject* object) { m_switchBefore = object; }
    void setMaterialSwitchObjectAfter(P_MaterialSwitchObject* object) { m_switchAfter = object; }
    P_MaterialSwitchObject* getMaterialSwitchObjectBefore() const { return m_switchBefore; }
    P_MaterialSwitchObject* getMaterialSwitchObjectAfter() const { return m_switchAfter; }

    void enableFogging(int on) { m_fogging = on != 0; }
    bool isFoggingEnabled() const { return m_fogging; }
    void setFogColor(const G_FColor& colour) { m_fogColor = colour; }
    const G_FColor& getFogColor() const { return m_fogColor; }
    // Drawn from both sides (no back-face culling).
    void setDoubleSided(bool on) { m_doubleSided = on; }
    bool isDoubleSided() const { return m_doubleSided; }
    // The material colour (0..255 per channel), white by default.
    void setColor(const G_FColor& colour) { m_color = colour; }
    const G_FColor& getColor() const { return m_color; }
    // The highlight the lights add: its colour (0..255 per channel; black, the default, gives
    // none) and its exponent, the sharper the higher. R_Exception for an exponent that is not
    // a positive number (the highlight formula divides by it at the pole).
    void setSpecularColor(const G_FColor& colour) { m_specularColor = colour; }
    const G_FColor& getSpecularColor() const { return m_specularColor; }
    void setSpecularPower(float power);
    float getSpecularPower() const { return m_specularPower; }

    // Packs the layers into render passes for the initialised rendering driver (R_Exception
    // without one); the passes land in getMaterialInfo, the device's records in
    // getDeviceMaterialInfo. A copy or an assignment keeps its own validation.
    void validate();
    // The same with a device material info made for the initialised driver, which the material
    // keeps from then on (in place of asking the driver for one).
    void validate(P_DeviceMaterialInfo* deviceInfo);
    P_MaterialInfo& getMaterialInfo() { return m_info; }
    const P_MaterialInfo& getMaterialInfo() const { return m_info; }
    P_DeviceMaterialInfo* getDeviceMaterialInfo() const { return m_deviceInfo.get(); }
    // The driver the material was validated for last; none before the first validation.
    P_Driver* getValidatedDriver() const { return m_validatedDriver; }
    // Asks for the memory a draw of the material reads, one link of its chain of records per
    // call: 0 the material itself, 1 its layer, texture, mapping and colour lists and its
    // device record, 2 its maps and what the device record's passes read of it, 3 the maps'
    // driver copies, 4 the start of their device textures.
    // Each link reads only pointers the one before fetched, so a renderer that looks a few runs
    // ahead takes each material one link further a run and none of its reads waits on memory.
    // Nothing else happens.
    static constexpr int PREFETCH_LINKS = 5;
    void prefetchForDraw(int link) const;
    // Drops the device material info of every material (they are validated again on their
    // next use). A device info's code lives in its driver's plug-in: call this before a
    // rendering plug-in is unloaded.
    static void releaseDeviceMaterialInfos();

private:
    void checkIndex(const char* what, int index, int count) const;

    std::vector<Layer> m_layers;
    std::vector<P_Map*> m_textures;
    std::vector<P_ActionObject*> m_mappings;
    std::vector<G_Color> m_solids;
    int m_coordinateSets = 0;
    P_LightingObject* m_diffuseObject = nullptr;
    P_AlphaObject* m_alphaObject = nullptr;
    P_FogObject* m_fogObject = nullptr;
    P_MaterialSwitchObject* m_switchBefore = nullptr;
    P_MaterialSwitchObject* m_switchAfter = nullptr;
    bool m_fogging = false;
    G_FColor m_fogColor{0.0f, 0.0f, 0.0f, 255.0f};
    bool m_doubleSided = false;
    G_FColor m_color{255.0f, 255.0f, 255.0f, 255.0f};
    G_FColor m_specularColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_specularPower = 1.0f;
    P_MaterialInfo m_info;
    std::shared_ptr<P_DeviceMaterialInfo> m_deviceInfo;  // shared_ptr: deleted without the type here
    P_Driver* m_validatedDriver = nullptr;
};

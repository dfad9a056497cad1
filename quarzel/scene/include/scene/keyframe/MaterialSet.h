#pragma once
// Materials of keyframe objects. Textures are shared program-wide, one entry per pair of texture
// and alpha-map path with a reference count; each object block gets a material set: one engine
// material per distinct combination of textures, layer flags and colour, the textures the
// block holds, and its texture animations. Objects made from one block work on copies of its
// set that share the textures and the animations.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class P_Map;
class P_Material;
class P_Mesh;

namespace KF {

struct stMaterialSet;

// Layer flags of an [Apply] block.
enum LayerFlags : uint32_t {
    LAYER_PRIMARY_TEXTURE_FILTERED = 0x1,  // "texture", not "texture_ps"
    LAYER_SECONDARY_FILTERED = 0x2,        // "environment" or "phong", not the "_ps" forms
    LAYER_PRIMARY_NONE = 0x4,
    LAYER_PRIMARY_SOLID = 0x8,
    LAYER_PRIMARY_TEXTURE = 0x10,
    LAYER_SECONDARY_NONE = 0x20,
    LAYER_SECONDARY_ENVIRONMENT = 0x40,
    LAYER_SECONDARY_PHONG = 0x80,
    LAYER_COMBINE_ADDITIVE = 0x100,
    LAYER_COMBINE_MULTIPLICATIVE = 0x200,
    LAYER_SHADING_NONE = 0x400,
    LAYER_SHADING_FLAT = 0x800,
    LAYER_SHADING_GOURAUD = 0x1000,
    LAYER_ALPHA_NONE = 0x2000,
    LAYER_ALPHA_ADDITIVE = 0x4000,
    LAYER_ALPHA_MULTIPLICATIVE = 0x8000,
    LAYER_ALPHA_TEXTURE = 0x10000,
    LAYER_VERTEX_ALPHA = 0x20000,
    LAYER_DOUBLE_SIDED = 0x40000,
    LAYER_FOGGING = 0x80000,
    LAYER_MIPMAPS = 0x300000,
    LAYER_HIDE_POLYGONS = 0x400000,
};

// The blending of a material's primary layer that the layer flags ask for: copy, or add,
// multiply, texture alpha, vertex alpha, or both alphas (each later rule overriding).
uint32_t primaryBlending(uint32_t flags);

// A texture shared program-wide.
struct MAT_TEXTURE {
    std::string texturePath;  // full path, upper case
    std::string alphaPath;    // full path, upper case, or empty
    std::unique_ptr<P_Map> map;
    int count = 0;

    MAT_TEXTURE();
    ~MAT_TEXTURE();
};

struct MAT_MATERIAL {
    MAT_TEXTURE* primary = nullptr;
    MAT_TEXTURE* secondary = nullptr;
    uint32_t flags = 0;
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    std::unique_ptr<P_Material> material;

    MAT_MATERIAL();
    ~MAT_MATERIAL();
};

struct stTextureAnimation {
    int frameCount = 0;
    float fps = 0;
    std::vector<MAT_TEXTURE*> frames;
    std::vector<int> uses;  // positions of the animated materials in the set's list
    int layerKind = 1;      // 1: the target is a primary texture, 0: a secondary one
};

// What a block's set holds of the shared textures; released when the last set using it goes.
struct stTextureHold {
    std::vector<MAT_TEXTURE*> images;       // one per library image
    std::vector<MAT_TEXTURE*> secondaries;  // one per [Apply] block with a secondary texture
    std::vector<stTextureAnimation> animations;

    stTextureHold() = default;
    stTextureHold(const stTextureHold&) = delete;
    stTextureHold& operator=(const stTextureHold&) = delete;
    ~stTextureHold();
};

struct stMaterialSet {
    std::vector<std::unique_ptr<MAT_MATERIAL>> materials;
    std::shared_ptr<stTextureHold> textures = std::make_shared<stTextureHold>();
};

// Sees each new texture map before it is validated.
class KF_MapCallback {
public:
    virtual ~KF_MapCallback();
    virtual void mapLoaded(const char* texturePath, const char* alphaPath, P_Map* map) = 0;
};

// May build a new material's layers itself (then returns true).
class KF_MaterialCallback {
public:
    virtual ~KF_MaterialCallback();
    virtual bool buildMaterial(P_Material* material, stMaterialSet* set, const char* objectName, uint32_t flags,
                               MAT_TEXTURE* primary, MAT_TEXTURE* secondary, uint8_t red, uint8_t green, uint8_t blue,
                               uint8_t alpha) = 0;
};

// The shared texture of a texture file and an optional alpha map (full paths compared without
// case and trailing blanks), its count raised. A new map gets the mip-map count and is shown to
// the map callback before it is validated.
MAT_TEXTURE* getTexture(KF_MapCallback* callback, const char* folder, const char* fileName, const char* alphaFolder,
                        const char* alphaFileName, int mipMaps);
// Lowers the count; at 0 the map and the entry go.
void releaseTexture(MAT_TEXTURE* texture);
// Textures alive program-wide (for tests of the sharing).
int sharedTextureCount();

// A copy whose nodes own copies of the source's materials and share its textures.
std::unique_ptr<stMaterialSet> cloneMaterialSet(const stMaterialSet& source);
// Polygons and vertices of a mesh that use the source set's materials take the clone's.
void bindClonedMaterials(P_Mesh& mesh, const stMaterialSet& source, const stMaterialSet& clone);
// Every texture of the set (images, secondaries, animation frames) into texture memory.
int uploadMaterialTextures(const stMaterialSet& set);

int textureAnimationCount(const stMaterialSet& set);
int textureAnimationFrames(const stMaterialSet& set, int i);
float textureAnimationFPS(const stMaterialSet& set, int i);
void setTextureAnimationFPS(stMaterialSet& set, int i, float fps);
// Every material layer of the animation shows the frame's map; 0 for an index beyond the count
// or an animation without frames.
int setTextureFrame(stMaterialSet& set, int i, float frame);

} // namespace KF

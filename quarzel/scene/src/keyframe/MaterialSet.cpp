/*
 * Keeps one program-wide list of textures, each found by its picture path and alpha path together
 * and counted by its users. getTexture adds a reference and releaseTexture takes one away; a
 * stTextureHold gives back the references it lists when it is destroyed. A cloned material set has
 * materials of its own but refers to the same hold as its source, so animation data is common to
 * both while the picture shown is set per material. After cloning, bindClonedMaterials moves a
 * mesh over to the clone's materials.
 */
#include "scene/keyframe/MaterialSet.h"

#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Mesh.h>
#include <yr_core/R_File.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <list>

namespace KF {

namespace {

// The program-wide textures, in the order they were first asked for.
std::list<MAT_TEXTURE>& textures()
{
    // A list keeps its entries at fixed addresses while others come and go, which the MAT_TEXTURE
    // pointers handed out by getTexture depend on.
    static std::list<MAT_TEXTURE> list;
    return list;
}

// Folder and name are joined as they are, so the folder must bring its own trailing separator.
std::string upperFullPath(const char* folder, const char* name)
{
    std::string path = File->getFullPathName((std::string(folder) + name).c_str());
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // which accented letters can have.
    for (char& c : path)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return path;
}

// Paths compared without case and trailing blanks.
bool samePath(const std::string& a, const std::string& b)
{
    const auto trimmed = [](const std::string& s) {
        size_t end = s.size();
        while (end > 0 && s[end - 1] == ' ')
            --end;
        return end;
    };
    const size_t n = trimmed(a);
    if (n != trimmed(b))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

MAT_TEXTURE::MAT_TEXTURE() = default;
MAT_TEXTURE::~MAT_TEXTURE() = default;
MAT_MATERIAL::MAT_MATERIAL() = default;
MAT_MATERIAL::~MAT_MATERIAL() = default;
KF_MapCallback::~KF_MapCallback() = default;
KF_MaterialCallback::~KF_MaterialCallback() = default;

// Later tests override earlier ones, so their order is the precedence: additive and multiplicative
// together give BLEND_MULTIPLY, and no flag at all gives BLEND_COPY.
uint32_t primaryBlending(uint32_t flags)
{
    uint32_t m = P_Material::BLEND_COPY;
    if (flags & LAYER_ALPHA_ADDITIVE)
        m = P_Material::BLEND_ADD;
    if (flags & LAYER_ALPHA_MULTIPLICATIVE)
        m = P_Material::BLEND_MULTIPLY;
    if (flags & LAYER_ALPHA_TEXTURE)
        m = P_Material::BLEND_TEXTURE_ALPHA;
    if (flags & LAYER_VERTEX_ALPHA)
        m = P_Material::BLEND_VERTEX_ALPHA;
    if ((flags & LAYER_ALPHA_TEXTURE) && (flags & LAYER_VERTEX_ALPHA))
        m = P_Material::BLEND_VERTEX_AND_TEXTURE_ALPHA;
    return m;
}

stTextureHold::~stTextureHold()
{
    for (MAT_TEXTURE* texture : images)
        releaseTexture(texture);
    for (MAT_TEXTURE* texture : secondaries)
        releaseTexture(texture);
    for (const stTextureAnimation& animation : animations)
        for (MAT_TEXTURE* texture : animation.frames)
            releaseTexture(texture);
}

// Each call must be matched by one releaseTexture. When the paths are already listed, the existing
// map is returned as it was first loaded: mipMaps is ignored and the callback is not called.
MAT_TEXTURE* getTexture(KF_MapCallback* callback, const char* folder, const char* fileName, const char* alphaFolder,
                        const char* alphaFileName, int mipMaps)
{
    const std::string texturePath = upperFullPath(folder, fileName);
    const std::string alphaPath = alphaFileName ? upperFullPath(alphaFolder, alphaFileName) : std::string();
    // A missing alpha file compares as an empty path, so one picture with and without alpha makes
    // two entries.
    for (MAT_TEXTURE& entry : textures())
        if (samePath(entry.texturePath, texturePath) && samePath(entry.alphaPath, alphaPath)) {
            ++entry.count;
            return &entry;
        }
    auto map = std::make_unique<P_Map>(texturePath.c_str(), alphaFileName ? alphaPath.c_str() : nullptr);
    map->setMipLevelCount(std::min(mipMaps, P_Map::MAX_MIP_LEVELS));
    if (callback)
        callback->mapLoaded(texturePath.c_str(), alphaPath.c_str(), map.get());
    map->validate();
    // Listed only now, so an exception from the callback or from validate leaves no entry behind.
    MAT_TEXTURE& entry = textures().emplace_back();
    entry.texturePath = texturePath;
    entry.alphaPath = alphaPath;
    entry.map = std::move(map);
    entry.count = 1;
    return &entry;
}

void releaseTexture(MAT_TEXTURE* texture)
{
    if (!texture || --texture->count > 0)
        return;
    // Compared by address, not by path, so exactly the entry that was handed out is erased.
    textures().remove_if([texture](const MAT_TEXTURE& entry) { return &entry == texture; });
}

int sharedTextureCount()
{
    return static_cast<int>(textures().size());
}

// No texture count changes here, because the hold itself is shared. Materials keep their order,
// which bindClonedMaterials and the animations' material indices rely on.
std::unique_ptr<stMaterialSet> cloneMaterialSet(const stMaterialSet& source)
{
    auto clone = std::make_unique<stMaterialSet>();
    clone->textures = source.textures;
    for (const auto& node : source.materials) {
        auto copy = std::make_unique<MAT_MATERIAL>();
        copy->primary = node->primary;
        copy->secondary = node->secondary;
        copy->flags = node->flags;
        copy->red = node->red;
        copy->green = node->green;
        copy->blue = node->blue;
        copy->alpha = node->alpha;
        copy->material = std::make_unique<P_Material>(*node->material);
        clone->materials.push_back(std::move(copy));
    }
    return clone;
}

void bindClonedMaterials(P_Mesh& mesh, const stMaterialSet& source, const stMaterialSet& clone)
{
    // Polygons and vertices come in runs of one material: the last answer is tried first.
    P_Material* asked = nullptr;
    P_Material* answer = nullptr;
    const auto counterpart = [&](P_Material* material) -> P_Material* {
        if (material == asked)
            return answer;
        // The material itself is the default answer, so one that is not in the source set stays on
        // the mesh unchanged.
        asked = answer = material;
        for (size_t i = 0; i < source.materials.size(); ++i)
            if (source.materials[i]->material.get() == material) {
                answer = clone.materials[i]->material.get();
                break;
            }
        return answer;
    };
    P_SourceData& data = *mesh.getSourceData();
    P_VertexBuffer& vb = data.getVertexBuffer();
    for (P_PolygonBuffer::Polygon& polygon : data.getPolygonBuffer().m_pPolygon)
        polygon.material = counterpart(polygon.material);
    for (int v = 0; v < vb.getCount(); ++v)
        vb.setMaterial(v, counterpart(vb.getMaterial(v)));
}

int uploadMaterialTextures(const stMaterialSet& set)
{
    const stTextureHold& hold = *set.textures;
    for (MAT_TEXTURE* texture : hold.images)
        texture->map->addToTextureMemory();
    for (MAT_TEXTURE* texture : hold.secondaries)
        texture->map->addToTextureMemory();
    for (const stTextureAnimation& animation : hold.animations)
        for (MAT_TEXTURE* texture : animation.frames)
            texture->map->addToTextureMemory();
    return 1;
}

int textureAnimationCount(const stMaterialSet& set)
{
    return static_cast<int>(set.textures->animations.size());
}

int textureAnimationFrames(const stMaterialSet& set, int i)
{
    return i >= 0 && i < textureAnimationCount(set) ? set.textures->animations[static_cast<size_t>(i)].frameCount : 0;
}

float textureAnimationFPS(const stMaterialSet& set, int i)
{
    return i >= 0 && i < textureAnimationCount(set) ? set.textures->animations[static_cast<size_t>(i)].fps : 0.0f;
}

// The rate lives in the shared hold, so a change made through one set also shows in its clones.
void setTextureAnimationFPS(stMaterialSet& set, int i, float fps)
{
    if (i >= 0 && i < textureAnimationCount(set))
        set.textures->animations[static_cast<size_t>(i)].fps = fps;
}

int setTextureFrame(stMaterialSet& set, int i, float frame)
{
    if (i < 0 || i >= textureAnimationCount(set))
        return 0;
    const stTextureAnimation& animation = set.textures->animations[static_cast<size_t>(i)];
    const int c = animation.frameCount;
    if (c <= 0)
        return 0;
    const double whole = std::isfinite(frame) ? std::trunc(static_cast<double>(frame)) : 0.0;
    // Clamping keeps the conversion to a 64-bit integer defined and lets n be negated below
    // without overflow.
    const auto n = static_cast<int64_t>(std::clamp(whole, -1e15, 1e15));
    // Negative frames count back from the second last: -1 shows frame c - 2.
    const int shown = n >= 0 ? static_cast<int>(n % c) : c - static_cast<int>((-n) % c) - 1;
    // The index stays within 0 to c - 1: with c = 4, frame 5 gives 1, -3 gives 4 - 3 - 1 = 0 and
    // -4 gives 4 - 0 - 1 = 3.
    P_Map* map = animation.frames[static_cast<size_t>(shown)]->map.get();
    for (int use : animation.uses) {
        const MAT_MATERIAL& node = *set.materials[static_cast<size_t>(use)];
        // Layer 1 is used only when layerKind is 0 and the material has a primary texture;
        // otherwise the picture goes to layer 0.
        const int layer = animation.layerKind == 0 && (node.flags & LAYER_PRIMARY_TEXTURE) ? 1 : 0;
        node.material->setTexture(layer, map);
    }
    return 1;
}

} // namespace KF

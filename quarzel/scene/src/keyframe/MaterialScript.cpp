/*
 * Gives the polygons of a set of meshes their materials and texture coordinates, as a script and a
 * QZS library direct. Applier::run reads the source block, loads the library and its images, then
 * lets each apply block pick meshes; assign finds the library polygon for each face by its corner
 * positions and sets material and coordinates. Materials are collected in the material set and
 * shared between rules that ask for the same look. Texture animations come last, because they
 * refer to finished materials by index. Bad input ends the run with an exception.
 */
#include "scene/keyframe/MaterialScript.h"

#include "QZSFaceIndex.h"
#include "scene/keyframe/KF_Exception.h"
#include "scene/keyframe/KF_VirtualObject.h"
#include "scene/keyframe/ParallelFor.h"
#include "scene/keyframe/QZSLibrary.h"
#include "scene/WildcardMatch.h"

#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Mesh.h>
#include <yr_core/R_File.h>
#include <yr_core/R_Memory.h>
#include <yr_core/R_Script.h>
#include <yr_core/R_System.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace KF {

namespace {

// Size of a script text field with its terminator, so 127 characters fit. The length checks on
// names and paths refuse a size of kField or more for the same reason.
constexpr size_t kField = 128;

// Names compared without case and trailing blanks.
bool sameName(const char* a, const char* b)
{
    // Only spaces at the end are dropped: "Hull  " equals "HULL", but " Hull" does not. The
    // characters go through unsigned char because tolower is undefined for negative values.
    size_t la = std::strlen(a), lb = std::strlen(b);
    while (la && a[la - 1] == ' ')
        --la;
    while (lb && b[lb - 1] == ' ')
        --lb;
    if (la != lb)
        return false;
    for (size_t i = 0; i < la; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A name as sameName sees it: trailing blanks dropped, lower case; two names are the same when
// these are equal.
std::string foldedName(const char* name)
{
    std::string text = name;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool hasWildcard(const char* text)
{
    return std::strpbrk(text, "*?") != nullptr;
}

// The suffix appended unless the name already ends with it (name comparison).
std::string withSuffix(const char* name, const char* suffix)
{
    // "Ship" becomes "Ship.qzs", while "Ship.QZS " only loses its blank. The size test comes
    // first, since a name shorter than the suffix would put the tail pointer before the start of
    // the text.
    const size_t n = std::strlen(suffix);
    std::string text = name;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    if (text.size() < n || !sameName(text.c_str() + text.size() - n, suffix))
        text += suffix;
    return text;
}

// The accepted integer conversion of a frame-file pattern: one of %d %i %u %x %X with flags
// and width, besides any number of %%. Anything else would let a data file choose what printf
// reads.
bool isFramePattern(const char* pattern)
{
    // "fire%03d.tga" passes with 0 as a flag, 3 as the width and d as the conversion; "%s", "%.2d"
    // and "%ld" fail. A pattern with no conversion passes too, and the frame loop then catches it
    // when a second frame gets the first one's name.
    int conversions = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // strchr also finds the terminating zero, so *p is tested first; without that, a pattern
        // ending in "%" would be read past its end.
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (!*p || !std::strchr("diuxX", *p))
            return false;
        ++conversions;
    }
    return conversions <= 1;
}

std::string framePath(const char* pattern, unsigned number)
{
    // A width in the pattern can ask for more characters than fit; snprintf then cuts the text at
    // 255 characters instead of overrunning the buffer.
    char text[kField * 2];
    // The pattern holds at most one integer conversion (checked by isFramePattern).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, pattern, number);
#pragma GCC diagnostic pop
    return text;
}

// Landing place for the parsed source block. The parse table holds the address and size of each
// array, so a field and its table row must change together.
struct SourceKeys {
    char qzs[kField] = {};
    char textures[kField] = {};
    char shared[kField] = {};
    int mipmaps = 8;
};

// Raw values of an apply or default block, still text where readRule has to choose between
// keywords. One instance may be parsed into twice, first from the default block and then from the
// apply block, so the second pass must find the first one's values intact.
struct ApplyKeys {
    char object[kField] = {}, target[kField] = {}, material[kField] = {};
    char primary[kField] = {};
    uint32_t color = 0, alpha = 0;
    char secondary[kField] = {}, texture2[kField] = {}, alphamap2[kField] = {};
    char combine[kField] = {}, shading[kField] = {}, alphamode[kField] = {}, srcblend[kField] = {}, dstblend[kField] = {};
    int vertexalpha = 0, hideobject = 0, hidepolygons = 0, fogging = 0, culling = 1;
};

// Raw values of one texture animation block. They are read once to check ranges and again to load
// the frames.
struct AnimKeys {
    uint32_t index = 0;
    char target[kField] = {}, source[kField] = {}, sourcealpha[kField] = {};
    uint32_t start = 0, frames = 0;
    float fps = 10;
};

// One interpreted [Apply] block.
struct Rule {
    // Combination of LAYER_ bits. Together with the color bytes and the secondary texture it
    // decides whether two rules can share a material, so anything that changes the look must be
    // part of that comparison in getMaterial.
    uint32_t flags = 0;
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool textured = false;
    // Not owned by the rule: the pointer is also recorded in the set's texture hold. Null when the
    // rule has no secondary layer.
    MAT_TEXTURE* secondary = nullptr;
    bool hideObject = false;
    // Library material the rule is limited to; empty means polygons of every library material.
    std::string material;
};

// Does the work of one script in one call of run. It keeps references to the object, set, meshes
// and script, so all of them must outlive it.
class Applier {
public:
    Applier(KF_VirtualObject& object, stMaterialSet& set, const stMeshSet& meshes, R_Script& script)
        : m_object(object), m_set(set), m_meshes(meshes), m_script(script), m_nesting(script.staticNesting())
    {
        // Same order as meshes.meshes, so one index serves the names, the meshes and the records.
        for (const P_Mesh* mesh : meshes.meshes)
            m_meshNames.push_back(foldedName(mesh->getName()));
    }

    void run()
    {
        // One source block and at least one apply block are needed, the default block may appear
        // once, and texture animations are optional. readSource and applyBlock count on this when
        // they ask for block 0.
        const R_Script::BlockCount blocks[] = {
            {"source", 1, 1}, {"apply", 1, -1}, {"default", 0, 1}, {"animtexture", 0, -1}, {nullptr, 0, 0}};
        m_script.blockCheck(blocks, false);
        readSource();
        // The library lives only as long as this call; m_library merely borrows it. The four
        // passes that follow come before indexParts and the rules, because the face indexes and
        // name matches must see the triangles, winding, mapping and names in their final state.
        auto library = readQZS(m_qzs.c_str());
        keepMaterialTriangles(*library);
        flipQZSWinding(*library);
        normalizeQZSMapping(*library);
        trimQZSNames(*library);
        m_library = library.get();
        readImages();
        indexParts();
        // One flag per mesh, set by rules without "Material=". Such a rule takes a mesh only while
        // the flag is clear, so the first one to match wins. Rules with "Material=" neither test
        // nor set it, which means a mesh reached by them alone is still refused below.
        std::vector<bool> received(static_cast<size_t>(m_meshes.objectCount()), false);
        const unsigned applies = m_script.count("apply");
        for (unsigned i = 0; i < applies; ++i)
            applyBlock(i, received);
        for (size_t m = 0; m < received.size(); ++m)
            if (!received[m])
                refuse(R_STR("Object \"%s\" didn't receive any material\n%s!", m_meshes.meshes[m]->getName(), m_nesting.c_str()));
        // Both refer to parts of the local library and would dangle once it is gone. The
        // animations need only the material set and the script.
        m_library = nullptr;
        m_faceIndexes.clear();
        readTextureAnimations();
    }

private:
    [[noreturn]] void refuse(const char* message) const { throwInvalidParameter(m_nesting.c_str(), message); }
    [[noreturn]] void geometry(const char* message, const char* mesh) const
    {
        // The message is itself the format and must hold two %s, first for the mesh name and then
        // for the nesting.
        throwInvalidGeometry(R_STR(message, mesh, m_nesting.c_str()));
    }

    std::string folder(const char* text) const
    {
        // "art" becomes "art\", while a text already ending in either kind of slash stays as it
        // is. The added separator counts towards the 127 characters.
        std::string f = text;
        if (f.empty() || (f.back() != '\\' && f.back() != '/'))
            f += '\\';
        if (f.size() >= kField)
            refuse("A texture folder is longer than 127 characters");
        return f;
    }

    std::string inFolder(const std::string& folder, const char* name) const
    {
        // Some callers drop the result and want only the length check: a folder of 100 characters
        // and a name of 28 make 128 and are refused.
        const std::string path = folder + name;
        if (path.size() >= kField)
            refuse(R_STR("Path \"%s\" is longer than 127 characters", path.c_str()));
        return path;
    }

    // The folder a texture opens from: the textures folder when it holds the file, else the shared one.
    const std::string& folderOf(const char* name) const
    {
        // Returns a reference to one of the two members, so no copy is made. The shared folder is
        // the answer even when it lacks the file too; nothing is checked there.
        return File->where(inFolder(m_textures, name).c_str()) != R_File::Nowhere ? m_textures : m_shared;
    }

    void readSource()
    {
        SourceKeys k;
        const R_Script::Variables table[] = {
            {"qzs", k.qzs, nullptr, R_Script::t_string, sizeof k.qzs},
            {"textures", k.textures, ".\\", R_Script::t_string, sizeof k.textures},
            {"sharedtextures", k.shared, ".\\", R_Script::t_string, sizeof k.shared},
            {"mipmaps", &k.mipmaps, "8", R_Script::t_int},
            {nullptr, nullptr, nullptr, R_Script::t_int},
        };
        m_script.parse(table, "source", 0, true);
        // A value of 1 means the full-size picture alone: readRule sets LAYER_MIPMAPS only above
        // 1.
        if (k.mipmaps < 1 || k.mipmaps > 8)
            refuse("Number of MipMaps to be generated must\nbe in range 1 to 8");
        m_mipmaps = k.mipmaps;
        // The suffix goes on before the length is checked, so a name of 124 characters without it
        // grows to 128 and is refused.
        m_qzs = withSuffix(k.qzs, ".qzs");
        if (m_qzs.size() >= kField)
            refuse("\"Qzs\" names a file longer than 127 characters");
        m_textures = folder(k.textures);
        m_shared = folder(k.shared);
    }

    void readImages()
    {
        stTextureHold& hold = *m_set.textures;
        // Each library image adds exactly one entry, in order, because assign finds an image's
        // position in the library and uses it to index hold.images. That needs hold.images to be
        // empty at the start and no image to be skipped here.
        for (const stQZSImage& image : m_library->images) {
            std::string name = image.name;
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const std::string& from = folderOf(name.c_str());
            // The alpha picture is looked for where the texture itself opens from.
            const std::string alpha = "ALPHA_" + name;
            const bool hasAlpha = File->where(inFolder(from, alpha.c_str()).c_str()) != R_File::Nowhere;
            hold.images.push_back(getTexture(m_object.getMapCallback(), from.c_str(), name.c_str(), from.c_str(),
                                             hasAlpha ? alpha.c_str() : nullptr, m_mipmaps));
        }
    }

    void parseApply(const char* block, unsigned index, ApplyKeys& k, bool useDefaults, bool withObject)
    {
        const R_Script::Variables table[] = {
            {"object", k.object, nullptr, R_Script::t_string, sizeof k.object},
            {"target", k.target, "", R_Script::t_string, sizeof k.target},
            {"material", k.material, "", R_Script::t_string, sizeof k.material},
            {"primary", k.primary, "texture", R_Script::t_string, sizeof k.primary},
            {"color", &k.color, "000000", R_Script::t_hex},
            {"alpha", &k.alpha, "00", R_Script::t_hex},
            {"secondary", k.secondary, "none", R_Script::t_string, sizeof k.secondary},
            {"texture2", k.texture2, "", R_Script::t_string, sizeof k.texture2},
            {"alphamap2", k.alphamap2, "", R_Script::t_string, sizeof k.alphamap2},
            {"surfacecombine", k.combine, "additive", R_Script::t_string, sizeof k.combine},
            {"shading", k.shading, "gouraud", R_Script::t_string, sizeof k.shading},
            {"alphamode", k.alphamode, "none", R_Script::t_string, sizeof k.alphamode},
            {"srcblend", k.srcblend, "one", R_Script::t_string, sizeof k.srcblend},
            {"dstblend", k.dstblend, "zero", R_Script::t_string, sizeof k.dstblend},
            {"vertexalpha", &k.vertexalpha, "FALSE", R_Script::t_int},
            {"hideobject", &k.hideobject, "FALSE", R_Script::t_int},
            {"hidepolygons", &k.hidepolygons, "FALSE", R_Script::t_int},
            {"fogging", &k.fogging, "FALSE", R_Script::t_int},
            {"culling", &k.culling, "TRUE", R_Script::t_int},
            {nullptr, nullptr, nullptr, R_Script::t_int},
        };
        // The first three rows are the object, target and material keys, which the default block
        // may not set; table + 3 steps over them. New rows must go below these three, or the
        // offset has to follow.
        m_script.parse(withObject ? table : table + 3, block, index, useDefaults);
    }

    Rule readRule(const ApplyKeys& k)
    {
        Rule rule;
        uint32_t& f = rule.flags;
        // Keyword values must match exactly, case included, unlike object and material names,
        // which go through sameName.
        const auto is = [](const char* value, const char* text) { return std::strcmp(value, text) == 0; };
        // The plain keywords set a layer bit and a filter bit, the "_ps" forms the layer bit
        // alone. filterFor later turns a missing filter bit into point sampling.
        if (is(k.primary, "none"))
            f |= LAYER_PRIMARY_NONE;
        else if (is(k.primary, "solid"))
            f |= LAYER_PRIMARY_SOLID;
        else if (is(k.primary, "texture"))
            f |= LAYER_PRIMARY_TEXTURE | LAYER_PRIMARY_TEXTURE_FILTERED;
        else if (is(k.primary, "texture_ps"))
            f |= LAYER_PRIMARY_TEXTURE;
        else
            refuse("\"Primary\" can only take values \"none\",\n\"solid\", \"texture\", and \"texture_ps\"\n!");
        if (is(k.secondary, "none"))
            f |= LAYER_SECONDARY_NONE;
        else if (is(k.secondary, "environment"))
            f |= LAYER_SECONDARY_ENVIRONMENT | LAYER_SECONDARY_FILTERED;
        else if (is(k.secondary, "environment_ps"))
            f |= LAYER_SECONDARY_ENVIRONMENT;
        else if (is(k.secondary, "phong"))
            f |= LAYER_SECONDARY_PHONG | LAYER_SECONDARY_FILTERED;
        else if (is(k.secondary, "phong_ps"))
            f |= LAYER_SECONDARY_PHONG;
        else
            refuse("\"Secondary\" can only take values \"none\",\n\"environment\", \"environment_ps\", \"phong\" and \"phong_ps\"\n!");
        if (is(k.combine, "additive"))
            f |= LAYER_COMBINE_ADDITIVE;
        else if (is(k.combine, "multiplicative"))
            f |= LAYER_COMBINE_MULTIPLICATIVE;
        else
            refuse("\"SurfaceCombine\" can only take values\n\"additive\" and \"multiplicative\"\n!");
        if (is(k.shading, "none"))
            f |= LAYER_SHADING_NONE;
        else if (is(k.shading, "flat"))
            f |= LAYER_SHADING_FLAT;
        else if (is(k.shading, "gouraud"))
            f |= LAYER_SHADING_GOURAUD;
        else
            refuse("\"Shading\" can only take values\"none\", \"flat\" or \"gouraud\"\n!");
        // "user" is accepted as well and sets no alpha bit at all, whereas "none" sets
        // LAYER_ALPHA_NONE. primaryBlending gets to see that difference.
        if (is(k.alphamode, "none"))
            f |= LAYER_ALPHA_NONE;
        else if (is(k.alphamode, "additive"))
            f |= LAYER_ALPHA_ADDITIVE;
        else if (is(k.alphamode, "multiplicative"))
            f |= LAYER_ALPHA_MULTIPLICATIVE;
        else if (is(k.alphamode, "alpha"))
            f |= LAYER_ALPHA_TEXTURE;
        else if (!is(k.alphamode, "user"))
            refuse("\"AlphaMode\" can only take values\n\"none\", \"alpha\", \"additive\" or \"multiplicative\"!");
        if (k.vertexalpha)
            f |= LAYER_VERTEX_ALPHA;
        // The script speaks of culling and the flag of its opposite, so the test is inverted.
        if (!k.culling)
            f |= LAYER_DOUBLE_SIDED;
        if (k.fogging)
            f |= LAYER_FOGGING;
        if (m_mipmaps > 1)
            f |= LAYER_MIPMAPS;
        if (k.hidepolygons)
            f |= LAYER_HIDE_POLYGONS;
        // The color is written as RRGGBB: FF8000 gives red 255, green 128 and blue 0. Each cast
        // keeps the low eight bits, so digits above the sixth have no effect.
        rule.red = static_cast<uint8_t>(k.color >> 16);
        rule.green = static_cast<uint8_t>(k.color >> 8);
        rule.blue = static_cast<uint8_t>(k.color);
        rule.alpha = static_cast<uint8_t>(k.alpha);
        rule.textured = (f & LAYER_PRIMARY_TEXTURE) != 0;
        rule.hideObject = k.hideobject != 0;
        rule.material = k.material;
        // The secondary texture is the same for every polygon of the rule, so it is loaded once
        // here, while the primary one depends on the library material and is chosen in assign.
        // Without "alphamap2" the alpha folder is that of the texture.
        if (!(f & LAYER_SECONDARY_NONE)) {
            const std::string& from = folderOf(k.texture2);
            const std::string& alphaFrom = *k.alphamap2 ? folderOf(k.alphamap2) : from;
            // Called for its length check alone; the path itself is not used.
            inFolder(alphaFrom, k.alphamap2);
            rule.secondary = getTexture(m_object.getMapCallback(), from.c_str(), k.texture2, alphaFrom.c_str(),
                                        *k.alphamap2 ? k.alphamap2 : nullptr, m_mipmaps);
            m_set.textures->secondaries.push_back(rule.secondary);
        }
        return rule;
    }

    int meshNamed(const char* name) const
    {
        // The first mesh with the name wins, and -1 tells the caller there is none.
        for (int m = 0; m < m_meshes.objectCount(); ++m)
            if (sameName(m_meshes.meshes[static_cast<size_t>(m)]->getName(), name))
                return m;
        return -1;
    }

    void applyBlock(unsigned index, std::vector<bool>& received)
    {
        ApplyKeys k;
        // With a default block, its values go in first and the apply block is then read without
        // built-in defaults, so keys it leaves out keep what the default block gave. Without one,
        // the built-in defaults fill the gaps.
        if (m_script.count("default")) {
            parseApply("default", 0, k, true, false);
            parseApply("apply", index, k, false, true);
        } else {
            parseApply("apply", index, k, true, true);
        }
        const Rule rule = readRule(k);
        // A wildcard in "Object=" lets many library objects each map the mesh of their own name;
        // one in "Target=" lets one object map many meshes. With both there would be no way to
        // tell which mesh takes which mapping.
        if (hasWildcard(k.object) && hasWildcard(k.target))
            refuse("Wildcard assignment only possible\nin either \"Object=\" or \"Target=\"\n");
        if (hasWildcard(k.material))
            refuse("No wildcards allowed in \"Material=\"\n");
        const bool byMaterial = *k.material != 0;
        bool applied = false;
        const auto mayTakePart = [&](int m) { return byMaterial || !received[static_cast<size_t>(m)]; };
        // Shared by both ways of matching, so that the mesh flag and the applied mark stay in step
        // with the assignment. A rule with "Material=" counts as applied once it reaches a mesh,
        // whether or not a polygon uses that material.
        const auto give = [&](int m, const st3DSMesh& faces, stQZSPart& part) {
            assign(*m_meshes.meshes[static_cast<size_t>(m)], faces, part, rule);
            applied = true;
            if (!byMaterial)
                received[static_cast<size_t>(m)] = true;
        };
        for (stQZSObject& object : m_library->objects) {
            if (object.parts.empty())
                continue;
            // No target, or a target equal to the object: each mesh takes its mapping from the
            // library object of the same name and is looked up by its own faces. An object without
            // parts was passed over above, and only its first part is used.
            if (!*k.target || !std::strcmp(k.target, k.object)) {
                if (!wildcardMatches(k.object, object.name.c_str()))
                    continue;
                const std::string name = foldedName(object.name.c_str());
                for (int m = 0; m < m_meshes.objectCount(); ++m)
                    if (mayTakePart(m) && m_meshNames[static_cast<size_t>(m)] == name)
                        give(m, *m_meshes.records[static_cast<size_t>(m)], object.parts[0]);
            } else {
                // Mapping copied to other meshes: the faces of the mesh named like the object are
                // looked up in the library, and face i of each target takes the result for face i
                // of that source. A target may therefore sit elsewhere or have another shape, as
                // long as its faces come in the same order.
                if (!sameName(object.name.c_str(), k.object))
                    continue;
                const int source = meshNamed(k.object);
                if (source < 0)
                    continue;
                const st3DSMesh& faces = *m_meshes.records[static_cast<size_t>(source)];
                for (int m = 0; m < m_meshes.objectCount(); ++m) {
                    if (!mayTakePart(m) || !wildcardMatches(k.target, m_meshes.meshes[static_cast<size_t>(m)]->getName()))
                        continue;
                    // assign uses the source's face numbers on the target, so a shorter target
                    // would be indexed past its end. A longer one passes, and its extra faces are
                    // not visited.
                    if (m_meshes.records[static_cast<size_t>(m)]->faces.size() < faces.faces.size())
                        geometry("Object \"%s\" has fewer faces than its mapping source%s!",
                                 m_meshes.meshes[static_cast<size_t>(m)]->getName());
                    give(m, faces, object.parts[0]);
                }
            }
        }
        // Blocks are counted from 0 in the code and from 1 in the message.
        if (!applied)
            refuse(R_STR("[Apply] block number %u\n\ndoesn't assign any materials!", index + 1));
    }

    // The parts the rules can give are the first parts of objects named like a mesh: their
    // indexes are built side by side before any rule runs (each reads and sorts its own part
    // alone). A part given otherwise is indexed when first given.
    void indexParts()
    {
        const std::unordered_set<std::string> meshNames(m_meshNames.begin(), m_meshNames.end());
        std::vector<stQZSPart*> parts;
        for (stQZSObject& object : m_library->objects)
            if (!object.parts.empty() && meshNames.count(foldedName(object.name.c_str())))
                parts.push_back(&object.parts[0]);
        // Sized in advance so that each task writes only its own slot and needs no lock. The map
        // is filled afterwards on one thread, since inserting into it from several at once is not
        // allowed.
        std::vector<std::unique_ptr<QZSFaceIndex>> indexes(parts.size());
        parallelFor(parts.size(), [&](size_t i) { indexes[i] = std::make_unique<QZSFaceIndex>(*parts[i]); });
        for (size_t i = 0; i < parts.size(); ++i)
            m_faceIndexes.emplace(parts[i], std::move(indexes[i]));
    }

    // Built when a part is first given, kept for the rest of the script.
    const QZSFaceIndex& faceIndex(stQZSPart& part)
    {
        // The key is the part's address, so the library's objects and parts must not move or be
        // resized while the map is in use.
        auto known = m_faceIndexes.find(&part);
        if (known == m_faceIndexes.end())
            known = m_faceIndexes.emplace(&part, std::make_unique<QZSFaceIndex>(part)).first;
        return *known->second;
    }

    void assign(P_Mesh& mesh, const st3DSMesh& record, stQZSPart& part, const Rule& rule)
    {
        const char* name = mesh.getName();
        mesh.setDrawn(!rule.hideObject);
        // An untextured rule looks the same on every polygon, so its material is made once. For a
        // textured rule it depends on the library image and is found inside the loop.
        MAT_MATERIAL* plain = rule.textured ? nullptr : getMaterial(nullptr, rule);
        MAT_MATERIAL* node = nullptr;
        // 0 could be a real material id, so lastMaterial alone cannot say whether a lookup has
        // been made; looked forces one for the first face.
        bool looked = false, assigned = false;
        int32_t lastMaterial = 0;
        P_SourceData& source = *mesh.getSourceData();
        P_VertexBuffer& vb = source.getVertexBuffer();
        const QZSFaceIndex& index = faceIndex(part);
        for (size_t i = 0; i < record.faces.size(); ++i) {
            const st3DSFace& face = record.faces[i];
            // Positions come from the loaded record, not from the engine mesh, because the
            // record's faces are what the library's polygons are matched with.
            const Vector3 corners[3] = {record.position(face.corners[0]), record.position(face.corners[1]),
                                        record.position(face.corners[2])};
            const stQZSPolygon* found = index.find(corners);
            if (!found)
                geometry("Face in object \"%s\" didn't receive full\nmapping%s!", name);
            const stQZSPolygon& polygon = *found;
            // The library material is looked up again only when the id changes.
            if (!looked || polygon.material != lastMaterial) {
                looked = true;
                lastMaterial = polygon.material;
                const stQZSMaterial* material = nullptr;
                // The loop runs to the end, so the last material with a matching id counts. The
                // image search below works the same way.
                for (const stQZSMaterial& m : m_library->materials)
                    if (m.id() == polygon.material)
                        material = &m;
                // An image id of 0 is refused even for an untextured rule that would not use the
                // image.
                if (!material || material->imageId() == 0)
                    geometry("Face in object \"%s\" has invalid QZS\nmaterial handle%s!", name);
                // A polygon that fails the name test keeps whatever an earlier rule gave it.
                // getMaterial is called only for accepted ones, so rejected library materials add
                // nothing to the set.
                assigned = rule.material.empty() || sameName(rule.material.c_str(), material->name.c_str());
                node = plain;
                if (assigned && rule.textured) {
                    size_t image = m_library->images.size();
                    for (size_t m = 0; m < m_library->images.size(); ++m)
                        if (m_library->images[m].id == material->imageId())
                            image = m;
                    if (image == m_library->images.size())
                        geometry("Face in object \"%s\" has invalid QZS\ntexture handle%s!", name);
                    node = getMaterial(m_set.textures->images[image], rule);
                }
            }
            if (!assigned)
                continue;
            P_PolygonBuffer::Polygon* target = P_Mesh::getLocalPolygon(&mesh, static_cast<int>(i));
            target->material = node->material.get();
            if (rule.flags & LAYER_HIDE_POLYGONS)
                target->flags |= P_PolygonBuffer::FLAG_SKIP;
            for (int k = 0; k < 3; ++k) {
                const P_VertexBuffer::UV uv(polygon.corners[k].u, polygon.corners[k].v);
                int vertex = target->vertices[k];
                // A vertex carries one material and one pair of coordinates, so a vertex already
                // in use cannot simply be changed. If polygon A left vertex 7 with (0,0) and
                // polygon B needs (1,0) there, B gets another vertex at the same place.
                if (vb.getMaterial(vertex)) {
                    int shared = -1, v = vertex;
                    do {
                        // Coordinates are compared exactly, and only when the rule is textured.
                        // The count is tested before getUV, since a vertex from an untextured rule
                        // may have none.
                        if (vb.getMaterial(v) == node->material.get()
                            && (!rule.textured || (vb.m_pUVCount[static_cast<size_t>(v)] > 0 && vb.getUV(v, 0).u == uv.u
                                                   && vb.getUV(v, 0).v == uv.v))) {
                            shared = v;
                            break;
                        }
                        v = vb.m_pPositionLink[static_cast<size_t>(v)];
                    } while (v != vertex);
                    if (shared < 0) {
                        // The copy joins the smoothing and position rings of the original. Without
                        // the position link, later corners could not find it for reuse, and code
                        // that moves all vertices of one place would leave it behind.
                        shared = source.duplicateVertex(vertex);
                        vb.setSmoothingLink(vertex, shared);
                        vb.setPositionLink(vertex, shared);
                    }
                    // The local vertex follows the polygon's corner, so the material and
                    // coordinates below go to the copy and not to the vertex other polygons still
                    // use.
                    target->vertices[k] = vertex = shared;
                }
                vb.setMaterial(vertex, node->material.get());
                if (rule.textured)
                    vb.setUV(vertex, 0, uv);
            }
        }
        // Runs after the last face, when the duplicates exist and carry their final values for
        // this rule.
        linkSharedCoordinates(vb);
    }

    // Vertices of one place, material and coordinates carry the coordinates together.
    static void linkSharedCoordinates(P_VertexBuffer& vb)
    {
        // Marks whole rings as done, so a ring of five vertices is handled once and not five
        // times.
        std::vector<uint8_t> visited(static_cast<size_t>(vb.getCount()), 0);
        std::vector<int> ring;
        for (int start = 0; start < vb.getCount(); ++start) {
            // A vertex alone at its place has nobody to share with.
            if (visited[static_cast<size_t>(start)] || vb.m_pPositionLink[static_cast<size_t>(start)] == start)
                continue;
            ring.clear();
            int v = start;
            do {
                visited[static_cast<size_t>(v)] = 1;
                ring.push_back(v);
                v = vb.m_pPositionLink[static_cast<size_t>(v)];
            } while (v != start);
            // Each pair of the ring is compared once. Vertices without a material, with a material
            // that takes no coordinates, or without coordinates of their own have nothing to
            // share.
            for (size_t a = 0; a < ring.size(); ++a) {
                P_Material* material = vb.getMaterial(ring[a]);
                if (!material || !material->hasTextureCoordinates() || vb.m_pUVCount[static_cast<size_t>(ring[a])] == 0)
                    continue;
                for (size_t b = a + 1; b < ring.size(); ++b)
                    if (vb.getMaterial(ring[b]) == material && vb.m_pUVCount[static_cast<size_t>(ring[b])] > 0
                        && vb.getUV(ring[b], 0).u == vb.getUV(ring[a], 0).u && vb.getUV(ring[b], 0).v == vb.getUV(ring[a], 0).v
                        && !P_VertexBuffer::isOnRing(vb.m_pUVLink, ring[a], ring[b])) {
                        // The vertex leaves its old coordinate ring before it joins the new one.
                        // Pairs already on one ring were left out by the test above, so a further
                        // call for the same mesh does not relink them.
                        vb.removeUVLink(ring[b]);
                        vb.setUVLink(ring[a], ring[b]);
                    }
            }
        }
    }

    MAT_MATERIAL* getMaterial(MAT_TEXTURE* primary, const Rule& rule)
    {
        // The search covers the whole set, so equal rules from different blocks share one
        // material. Textures are compared by pointer, not by name.
        for (const auto& node : m_set.materials)
            if (node->primary == primary && node->secondary == rule.secondary && node->flags == rule.flags
                && node->red == rule.red && node->green == rule.green && node->blue == rule.blue && node->alpha == rule.alpha)
                return node.get();
        auto node = std::make_unique<MAT_MATERIAL>();
        node->primary = primary;
        node->secondary = rule.secondary;
        node->flags = rule.flags;
        node->red = rule.red;
        node->green = rule.green;
        node->blue = rule.blue;
        node->alpha = rule.alpha;
        node->material = std::make_unique<P_Material>();
        // Taken before the move, after which node is empty. The pointer stays good while the set
        // grows, because the vector moves only the owning pointers and not the materials.
        MAT_MATERIAL* added = node.get();
        m_set.materials.push_back(std::move(node));
        KF_MaterialCallback* callback = m_object.getMaterialCallback();
        // A callback may build the material itself; when there is none, or it returns false, the
        // standard layers are built. The node is already in the set by then, so a callback that
        // looks through the set finds it.
        if (!callback
            || !callback->buildMaterial(added->material.get(), &m_set, m_object.getName(), rule.flags, primary,
                                        rule.secondary, rule.red, rule.green, rule.blue, rule.alpha))
            buildLayers(*added);
        return added;
    }

    void checkFormat(uint32_t& mode, const MAT_TEXTURE& texture, const char* use, uint32_t noAlphaMode,
                     const char* noAlphaText) const
    {
        // Mode and picture must agree on alpha, and the picture wins: an alpha mode without an
        // alpha channel falls back to noAlphaMode, and a channel under any other mode forces
        // texture alpha. The caller's mode is changed and a message logged; the script is not
        // refused.
        const bool alpha = texture.map->hasAlphaChannel();
        const bool alphaMode = mode == P_Material::BLEND_TEXTURE_ALPHA || mode == P_Material::BLEND_VERTEX_AND_TEXTURE_ALPHA;
        if (!alpha && alphaMode) {
            Sys->verbose("KF error in [%s]: Blending mode(TEXTURE_ALPHA) and map format(%s, RGB) don't match - forgot "
                         "to specify an alphamap?\n(used in object \"%s\" as a %s texture)\n",
                         m_nesting.c_str(), texture.texturePath.c_str(), m_object.getName(), use);
            Sys->verbose("%s", noAlphaText);
            mode = noAlphaMode;
        } else if (alpha && !alphaMode) {
            Sys->verbose("KF error in [%s]: Blending mode(non-TEXTURE_ALPHA) and map format(%s,%s, RGBA) don't match - "
                         "alphamap specified but not used?\n(used in object \"%s\" as a %s texture)\n",
                         m_nesting.c_str(), texture.texturePath.c_str(), texture.alphaPath.c_str(), m_object.getName(), use);
            Sys->verbose("Forced blending mode to TEXTURE_ALPHA\n");
            mode = P_Material::BLEND_TEXTURE_ALPHA;
        }
    }

    static uint32_t filterFor(bool filtered, bool mipmaps)
    {
        // With mipmaps the filter is fixed by the flag. Without them a filtered layer takes the
        // global default as it stands when the material is built.
        if (mipmaps)
            return filtered ? P_Material::FILTER_BILINEAR_MIP_POINT : P_Material::FILTER_POINT_MIP_POINT;
        return filtered ? P_Material::m_defaultFilter : P_Material::FILTER_POINT;
    }

    void buildLayers(MAT_MATERIAL& node) const
    {
        P_Material& material = *node.material;
        const uint32_t f = node.flags;
        const bool textured = f & LAYER_PRIMARY_TEXTURE, solid = f & LAYER_PRIMARY_SOLID;
        const bool secondary = f & (LAYER_SECONDARY_ENVIRONMENT | LAYER_SECONDARY_PHONG);
        // Number of texture layers announced to init, from 0 to 2: one for a primary texture and
        // one for an environment or phong map. It has to cover the layers added below.
        const int t = (textured ? 1 : 0) + (secondary ? 1 : 0);
        material.init(t, t, solid ? 1 : 0);
        uint32_t m = primaryBlending(f);
        const bool mipmaps = (f & LAYER_MIPMAPS) != 0;
        if (textured) {
            // checkFormat may replace m, and the fogging test at the end then sees the replaced
            // value.
            checkFormat(m, *node.primary, "primary", P_Material::BLEND_COPY, "Forced blending mode to COPY\n");
            material.addTextureLayer(0, 0, m, filterFor(f & LAYER_PRIMARY_TEXTURE_FILTERED, mipmaps),
                                     node.primary->map->getBitsPerTexel(), 0);
            material.setTexture(0, node.primary->map.get());
        }
        if (solid) {
            material.addSolidLayer(0, m);
            material.setSolid(0, G_Color(node.red, node.green, node.blue, node.alpha));
        }
        const bool gouraud = (f & LAYER_SHADING_GOURAUD) != 0;
        // Shading goes on top of a primary layer. When a secondary texture is the only layer, it
        // is added after that one instead, so a material gets at most one shading layer.
        if (gouraud && (textured || solid)) {
            material.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
            material.setDiffuseObject(nullptr);
        }
        if (secondary && node.secondary) {
            // Slot 0 belongs to the primary texture if there is one, which puts the secondary in
            // slot 1. Over a solid layer or on its own it takes slot 0.
            const int s = textured ? 1 : 0;
            uint32_t mode = m;
            // Combining needs something underneath. A secondary layer standing alone keeps the
            // blending worked out for the primary.
            if (textured || solid) {
                if (f & LAYER_COMBINE_ADDITIVE)
                    mode = P_Material::BLEND_ADD;
                else if (f & LAYER_COMBINE_MULTIPLICATIVE)
                    mode = P_Material::BLEND_MULTIPLY;
            }
            checkFormat(mode, *node.secondary, "secondary", P_Material::BLEND_ADD, "Forced blending mode to ADD\n");
            material.addTextureLayer(s, s, mode, filterFor(f & LAYER_SECONDARY_FILTERED, mipmaps),
                                     node.secondary->map->getBitsPerTexel(), 0);
            material.setTexture(s, node.secondary->map.get());
            material.setMappingObject(s, f & LAYER_SECONDARY_ENVIRONMENT ? P_Material::getEnvironmentMapping()
                                                                          : P_Material::getPhongMapping());
            if (gouraud && !textured && !solid)
                material.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
        }
        // Fogging needs more than the script's wish: vertex alpha rules it out, and with gouraud
        // shading it is kept only if the blending mode ended as 0.
        material.enableFogging((f & LAYER_FOGGING) && !(f & LAYER_VERTEX_ALPHA) && (m == 0 || !gouraud));
        material.setDoubleSided((f & LAYER_DOUBLE_SIDED) != 0);
        // Comes last, when all layers, textures and switches are in place.
        material.validate();
    }

    void readTextureAnimations()
    {
        const unsigned blocks = m_script.count("animtexture");
        if (!blocks)
            return;
        std::vector<stTextureAnimation>& animations = m_set.textures->animations;
        const auto parse = [&](unsigned i, AnimKeys& k) {
            const R_Script::Variables table[] = {
                {"index", &k.index, nullptr, R_Script::t_unsigned},
                {"target", k.target, nullptr, R_Script::t_string, sizeof k.target},
                {"source", k.source, nullptr, R_Script::t_string, sizeof k.source},
                {"sourcealpha", k.sourcealpha, "", R_Script::t_string, sizeof k.sourcealpha},
                {"start", &k.start, "0", R_Script::t_unsigned},
                {"frames", &k.frames, nullptr, R_Script::t_unsigned},
                {"fps", &k.fps, "10", R_Script::t_float},
                {nullptr, nullptr, nullptr, R_Script::t_int},
            };
            m_script.parse(table, "animtexture", i, true);
        };
        uint32_t largest = 0;
        // A first pass over all blocks checks the ranges and finds the largest index, so the list
        // is sized once before anything is loaded. Indexes 0 and 5 give six entries, with 1 to 4
        // left empty. The limits keep a script from asking for a huge list.
        for (unsigned i = 0; i < blocks; ++i) {
            AnimKeys k;
            parse(i, k);
            if (k.index >= 4096 || k.frames > 4096)
                refuse("Texture animation index or frame count out of range");
            largest = std::max(largest, k.index);
        }
        animations.resize(largest + 1);
        for (unsigned i = 0; i < blocks; ++i) {
            AnimKeys k;
            parse(i, k);
            // The folder that holds the target also supplies the frames, so a script cannot take
            // the target from one folder and the frames from the other.
            std::string frames = m_textures;
            std::string target = File->getFullPathName(inFolder(frames, k.target).c_str());
            if (File->where(target.c_str()) == R_File::Nowhere) {
                frames = m_shared;
                target = File->getFullPathName(inFolder(frames, k.target).c_str());
            }
            stTextureAnimation& animation = animations[k.index];
            // An entry gets its uses only at the end of a successful block and never an empty
            // list, so a filled one means the index is taken.
            if (!animation.uses.empty())
                refuse(R_STR("Texture animation index %u is\nused more than just once\n%s!", k.index, m_nesting.c_str()));
            bool asPrimary = false, asSecondary = false;
            std::vector<int> uses;
            // Uses are kept as positions in m_set.materials, so that list must not be reordered
            // afterwards. Comparison is with the full path, the form target was brought into
            // above.
            for (size_t n = 0; n < m_set.materials.size(); ++n) {
                const MAT_MATERIAL& node = *m_set.materials[n];
                const bool primary = node.primary && sameName(node.primary->texturePath.c_str(), target.c_str());
                const bool second = node.secondary && sameName(node.secondary->texturePath.c_str(), target.c_str());
                if (primary || second)
                    uses.push_back(static_cast<int>(n));
                asPrimary |= primary;
                asSecondary |= second;
            }
            if (uses.empty())
                refuse(R_STR("Can't find texture map \"%s\" to\nassign texture animation to\n%s!", target.c_str(),
                             m_nesting.c_str()));
            // The animation has a single layerKind for all its uses, so one texture cannot be
            // primary in one material and secondary in another.
            if (asPrimary && asSecondary)
                refuse(R_STR("Target texture name \"%s\" ambiguous,\nused in both textures and envmaps\n%s!",
                             target.c_str(), m_nesting.c_str()));
            const char* illDefined = R_STR("Texture map animation of block %u,\n\"%s\" is ill defined (must contain %%d or %%x)!",
                                           i + 1, k.source);
            const std::string illMessage = illDefined;
            // Must come before framePath, which hands the pattern to snprintf as its format.
            if (!isFramePattern(k.source) || (*k.sourcealpha && !isFramePattern(k.sourcealpha)))
                refuse(illMessage.c_str());
            std::vector<MAT_TEXTURE*> loaded;
            try {
                for (uint32_t f = 0; f < k.frames; ++f) {
                    // Start 10 and three frames of "fire%02d.tga" give fire10.tga, fire11.tga and
                    // fire12.tga.
                    const std::string file = framePath(k.source, k.start + f);
                    const std::string alpha = *k.sourcealpha ? framePath(k.sourcealpha, k.start + f) : std::string();
                    // A later frame with the first one's name shows that the pattern holds no
                    // number. With a single frame there is nothing to compare, so a plain file
                    // name is accepted.
                    if (f > 0 && (sameName(file.c_str(), framePath(k.source, k.start).c_str())
                                  || (*k.sourcealpha && sameName(alpha.c_str(), framePath(k.sourcealpha, k.start).c_str()))))
                        refuse(illMessage.c_str());
                    inFolder(frames, file.c_str());
                    loaded.push_back(getTexture(m_object.getMapCallback(), frames.c_str(), file.c_str(), frames.c_str(),
                                                *k.sourcealpha ? alpha.c_str() : nullptr, m_mipmaps));
                }
            } catch (...) {
                // The list holds bare pointers, so frames loaded before the failure have to be
                // released by hand. After the move below, they belong to the animation.
                for (MAT_TEXTURE* texture : loaded)
                    releaseTexture(texture);
                throw;
            }
            animation.frames = std::move(loaded);
            animation.frameCount = static_cast<int>(k.frames);
            animation.fps = k.fps;
            animation.uses = std::move(uses);
            // 1 when the animated texture is the primary layer, 0 when it is the secondary; the
            // checks above leave exactly one of the two.
            animation.layerKind = asPrimary ? 1 : 0;
        }
    }

    KF_VirtualObject& m_object;
    stMaterialSet& m_set;
    const stMeshSet& m_meshes;
    std::vector<std::string> m_meshNames;  // folded, for matching library objects
    R_Script& m_script;
    std::string m_nesting;
    std::string m_qzs, m_textures, m_shared;
    int m_mipmaps = 8;
    // Borrowed from run and null outside the time the rules are applied.
    stQZSLibrary* m_library = nullptr;
    std::unordered_map<const stQZSPart*, std::unique_ptr<QZSFaceIndex>> m_faceIndexes;
};

} // namespace

void applyMaterialScript(KF_VirtualObject& object, stMaterialSet& set, const stMeshSet& meshes, R_Script& script)
{
    // A refusal leaves run by exception, and what earlier rules did to the meshes and the set is
    // not undone.
    Applier(object, set, meshes, script).run();
}

void hideUnmaterialedMeshes(const stMeshSet& meshes)
{
    // Clears the two lowest flag bits of every mesh in the set and keeps the others. No material
    // is looked at here, so the choice of meshes is the caller's.
    for (P_Mesh* mesh : meshes.meshes)
        mesh->setFlags(mesh->getFlags() & ~0x3u);
}

} // namespace KF

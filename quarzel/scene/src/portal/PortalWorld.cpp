// Reading a world file and building its engine objects.
#include "scene/portal/PortalWorld.h"

#include "scene/portal/WorldArchive.h"

#include <px_core/G_Image.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_SpotLight.h>
#include <yr_core/M_LUTInverseSqrt.h>
#include <yr_core/R_Allocation.h>
#include <yr_core/R_File.h>
#include <yr_core/R_System.h>

#include <cctype>
#include <map>
#include <unordered_map>

using Vec3 = PortalWorld::Vec3;

namespace {

// The fewest bytes of the records: bounds for the counts before anything is allocated.
constexpr size_t TEXTURE_BYTES = 5;
constexpr size_t MATERIAL_SET_BYTES = 5;
// The two names count one byte each, the least a string takes; then four bytes of flags and 24 of
// stored values. The optional alpha name is left out, since a material without bit 0 of its flags
// has none.
constexpr size_t MATERIAL_BYTES = 2 + 4 + 24;
constexpr size_t ITEM_BYTES = 4;
constexpr size_t EXIT_BYTES = 24;
constexpr size_t POINT_BYTES = 12;
// Six doubles for normal and point make 48 bytes, and the two child indices add 8.
constexpr size_t NODE_BYTES = 56;
constexpr size_t VERTEX_BYTES = 12;
// In reading order: edge and triangle counts, two names of at least one byte, three colour bytes,
// light factor, light range, surface kind and light direction, 37 bytes in all. Edges, triangles
// and lightmap data are not counted, so a polygon without them still passes the bound.
constexpr size_t POLYGON_BYTES = 4 + 4 + 2 + 3 + 4 + 4 + 4 + 12;
constexpr size_t EDGE_BYTES = 8;
constexpr size_t TRIANGLE_BYTES = 12 + 48;

// Names are compared without regard to case: look-ups go by the lower-case form.
std::string nameKey(const std::string& name)
{
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The materials every polygon material copies, one per surface kind (none for the invisible
// kind), with their two 4 x 4 placeholder maps; shared by all worlds, made by the first mesh
// record and freed with the last.
struct BaseMaterials {
    std::unique_ptr<P_Material> slots[PortalWorld::SURFACE_KINDS];
    std::unique_ptr<P_Map> placeholder;       // A
    std::unique_ptr<P_Map> placeholderAlpha;  // B: with an alpha channel
    int references = 0;

    // Makes the placeholders before the materials, because the slots keep plain pointers to them.
    // If something throws halfway, the slots filled so far stay, and the caller has to call
    // free().
    void build(uint32_t filter, int bits)
    {
        G_Image grey(4, 4);
        for (unsigned i = 0; i < 16; ++i)
            grey.getPixels()[i] = G_Color(128, 128, 128, 255);
        placeholder = std::make_unique<P_Map>(&grey);
        placeholder->setBitsPerTexel(bits);
        placeholder->validate();
        placeholderAlpha = std::make_unique<P_Map>(&grey);
        placeholderAlpha->setBitsPerTexel(bits);
        placeholderAlpha->setAlphaChannel(true);
        placeholderAlpha->validate();

        // Makes one base material. With two layers, the second reads coordinate set 1 and starts
        // with the same placeholder as the first; readPolygon later puts the real maps into its
        // own copy.
        const auto slot = [&](int kind, int layers, int sets, uint32_t blending, P_Map* map, bool doubleSided,
                              P_ActionObject* mapping = nullptr) {
            auto m = std::make_unique<P_Material>();
            m->init(layers, sets, 1);
            m->addTextureLayer(0, 0, blending, filter, bits, 0);
            m->setTexture(0, map);
            if (layers == 2) {
                m->addTextureLayer(1, 1, 0x400000, filter, bits, 0);
                m->setTexture(1, map);
            }
            m->setDoubleSided(doubleSided);
            if (mapping)
                m->setMappingObject(0, mapping);
            m->validate();
            slots[kind] = std::move(m);
        };
        slot(PortalWorld::LIGHTMAPPED, 2, 2, 0, placeholder.get(), false);
        slot(PortalWorld::ADDITIVE, 1, 1, 0x200000, placeholder.get(), true);
        slot(PortalWorld::MULTIPLY, 1, 1, 0x400000, placeholder.get(), true);
        // One layer but two coordinate sets, so buildTriangles writes both sets for these polygons
        // just as it does for lightmapped ones.
        slot(PortalWorld::TEXTURE_ALPHA, 1, 2, 0x800000, placeholderAlpha.get(), true);
        slot(PortalWorld::PHONG, 1, 1, 0, placeholder.get(), false, P_Material::getPhongMapping());
        slot(PortalWorld::ENVIRONMENT, 1, 1, 0, placeholder.get(), false, P_Material::getEnvironmentMapping());
    }

    // Materials go before the placeholder maps they point to.
    void free()
    {
        for (auto& s : slots)
            s.reset();
        placeholder.reset();
        placeholderAlpha.reset();
    }
};

// The count in references goes up in the stMesh constructor and down in its destructor, so base
// materials exist whenever a mesh record does, and readPolygon can copy a slot without checking
// that it was built.
BaseMaterials g_base;
// The settings the base materials take when the first mesh record builds them.
uint32_t g_baseFilter = PortalWorld::DEFAULT_FILTER;
int g_baseBits = 1;
int g_meshesRead = 0;  // over the program's life, for the log

}  // namespace

// ---- Records ----

PortalWorld::stTexture::stTexture() = default;
// These are defined here, where the engine headers are included, because destroying a unique_ptr
// needs the complete type it points to.
PortalWorld::stTexture::~stTexture() = default;
PortalWorld::E_Material::E_Material() = default;
PortalWorld::E_Material::~E_Material() = default;
PortalWorld::stRoomLight::stRoomLight() = default;
PortalWorld::stRoomLight::~stRoomLight() = default;

PortalWorld::stMesh::stMesh()
{
    // Only the step from 0 to 1 builds; later meshes just add a reference, so a changed filter or
    // bit depth has no effect while a mesh of any world is alive.
    if (g_base.references++ == 0) {
        try {
            g_base.build(g_baseFilter, g_baseBits);
        } catch (...) {
            // A constructor that throws gets no destructor call, so the partial build and the
            // reference are taken back here. Otherwise the count would stay at 1 and the next mesh
            // would use slots that were never filled.
            g_base.free();
            --g_base.references;
            throw;
        }
    }
}

PortalWorld::stMesh::~stMesh()
{
    // Users go before what they use: the mesh points to its polygon materials, the materials to
    // the lightmaps. The base materials are released last.
    object.reset();
    materials.clear();
    lightmaps.clear();
    if (--g_base.references == 0)
        g_base.free();
}

PortalWorld::stRoom::~stRoom()
{
    // The objects are taken out of their parents before anything is destroyed. A record has no
    // object yet when reading it failed before the mesh was built, hence the test.
    for (const std::unique_ptr<stMesh>& mesh : meshes)
        if (mesh->object)
            mesh->object->remove();
    lights.clear();
    exits.clear();
    // The attached children leave their parent first.
    for (auto it = meshes.rbegin(); it != meshes.rend(); ++it)
        it->reset();
}

// Walks the tree from the root, going to the front child when the point is on or before the plane
// and to the back child otherwise. Leaving through a missing front child means inside, through a
// missing back child outside. With a single node at the origin and normal (0, 1, 0), a point at y
// = 2 gives s = 2 and is inside, while y = -1 is outside. A room without a root contains nothing.
bool PortalWorld::stRoom::containsPoint(const Vec3& p) const
{
    // The test runs in double precision, as the nodes store doubles.
    const M_Vector3Template<double> q(p.x, p.y, p.z);
    // A well-formed tree ends within its node count; a cycle means outside.
    const stBspNode* node = root;
    for (size_t steps = 0; node && steps <= nodes.size(); ++steps) {
        const double s = M_Vector3Template<double>::dot(q - node->point, node->normal);
        // A point exactly on a plane gives s = 0 and counts as being in front of it.
        if (s >= 0.0) {
            if (!node->front)
                return true;
            node = node->front;
        } else {
            if (!node->back)
                return false;
            node = node->back;
        }
    }
    return false;
}

// The room's own mesh is the first in the list, which readRoom ensures by reading it before the
// other children. The result is null for a room without meshes, and also while the own mesh's
// object has not been made yet.
P_Mesh* PortalWorld::stRoom::ownMesh() const
{
    return meshes.empty() ? nullptr : meshes.front()->object.get();
}

// ---- The world ----

PortalWorld::PortalWorld() = default;

PortalWorld::~PortalWorld()
{
    // Going through clear() fixes the order of release there, whatever order the members are
    // declared in.
    clear();
}

// Empties the world so that it can be loaded again. The order matters: polygon materials in the
// rooms and meshes hold plain pointers to texture maps, and the material sets point to the
// textures, so the textures go last.
void PortalWorld::clear()
{
    m_views.clear();
    m_touched.clear();
    m_touchedKnown = false;
    m_cameraRoom = m_lastRoom = nullptr;
    // Attached meshes and lights leave the scene with their rooms.
    m_rooms.clear();
    m_meshes.clear();
    m_materialSets.clear();
    m_textures.clear();
}

// Returns 1 on success and 0 on failure, with the reason in m_loadError. When the file itself
// can't be loaded, the function returns before clear() is reached, so the world already in memory
// stays as it was.
int PortalWorld::load(const char* fileName)
{
    void* data = nullptr;
    size_t size = 0;
    try {
        data = File->load(fileName, &size);
    } catch (R_Exception* e) {
        m_loadError = std::string(fileName) + ": " + e->getErrorMessage();
        R_System::instance().verbose("PortalWorld: %s\n", m_loadError.c_str());
        return 0;
    }
    const int result = load(data, size, fileName);
    // The buffer belongs to this function and goes as soon as the world is built, so no record may
    // keep a pointer into it.
    R_File::free(data);
    return result;
}

// The old world is dropped before the new data is looked at, so a failed load leaves an empty
// world and not the previous one. The two failures differ: bad content arrives as an exception, a
// wrong version as a plain 0 from read().
int PortalWorld::load(const void* data, size_t size, const char* fileName)
{
    clear();
    m_loadError.clear();
    WorldArchive archive(data, size, fileName);
    int result = 0;
    try {
        orOutOfMemory([&] {
            result = read(archive);
            // Also runs after a wrong version, where it does nothing because there are no rooms.
            link(&archive);
        });
    } catch (R_Exception* e) {
        // Whatever was read goes: the world is as after a missing file.
        clear();
        m_loadError = e->getErrorMessage();
        R_System::instance().verbose("PortalWorld: %s\n", m_loadError.c_str());
        return 0;
    }
    if (!result) {
        m_loadError = archive.fileName() + ": not a world file of version 8";
        R_System::instance().verbose("PortalWorld: %s\n", m_loadError.c_str());
    }
    return result;
}

// Turns the exits' room and exit numbers into pointers. It has to wait until all rooms are read,
// since an exit may lead to a room later in the file. The pointers stay good because rooms and
// exits are held through unique_ptr. Both numbers are checked first: in a world of 3 rooms, 0 to 2
// are accepted, 3 and -1 are refused.
void PortalWorld::link(WorldArchive* archive)
{
    for (const std::unique_ptr<stRoom>& room : m_rooms)
        for (const std::unique_ptr<stExit>& exit : room->exits) {
            if (exit->targetRoomIndex < 0 || static_cast<size_t>(exit->targetRoomIndex) >= m_rooms.size())
                archive->refuse("an exit leads to room %d of %zu", exit->targetRoomIndex, m_rooms.size());
            stRoom* target = m_rooms[static_cast<size_t>(exit->targetRoomIndex)].get();
            if (exit->targetExitIndex < 0 || static_cast<size_t>(exit->targetExitIndex) >= target->exits.size())
                archive->refuse("an exit names exit %d of a room with %zu", exit->targetExitIndex,
                                target->exits.size());
            exit->targetRoom = target;
            exit->targetExit = target->exits[static_cast<size_t>(exit->targetExitIndex)].get();
        }
}

// ---- The reader ----

// The state of the load in progress: the current room (none before the first room of this
// file), the mesh being read, its engine vertices' source indices.
class PortalWorld::Reader {
public:
    Reader(PortalWorld& world, WorldArchive& in) : m_world(world), m_in(in) {}

    void readTextures();
    void readMaterialSets();
    void readItems();

private:
    struct Triangle {
        int32_t corner[3];  // engine vertices
        int32_t source[3];  // source vertices
        float uv0[6];
        float uv1[6];
    };
    struct Polygon {
        E_Material* material = nullptr;
        // Points into the mesh's materials list; stays null for an invisible polygon, which is why
        // readMesh skips those before building triangles.
        P_Material* engineMaterial = nullptr;
        std::vector<int32_t> edgeStarts;  // source index of each edge's first vertex
        std::vector<Triangle> triangles;
        // All three at zero means that the polygon gives no light.
        uint8_t lightColor[3] = {};
        float lightFactor = 0.0f;
        float lightRange = 0.0f;
        int32_t surfaceKind = 0;
        Vec3 lightDirection;
    };

    void readMaterial(E_Material& material);
    stTexture* findTexture(const std::string& name) const;
    void readRoom(stRoom& room);
    void readMesh(stMesh& mesh);
    void readPolygon(stMesh& mesh, uint32_t vertexCount, Polygon& polygon);
    E_Material* findMaterial(const std::string& setName, const std::string& materialName) const;
    void buildTriangles(const Polygon& polygon, P_Mesh& object, const std::vector<Vec3>& vertices);
    void createPolygonLight(const Polygon& polygon, stMesh& mesh, const Vec3& position,
                            const M_Matrix3Template<float>& rotation, const std::vector<Vec3>& vertices);

    void indexMaterials();

    PortalWorld& m_world;
    WorldArchive& m_in;
    // The first texture, set and material of each name; a polygon naming none of its set's
    // materials takes the first material of the first set that has one.
    std::unordered_map<std::string, stTexture*> m_texturesByName;
    std::unordered_map<std::string, const stMaterialSet*> m_setsByName;
    std::unordered_map<const stMaterialSet*, std::unordered_map<std::string, E_Material*>> m_materialsBySet;
    E_Material* m_fallbackMaterial = nullptr;
    // Combined colour and alpha maps by texture pair, so materials naming the same two textures
    // share one map. This table lasts only for the load; afterwards the materials keep the maps
    // alive.
    std::map<std::pair<const stTexture*, const stTexture*>, std::shared_ptr<P_Map>> m_alphaMaps;
    stRoom* m_currentRoom = nullptr;
    std::vector<int32_t> m_sourceIndex;  // engine vertex -> source vertex of the mesh being read
    std::vector<int32_t> m_vertexMap;    // source vertex -> engine vertex of the polygon being read
};

// Returns 0 for another version before anything is created. The order of the three steps is fixed
// by the file and by need: materials look up textures by name, and polygons look up materials.
int PortalWorld::read(WorldArchive& in)
{
    if (in.readInt() != VERSION)
        return 0;
    // Must be set before the first mesh record is made, because that is when the base materials
    // take them.
    g_baseFilter = m_filterMode;
    g_baseBits = m_bitsPerTexel;
    Reader reader(*this, in);
    reader.readTextures();
    reader.readMaterialSets();
    reader.readItems();
    return 1;
}

void PortalWorld::Reader::readTextures()
{
    const uint32_t count = m_in.checkCount(m_in.readInt(), TEXTURE_BYTES, "textures");
    for (uint32_t i = 0; i < count; ++i) {
        auto& texture = m_world.m_textures.emplace_back(std::make_unique<stTexture>());
        const uint32_t size = m_in.checkCount(m_in.readUnsigned(), 1, "picture bytes");
        texture->name = m_in.readString();
        // emplace keeps an existing entry, so of two textures whose names differ only in case, the
        // first one read is found. The plain pointer stays valid while m_textures grows, as the
        // vector moves only the unique_ptrs.
        m_texturesByName.emplace(nameKey(texture->name), texture.get());
        std::vector<uint8_t> data(size);
        m_in.readBytes(data.data(), size);
        G_Image picture;
        picture.loadBuffer(G_Image::FORMAT_AUTO, data.data(), data.size(), texture->name.c_str());
        texture->map = std::make_unique<P_Map>(std::move(picture));
        texture->map->setMipLevelCount(8);
        texture->map->setBitsPerTexel(m_world.m_bitsPerTexel);
        texture->map->validate();
    }
}

PortalWorld::stTexture* PortalWorld::Reader::findTexture(const std::string& name) const
{
    const auto found = m_texturesByName.find(nameKey(name));
    return found == m_texturesByName.end() ? nullptr : found->second;
}

void PortalWorld::Reader::readMaterialSets()
{
    const uint32_t sets = m_in.checkCount(m_in.readInt(), MATERIAL_SET_BYTES, "material sets");
    for (uint32_t s = 0; s < sets; ++s) {
        auto& set = m_world.m_materialSets.emplace_back(std::make_unique<stMaterialSet>());
        const int32_t count = m_in.readInt();
        set->setName = m_in.readString();
        // The count stands before the set's name in the file, so it is checked only here, when the
        // materials are next to be read.
        m_in.checkCount(count, MATERIAL_BYTES, "materials");
        for (int32_t m = 0; m < count; ++m) {
            auto& material = set->materials.emplace_back(std::make_unique<E_Material>());
            material->set = set.get();
            readMaterial(*material);
        }
    }
    // Done once all sets are complete, since the fallback and the look-ups of polygons range over
    // the whole list.
    indexMaterials();
}

// A second set of the same name can't be reached by name, but it still gets its own table and can
// still supply the fallback material if the sets before it are empty.
void PortalWorld::Reader::indexMaterials()
{
    for (const std::unique_ptr<stMaterialSet>& set : m_world.m_materialSets) {
        m_setsByName.emplace(nameKey(set->setName), set.get());
        auto& byName = m_materialsBySet[set.get()];
        for (const std::unique_ptr<E_Material>& m : set->materials)
            byName.emplace(nameKey(m->name), m.get());
        if (!m_fallbackMaterial && !set->materials.empty())
            m_fallbackMaterial = set->materials.front().get();
    }
}

// A missing colour texture ends the load, while a missing alpha texture only makes the material
// opaque.
void PortalWorld::Reader::readMaterial(E_Material& material)
{
    material.name = m_in.readString();
    const std::string textureName = m_in.readString();
    material.flags = m_in.readInt();
    std::string alphaName;
    // The alpha name is in the file only when bit 0 is set; reading it without the bit would shift
    // all that follows.
    if (material.flags & 1)
        alphaName = m_in.readString();
    for (uint32_t& value : material.stored)
        value = m_in.readUnsigned();
    material.texture = findTexture(textureName);
    if (!material.texture)
        m_in.refuse("E_Material::setTexture: map %s not found in texture list!", textureName.c_str());
    ++material.texture->useCount;
    if (material.flags & 1) {
        material.alphaTexture = findTexture(alphaName);
        if (material.alphaTexture) {
            ++material.alphaTexture->useCount;
            // The reference goes into the table itself, so filling it below also serves the next
            // material with the same pair.
            std::shared_ptr<P_Map>& shared = m_alphaMaps[{material.texture, material.alphaTexture}];
            if (!shared) {
                auto map = std::make_shared<P_Map>(&material.texture->map->getImage(),
                                                   &material.alphaTexture->map->getImage());
                map->setBitsPerTexel(m_world.m_bitsPerTexel);
                map->validate();
                shared = std::move(map);
            }
            material.alphaMap = shared;
        }
    }
    // Bit 0 ends up telling whether an alpha texture was really found. Flags of 3 whose alpha
    // texture is missing become 2.
    material.flags = material.alphaTexture ? (material.flags | 1) : (material.flags & ~1);
}

// A kind of 0 is a room with its child meshes, 1 a mesh outside the rooms' lists. Records are put
// into the world before they are read, so a failed read leaves them where clear() finds them.
void PortalWorld::Reader::readItems()
{
    const uint32_t count = m_in.checkCount(m_in.readUnsigned(), ITEM_BYTES, "items");
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t kind = m_in.readInt();
        if (kind == 0) {
            readRoom(*m_world.m_rooms.emplace_back(std::make_unique<stRoom>()));
        } else if (kind == 1) {
            readMesh(*m_world.m_meshes.emplace_back(std::make_unique<stMesh>()));
        }
    }
}

void PortalWorld::Reader::readRoom(stRoom& room)
{
    // Set before the meshes are read, because their polygon lights are added to this room. It
    // stays set afterwards, so a later mesh among the items puts its lights into the last room
    // read.
    m_currentRoom = &room;
    const uint32_t children = m_in.readUnsigned();
    const uint32_t exits = m_in.checkCount(m_in.readUnsigned(), EXIT_BYTES, "exits");
    R_System::instance().verbose("Loading room with %d children, %d exits\n", children, exits);
    for (uint32_t e = 0; e < exits; ++e) {
        stExit& exit = *room.exits.emplace_back(std::make_unique<stExit>());
        exit.room = &room;
        exit.normal.x = m_in.readFloat();
        exit.normal.y = m_in.readFloat();
        exit.normal.z = m_in.readFloat();
        const uint32_t points = m_in.readUnsigned();
        exit.targetRoomIndex = m_in.readInt();
        exit.targetExitIndex = m_in.readInt();
        m_in.checkCount(points, POINT_BYTES, "exit points");
        for (uint32_t p = 0; p < points; ++p) {
            const float x = m_in.readFloat(), y = m_in.readFloat(), z = m_in.readFloat();
            exit.points.emplace_back(x, y, z);
        }
    }

    const uint32_t nodeCount = m_in.checkCount(m_in.readUnsigned(), NODE_BYTES, "tree nodes");
    const int32_t rootIndex = m_in.readInt();
    // Sized once, before pointers to nodes are taken. Resizing the vector later would leave root,
    // front and back dangling.
    room.nodes.resize(nodeCount);
    std::vector<std::pair<int32_t, int32_t>> links(nodeCount);
    for (uint32_t n = 0; n < nodeCount; ++n) {
        stBspNode& node = room.nodes[n];
        node.normal.x = m_in.readDouble();
        node.normal.y = m_in.readDouble();
        node.normal.z = m_in.readDouble();
        node.point.x = m_in.readDouble();
        node.point.y = m_in.readDouble();
        node.point.z = m_in.readDouble();
        links[n].first = m_in.readInt();
        links[n].second = m_in.readInt();
    }
    // An index of -1 stands for no child. With 4 nodes, 0 to 3 give a pointer, while 4 and -2 are
    // refused.
    const auto nodeAt = [&](int32_t index) -> stBspNode* {
        if (index == -1)
            return nullptr;
        if (index < 0 || static_cast<uint32_t>(index) >= nodeCount)
            m_in.refuse("tree node %d of %u", index, nodeCount);
        return &room.nodes[static_cast<size_t>(index)];
    };
    room.root = nodeAt(rootIndex);
    for (uint32_t n = 0; n < nodeCount; ++n) {
        room.nodes[n].front = nodeAt(links[n].first);
        room.nodes[n].back = nodeAt(links[n].second);
    }
    room.treeLoaded = true;

    // The child count includes the room's own mesh, so 3 children means the own mesh and two more.
    if (children == 0)
        m_in.refuse("a room without its mesh");
    m_in.checkCount(children, ITEM_BYTES, "room children");
    m_in.readInt();  // the own mesh's kind, not examined
    stMesh& own = *room.meshes.emplace_back(std::make_unique<stMesh>());
    // Has to be complete before the other children: they are attached to its object, and their
    // lights and detached positions are shifted by its translation.
    readMesh(own);
    for (uint32_t c = 1; c < children; ++c) {
        const int32_t kind = m_in.readInt();
        if (kind != 1)
            m_in.refuse("a room child of kind %d", kind);
        stMesh& child = *room.meshes.emplace_back(std::make_unique<stMesh>());
        readMesh(child);
        if (!child.detached) {
            child.parent = &own;
            child.object->addTo(own.object.get());
        } else {
            // A detached child stays out of the own mesh's hierarchy and gets the offset once, as
            // a fixed position. A child at (1, 0, 0) with the own mesh at (10, 0, 0) ends up at
            // (11, 0, 0).
            const Vec3 at = child.object->getObjectToWorldMatrix().translation
                            + own.object->getObjectToWorldMatrix().translation;
            child.object->setPosition(at);
        }
    }
}

// An unknown set and an unknown material in a known set both end at the fallback. The result is
// null only when no set has any material.
PortalWorld::E_Material* PortalWorld::Reader::findMaterial(const std::string& setName,
                                                             const std::string& materialName) const
{
    if (const auto set = m_setsByName.find(nameKey(setName)); set != m_setsByName.end()) {
        const auto& byName = m_materialsBySet.at(set->second);
        if (const auto m = byName.find(nameKey(materialName)); m != byName.end())
            return m->second;
    }
    return m_fallbackMaterial;
}

// Reads all polygons before it makes the engine mesh, because the vertices are allocated in one go
// and their number is known only then. A cube of 8 source vertices and six four-sided polygons
// gives 24 engine vertices, four for each polygon.
void PortalWorld::Reader::readMesh(stMesh& mesh)
{
    m_sourceIndex.clear();
    mesh.vertexCount = m_in.checkCount(m_in.readUnsigned(), 0, "vertices");
    const uint32_t polygonCount = m_in.readUnsigned();
    mesh.detached = m_in.readUnsigned();
    R_System::instance().verbose("   Loading mesh (%d) with %d vertices, %d polys\n", g_meshesRead++,
                                 mesh.vertexCount, polygonCount);
    Vec3 position;
    position.x = m_in.readFloat();
    position.y = m_in.readFloat();
    position.z = m_in.readFloat();
    M_Matrix3Template<float> rotation;
    for (Vec3& row : rotation.row) {
        row.x = m_in.readFloat();
        row.y = m_in.readFloat();
        row.z = m_in.readFloat();
    }
    // The counts come first in the file, but position and rotation stand between them and the
    // vertices, so the size check waits until here.
    m_in.checkCount(mesh.vertexCount, VERTEX_BYTES, "vertices");
    std::vector<Vec3> vertices(mesh.vertexCount);
    for (Vec3& v : vertices) {
        v.x = m_in.readFloat();
        v.y = m_in.readFloat();
        v.z = m_in.readFloat();
    }
    m_in.checkCount(polygonCount, POLYGON_BYTES, "polygons");
    // Starts with no source vertex mapped; readPolygon relies on this and restores it before it
    // returns normally.
    m_vertexMap.assign(mesh.vertexCount, -1);
    std::vector<Polygon> polygons(polygonCount);
    for (Polygon& polygon : polygons)
        readPolygon(mesh, mesh.vertexCount, polygon);

    mesh.object = std::make_unique<P_Mesh>();
    P_Mesh& object = *mesh.object;
    if (!m_sourceIndex.empty())
        object.allocateVertex(static_cast<int>(m_sourceIndex.size()));
    P_VertexBuffer& buffer = object.getSourceData()->getVertexBuffer();
    for (size_t k = 0; k < m_sourceIndex.size(); ++k)
        buffer.getVertexStructure(static_cast<int>(k)).position = vertices[static_cast<size_t>(m_sourceIndex[k])];
    for (const Polygon& polygon : polygons) {
        // An invisible polygon has neither triangles nor light, though the vertices of its outline
        // were already counted in m_sourceIndex.
        if (polygon.surfaceKind == INVISIBLE)
            continue;
        buildTriangles(polygon, object, vertices);
        // The light gets position and rotation as arguments because the object is given them only
        // further down.
        if (polygon.lightColor[0] || polygon.lightColor[1] || polygon.lightColor[2])
            createPolygonLight(polygon, mesh, position, rotation, vertices);
    }
    // Needs the triangles in place, so it follows the loop.
    object.getSourceData()->calculateNormals();
    object.calculateBoundingVolumes();
    object.setPosition(position);
    object.setOrientation(rotation);
    object.invalidateMatrices();
}

// Reads one polygon in file order, numbers its engine vertices and makes its material. How much
// follows the light direction depends on the surface kind: only lightmapped polygons go on with
// lightmap data, so each early return must leave the stream exactly at the next record.
void PortalWorld::Reader::readPolygon(stMesh& mesh, uint32_t vertexCount, Polygon& polygon)
{
    const uint32_t edges = m_in.readUnsigned();
    const uint32_t triangles = m_in.readUnsigned();
    const std::string setName = m_in.readString();
    const std::string materialName = m_in.readString();
    polygon.material = findMaterial(setName, materialName);
    if (!polygon.material)
        m_in.refuse("a polygon with no material to fall back on");

    // Engine vertices: one per distinct source vertex of the outline, in edge order.
    m_in.checkCount(edges, EDGE_BYTES, "edges");
    std::vector<int32_t> used;
    polygon.edgeStarts.reserve(edges);
    for (uint32_t e = 0; e < edges; ++e)
        for (int end = 0; end < 2; ++end) {
            const uint32_t x = m_in.readUnsigned();
            if (x >= vertexCount)
                m_in.refuse("vertex %u of %u", x, vertexCount);
            if (end == 0)
                polygon.edgeStarts.push_back(static_cast<int32_t>(x));
            // For edges (5,6), (6,7), (7,5) on an empty mesh, source vertices 5, 6 and 7 become
            // engine vertices 0, 1 and 2. The repeated ends find their entry set and add nothing.
            if (m_vertexMap[x] == -1) {
                m_vertexMap[x] = static_cast<int32_t>(m_sourceIndex.size());
                m_sourceIndex.push_back(static_cast<int32_t>(x));
                used.push_back(static_cast<int32_t>(x));
            }
        }
    m_in.checkCount(triangles, TRIANGLE_BYTES, "triangles");
    polygon.triangles.resize(triangles);
    for (Triangle& t : polygon.triangles) {
        for (int c = 0; c < 3; ++c) {
            const int32_t i = m_in.readInt();
            if (i < 0 || static_cast<uint32_t>(i) >= vertexCount)
                m_in.refuse("vertex %d of %u", i, vertexCount);
            // Such a corner has no engine vertex in this polygon, and -1 would be used as an index
            // later.
            if (m_vertexMap[static_cast<size_t>(i)] == -1)
                m_in.refuse("a triangle corner outside its polygon's outline");
            t.source[c] = i;
            t.corner[c] = m_vertexMap[static_cast<size_t>(i)];
        }
        for (float& f : t.uv0)
            f = m_in.readFloat();
        for (float& f : t.uv1)
            f = m_in.readFloat();
    }
    // The next polygon's outline makes vertices of its own.
    for (int32_t x : used)
        m_vertexMap[static_cast<size_t>(x)] = -1;

    for (uint8_t& c : polygon.lightColor)
        c = m_in.readByte();
    polygon.lightFactor = m_in.readFloat();
    polygon.lightRange = m_in.readFloat();
    polygon.surfaceKind = m_in.readInt();
    if (polygon.surfaceKind < 0 || polygon.surfaceKind >= SURFACE_KINDS)
        m_in.refuse("surface kind %d", polygon.surfaceKind);
    polygon.lightDirection.x = m_in.readFloat();
    polygon.lightDirection.y = m_in.readFloat();
    polygon.lightDirection.z = m_in.readFloat();
    if (polygon.surfaceKind == INVISIBLE)
        return;

    const E_Material& material = *polygon.material;
    // A lightmapped polygon whose material has an alpha texture takes the alpha slot instead.
    // surfaceKind itself stays unchanged, so the lightmap data in the file is still read below.
    const int slot = polygon.surfaceKind == LIGHTMAPPED && material.alphaTexture ? TEXTURE_ALPHA : polygon.surfaceKind;
    // Each polygon gets its own copy, so setting its maps leaves the base material and the other
    // polygons as they are.
    auto& copy = mesh.materials.emplace_back(std::make_unique<P_Material>(*g_base.slots[slot]));
    polygon.engineMaterial = copy.get();
    if (polygon.surfaceKind != LIGHTMAPPED) {
        copy->setTexture(0, material.texture->map.get());
        return;
    }
    const int32_t width = m_in.readInt();
    const int32_t height = m_in.readInt();
    const uint32_t size = m_in.checkCount(m_in.readInt(), 1, "lightmap bytes");
    std::vector<uint8_t> data(size);
    m_in.readBytes(data.data(), size);
    if (width < 0 || height < 0)
        m_in.refuse("a lightmap of %d x %d", width, height);
    G_Image lightmap;
    lightmap.loadBuffer(G_Image::FORMAT_AUTO, data.data(), data.size(), "lightmap");
    auto& map = mesh.lightmaps.emplace_back(std::make_unique<P_Map>(std::move(lightmap)));
    map->setMipLevelCount(1);
    map->setBitsPerTexel(m_world.m_bitsPerTexel);
    map->validate();
    if (material.alphaTexture) {
        // The alpha slot has a single layer, so the combined map is the only one set.
        copy->setTexture(0, material.alphaMap.get());
    } else {
        copy->setTexture(0, material.texture->map.get());
        copy->setTexture(1, map.get());
    }
}

void PortalWorld::Reader::buildTriangles(const Polygon& polygon, P_Mesh& object, const std::vector<Vec3>& vertices)
{
    P_VertexBuffer& buffer = object.getSourceData()->getVertexBuffer();
    const bool twoSets = polygon.engineMaterial->getCoordinateSetCount() > 1;
    for (const Triangle& t : polygon.triangles) {
        const Vec3& a = vertices[static_cast<size_t>(t.source[0])];
        const Vec3 ab = vertices[static_cast<size_t>(t.source[1])] - a;
        const Vec3 ac = vertices[static_cast<size_t>(t.source[2])] - a;
        const Vec3 n(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        // The length of n is twice the triangle's area. Corners (0,0,0), (1,0,0), (2,0,0) give n =
        // 0 and are skipped; with (0,1,0) as the third corner the length is about 1. Writing the
        // test as a negated >= also skips a NaN.
        if (!(M_fastSqrt(Vec3::dot(n, n)) >= 1e-8f))
            continue;
        P_PolygonBuffer::Polygon* p = object.allocatePolygon(3, polygon.engineMaterial, 1);
        for (int c = 0; c < 3; ++c) {
            const int vertex = object.getSourceData()->getLocalVertexMap()[static_cast<size_t>(t.corner[c])];
            p->vertices[c] = vertex;
            // A vertex can hold one material because no two polygons share engine vertices.
            buffer.setMaterial(vertex, polygon.engineMaterial);
            // Corner c takes floats 2c and 2c + 1, so corner 2 takes 4 and 5. Triangles sharing a
            // vertex write to the same place, and the last one counts.
            buffer.setUV(vertex, 0, P_VertexBuffer::UV(t.uv0[2 * c], t.uv0[2 * c + 1]));
            if (twoSets)
                buffer.setUV(vertex, 1, P_VertexBuffer::UV(t.uv1[2 * c], t.uv1[2 * c + 1]));
        }
    }
}

// Places a spot light at the centre of the polygon's outline and hands it to the current room,
// which owns it from then on.
void PortalWorld::Reader::createPolygonLight(const Polygon& polygon, stMesh& mesh, const Vec3& position,
                                             const M_Matrix3Template<float>& rotation,
                                             const std::vector<Vec3>& vertices)
{
    if (!m_currentRoom) {
        // A mesh before any room of its file has no room to light: the light is dropped.
        R_System::instance().verbose("PortalWorld: %s: a light of a mesh before any room is dropped\n",
                                     m_in.fileName().c_str());
        return;
    }
    Vec3 centre;
    for (int32_t x : polygon.edgeStarts)
        centre = centre + vertices[static_cast<size_t>(x)];
    // Averages the edges' first vertices, so each corner of a closed outline counts once: (0,0,0),
    // (2,0,0), (2,2,0), (0,2,0) give (1,1,0). Without edges the factor is 0, which avoids a
    // division by zero.
    centre = centre * (polygon.edgeStarts.empty() ? 0.0f : 1.0f / static_cast<float>(polygon.edgeStarts.size()));
    Vec3 at = position + transformPoint(centre, rotation);
    // The own mesh's position is already in at while that mesh is being read. For other meshes,
    // both the room's children and later separate ones, the own mesh's translation is added.
    if (!(m_currentRoom->meshes.size() == 1 && m_currentRoom->meshes.front().get() == &mesh)
        && m_currentRoom->ownMesh())
        at = at + m_currentRoom->ownMesh()->getObjectToWorldMatrix().translation;
    // Checked before the light is made and added to the scene, and only for polygons that do give
    // light.
    if (polygon.lightDirection == Vec3())
        m_in.refuse("a polygon light without direction");

    auto record = std::make_unique<stRoomLight>();
    record->light = std::make_unique<P_SpotLight>(polygon.lightColor[0], polygon.lightColor[1],
                                                   polygon.lightColor[2], 1.0f);
    P_SpotLight& light = *record->light;
    light.setHotspotRange(0.1f);
    // A range of 10 with a factor of 1.5 gives a falloff of 7.5, while the record below keeps the
    // unscaled 10.
    light.setFalloffRange(polygon.lightRange * polygon.lightFactor * 0.5f);
    light.setHotspotAngle(2.0943952f);
    light.setFalloffAngle(3.106686f);
    light.setNoLightRange(0.0f);
    light.setPosition(at);
    light.setDirection(polygon.lightDirection);
    light.setDrawn(false);
    light.addTo(&m_world.m_scene);
    record->range = polygon.lightRange;
    m_currentRoom->lights.push_back(std::move(record));
}

#pragma once
// A room-and-portal world: convex rooms, each bounded by a small tree of planes (front side
// inside), joined by exits (portal polygons leading into a target room), each room with its own
// mesh and further meshes; textures, material sets, lightmapped and special surfaces, and
// polygon lights that become spot lights. Read from a world file of version 8 (WorldArchive's
// byte forms); drawn room by room through the portals in view.
//
// Visibility (every frame, before render): the room holding the camera is found; from it the
// exits are walked breadth first, each exit in view narrowing the screen rectangle through which
// its target room is seen, so that every reachable room gets one view record per path (a room
// and six clipping planes through the camera and its rectangle's edges). Render then draws the
// world's scene once per view record, holding only that room's mesh and clipped by the record's
// planes, and the item's scene over it. A camera in no room draws, in one unclipped pass, the
// rooms within `depth` exits of the room it was in last (depth first), or every room when it
// never was in one.
//
// Marks: a room is visible when its own mesh is drawn (flag bit 0); marking also sets bit 4 of
// the mesh and switches on the room's lights, which join the world's scene at load.

#include <qe_core/P_Camera.h>
#include <qe_core/P_Scene.h>
#include <yr_core/M_Plane3Template.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class P_Map;
class P_Material;
class P_Mesh;
class P_SpotLight;
class WorldArchive;

class PortalWorld {
public:
    using Vec3 = M_Vector3Template<float>;
    static constexpr int VERSION = 8;
    static constexpr int MAX_ENTRIES = 8;  // times one room may be queued through exits per frame
    static constexpr uint32_t DEFAULT_FILTER = 0x5000000;
    enum SurfaceKind { LIGHTMAPPED, ADDITIVE, MULTIPLY, TEXTURE_ALPHA, INVISIBLE, PHONG, ENVIRONMENT, SURFACE_KINDS };
    static constexpr uint32_t MARK_BITS = 0x1 | 0x10;

    struct stMaterialSet;
    struct stRoom;

    struct stTexture {
        std::string name;
        std::unique_ptr<P_Map> map;  // holds the decoded picture
        int useCount = 0;            // materials that took it as their main texture
        stTexture();
        ~stTexture();
    };

    struct E_Material {
        int32_t flags = 0;  // bit 0: an alpha map
        uint32_t stored[6] = {};
        std::string name;
        stTexture* texture = nullptr;
        stTexture* alphaTexture = nullptr;
        // The texture with the alpha texture's picture as alpha, one per pair of textures and
        // shared by every material of the pair.
        std::shared_ptr<P_Map> alphaMap;
        stMaterialSet* set = nullptr;
        E_Material();
        ~E_Material();
    };

    struct stMaterialSet {
        std::string setName;
        std::vector<std::unique_ptr<E_Material>> materials;
    };

    struct stBspNode : M_Plane3Template<double> {
        stBspNode* front = nullptr;
        stBspNode* back = nullptr;
    };

    struct stMesh {
        uint32_t vertexCount = 0;
        std::unique_ptr<P_Mesh> object;
        uint32_t detached = 0;
        stMesh* parent = nullptr;  // the room's own mesh, for an attached child
        std::vector<std::unique_ptr<P_Map>> lightmaps;
        std::vector<std::unique_ptr<P_Material>> materials;
        stMesh();  // takes a reference of the base materials
        ~stMesh();
        stMesh(const stMesh&) = delete;
        stMesh& operator=(const stMesh&) = delete;
    };

    struct stRoomLight {
        std::unique_ptr<P_SpotLight> light;
        float range = 0.0f;
        stRoomLight();
        ~stRoomLight();
    };

    struct stExit {
        stRoom* room = nullptr;
        stRoom* targetRoom = nullptr;
        stExit* targetExit = nullptr;
        int32_t targetRoomIndex = 0;
        int32_t targetExitIndex = 0;
        std::vector<Vec3> points;  // world coordinates
        Vec3 normal;               // into the room that holds the exit
        int visited = 0;
    };

    struct stRoom {
        int entryCount = 0;
        std::vector<std::unique_ptr<stMesh>> meshes;  // its own mesh first
        std::vector<std::unique_ptr<stRoomLight>> lights;
        std::vector<std::unique_ptr<stExit>> exits;
        std::vector<stBspNode> nodes;
        stBspNode* root = nullptr;
        bool treeLoaded = false;
        int searchMark = 0;

        ~stRoom();
        // Walks the tree: on or in front of a plane goes front, a missing front is inside;
        // behind goes back, a missing back is outside.
        bool containsPoint(const Vec3& p) const;
        P_Mesh* ownMesh() const;
    };

    struct stView {
        stRoom* room = nullptr;
        P_Camera::Plane planes[6];  // near, far, left, right, top, bottom
        bool wholeScreen = false;   // through the whole screen: the camera's own planes
    };

    // A rectangle of the 640 x 480 screen, x to the right, y down.
    struct Rect {
        float x0, y0, x1, y1;
        bool empty = false;
    };

    PortalWorld();
    ~PortalWorld();
    PortalWorld(const PortalWorld&) = delete;
    PortalWorld& operator=(const PortalWorld&) = delete;

    // Taken by the maps and base materials of the next load.
    void setFilterMode(uint32_t filter) { m_filterMode = filter; }
    void setBitsPerTexel(int bits) { m_bitsPerTexel = bits; }

    // 1 when a world of version 8 was read whole. Otherwise 0 and the world stays empty; the
    // reason (file and offset) goes to the log and to getLoadError.
    int load(const char* fileName);
    // The same over bytes in memory.
    int load(const void* data, size_t size, const char* fileName);
    const std::string& getLoadError() const { return m_loadError; }

    void updateVisibility(P_Camera& camera, int depth);
    // allRooms, debugView and itemScenePass are 0, 0 and 1 for every caller.
    void render(P_Scene& itemScene, P_Camera& camera, int allRooms = 0, int debugView = 0, int itemScenePass = 1);

    const std::vector<std::unique_ptr<stRoom>>& getRooms() const { return m_rooms; }
    const std::vector<std::unique_ptr<stMesh>>& getMeshes() const { return m_meshes; }
    const std::vector<std::unique_ptr<stTexture>>& getTextures() const { return m_textures; }
    const std::vector<std::unique_ptr<stMaterialSet>>& getMaterialSets() const { return m_materialSets; }
    const std::vector<stView>& getViews() const { return m_views; }
    stRoom* getCameraRoom() const { return m_cameraRoom; }
    stRoom* getLastRoom() const { return m_lastRoom; }
    static bool isMarked(const stRoom& room);
    P_Scene& getScene() { return m_scene; }

    // The screen rectangle of an exit's points, clamped to the screen; no points: an inverted
    // rectangle that meets nothing.
    Rect portalScreenBounds(P_Camera& camera, const stExit& exit) const;
    static Rect intersectRects(const Rect& a, const Rect& b);

private:
    class Reader;
    friend class Reader;

    void clear();
    int read(WorldArchive& archive);
    void link(WorldArchive* archive);

    stRoom* findCameraRoom(const Vec3& p);
    void traversePortals(P_Camera& camera, stRoom* start);
    void floodFromRoom(stRoom* room, int level, int depth);
    void computeViewPlanes(stView& view, P_Camera& camera, const Rect& rect);
    bool portalOutsideFrustum(const stExit& exit) const;
    bool portalTouchesNearPlane(const stExit& exit) const;
    unsigned frustumOutcode(const Vec3& p) const;
    void markRoomVisible(stRoom& room);
    static void unmarkRoom(stRoom& room);
    static void resetTraversal(stRoom& room);

    // A room reached through the exits and the screen rectangle it is seen through.
    struct PortalPath {
        stRoom* room;
        Rect rect;
    };

    std::vector<stView> m_views;
    std::vector<PortalPath> m_pathQueue;   // the walk over the exits, kept for the next frame
    std::vector<stRoom*> m_searchQueue;    // the search for the camera's room, likewise
    // The rooms whose marks, lights or walk counts the last update may have set (a room may
    // appear more than once); known once an update has cleared every room.
    std::vector<stRoom*> m_touched;
    bool m_touchedKnown = false;
    std::vector<std::unique_ptr<stRoom>> m_rooms;
    std::vector<std::unique_ptr<stMesh>> m_meshes;  // top-level meshes
    std::vector<std::unique_ptr<stTexture>> m_textures;
    std::vector<std::unique_ptr<stMaterialSet>> m_materialSets;
    stRoom* m_cameraRoom = nullptr;
    stRoom* m_lastRoom = nullptr;
    P_Camera::Planes m_clipPlanes;
    uint32_t m_filterMode = DEFAULT_FILTER;
    int m_bitsPerTexel = 1;
    std::string m_loadError;
    P_Scene m_scene;
};

// Which rooms a frame sees through which portals, and drawing them.
#include "scene/portal/PortalWorld.h"

#include <qe_core/P_Mesh.h>
#include <qe_core/P_SpotLight.h>

#include <algorithm>
#include <cfloat>

using Vec3 = PortalWorld::Vec3;

namespace {

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Changes only the lowest flag bit of each light and keeps the others.
void setLightsOn(PortalWorld::stRoom& room, bool on)
{
    for (const auto& light : room.lights)
        light->light->setFlags(on ? light->light->getFlags() | 1u : light->light->getFlags() & ~1u);
}

}  // namespace

// ---- Marks ----

bool PortalWorld::isMarked(const stRoom& room)
{
    const P_Mesh* mesh = room.ownMesh();
    return mesh && (mesh->getFlags() & 1u);
}

void PortalWorld::markRoomVisible(stRoom& room)
{
    if (P_Mesh* mesh = room.ownMesh())
        mesh->setFlags(mesh->getFlags() | MARK_BITS);
    setLightsOn(room, true);
    // The next update clears only what is listed here, so whatever turns a room on must also
    // record it.
    m_touched.push_back(&room);
}

void PortalWorld::unmarkRoom(stRoom& room)
{
    if (P_Mesh* mesh = room.ownMesh())
        mesh->setFlags(mesh->getFlags() & ~MARK_BITS);
    setLightsOn(room, false);
}

// Entry counts and visited flags hold for one traversal. Left standing, they would close portals
// to the next frame.
void PortalWorld::resetTraversal(stRoom& room)
{
    room.entryCount = 0;
    for (const auto& exit : room.exits)
        exit->visited = 0;
}

// ---- Visibility ----

void PortalWorld::updateVisibility(P_Camera& camera, int depth)
{
    const Vec3 p = camera.getObjectToWorldMatrix().translation;
    // Only the rooms the last update marked, lit or entered can differ from cleared: the
    // others' meshes, lights and exits, cold after the frame's drawing, are left unread. Until
    // a first update every room is cleared (objects start out drawn, lights on).
    if (!m_touchedKnown) {
        for (const auto& room : m_rooms)
            m_touched.push_back(room.get());
        m_touchedKnown = true;
    }
    // Clearing comes before the new search, because traversal reads the marks, counts and flags as
    // this frame's own.
    for (stRoom* room : m_touched) {
        unmarkRoom(*room);
        resetTraversal(*room);
    }
    m_touched.clear();
    m_views.clear();
    // The search starts from the old value of m_cameraRoom, which is replaced only when it
    // returns.
    m_cameraRoom = findCameraRoom(p);
    if (m_cameraRoom) {
        // Kept for frames in which the camera is in no room: the flood below then starts from the
        // last room that held it.
        m_lastRoom = m_cameraRoom;
        traversePortals(camera, m_cameraRoom);
        // The neighbours' lights shine in, whether their rooms are seen or not.
        for (const auto& exit : m_cameraRoom->exits) {
            setLightsOn(*exit->targetRoom, true);
            // These lights were switched on without markRoomVisible(), so the room has to be
            // listed by hand to have them cleared next time.
            m_touched.push_back(exit->targetRoom);
        }
    } else if (m_lastRoom) {
        for (const auto& room : m_rooms)
            room->searchMark = 0;
        floodFromRoom(m_lastRoom, 0, depth);
    } else {
        // No room has ever held the camera, so there is nowhere to start from and everything is
        // shown.
        for (const auto& room : m_rooms)
            markRoomVisible(*room);
    }
}

PortalWorld::stRoom* PortalWorld::findCameraRoom(const Vec3& p)
{
    // Without a room from the last update there is no place to search from, so the rooms are tried
    // in list order.
    if (!m_cameraRoom) {
        for (const auto& room : m_rooms)
            if (room->containsPoint(p))
                return room.get();
        return nullptr;
    }
    // Mostly the camera stays in its room: the search below would take it first, and every
    // other room's lines stay untouched.
    if (m_cameraRoom->containsPoint(p))
        return m_cameraRoom;
    // From last frame's room outwards over the exits, breadth first.
    for (const auto& room : m_rooms)
        room->searchMark = 0;
    std::vector<stRoom*>& work = m_searchQueue;
    work.assign(1, m_cameraRoom);
    m_cameraRoom->searchMark = 1;
    // An index is used because push_back may move the queue's storage, which would break
    // iterators.
    for (size_t next = 0; next < work.size(); ++next) {
        stRoom* room = work[next];
        if (room->containsPoint(p))
            return room;
        for (const auto& exit : room->exits)
            if (!exit->targetRoom->searchMark) {
                // Marked when queued, not when read, so a room reachable through several exits
                // enters the queue once.
                exit->targetRoom->searchMark = 1;
                work.push_back(exit->targetRoom);
            }
    }
    // Only rooms connected by exits were tried. The null result makes the next call scan the whole
    // list.
    return nullptr;
}

// Walks the portals breadth first, narrowing the screen rectangle at each one, and adds one view
// per path, so a room seen through two portals gets two views. It ends because every queued path
// raises its target's entry count, which MAX_ENTRIES limits.
void PortalWorld::traversePortals(P_Camera& camera, stRoom* start)
{
    // Kept from frame to frame, read front to back: a queue that allocates nothing once grown.
    std::vector<PortalPath>& work = m_pathQueue;
    work.assign(1, {start, {0.0f, 0.0f, P_Camera::SCREEN_WIDTH, P_Camera::SCREEN_HEIGHT}});
    const Vec3 p = camera.getObjectToWorldMatrix().translation;
    camera.getSystemClippingPlanes(m_clipPlanes);
    // Plane 0 is moved to the camera's position, so a portal between the eye and the front plane
    // is still passed through.
    m_clipPlanes[0].point = p;
    for (size_t next = 0; next < work.size(); ++next) {
        // A copy, since the push_back below may reallocate the queue and leave a reference
        // dangling.
        const PortalPath w = work[next];
        computeViewPlanes(m_views.emplace_back(), camera, w.rect);
        m_views.back().room = w.room;
        m_views.back().wholeScreen = w.rect.x0 <= 0.0f && w.rect.y0 <= 0.0f && w.rect.x1 >= P_Camera::SCREEN_WIDTH
                                     && w.rect.y1 >= P_Camera::SCREEN_HEIGHT;
        if (!isMarked(*w.room))
            markRoomVisible(*w.room);
        for (const auto& exit : w.room->exits) {
            // Set when a path came in through this portal from the other side; it stops the walk
            // from going straight back.
            if (exit->visited)
                continue;
            // An exit seen from behind leads out of the room's view: never entered.
            if (!exit->points.empty() && Vec3::dot(exit->points.front() - p, exit->normal) > 0.0f)
                continue;
            if (portalOutsideFrustum(*exit))
                continue;
            stRoom* target = exit->targetRoom;
            if (target->entryCount >= MAX_ENTRIES)
                continue;
            Rect through = w.rect;
            // A portal reaching to or behind the eye has no usable projection, so the path keeps
            // the rectangle it came with.
            if (!portalTouchesNearPlane(*exit)) {
                through = intersectRects(portalScreenBounds(camera, *exit), w.rect);
                if (through.empty)
                    continue;
            }
            work.push_back({target, through});
            // Counted on queueing, so paths still waiting count towards the limit as well.
            ++target->entryCount;
            ++exit->targetExit->visited;
        }
    }
}

// Points off the screen are clamped to its border. A portal wholly to the left shrinks to x0 = x1
// = 0, which intersectRects() then reports as empty.
PortalWorld::Rect PortalWorld::portalScreenBounds(P_Camera& camera, const stExit& exit) const
{
    Rect r{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Vec3& point : exit.points) {
        const Vec3 s = camera.getViewportCoordinate(point);
        const float x = std::clamp(s.x, 0.0f, P_Camera::SCREEN_WIDTH);
        const float y = std::clamp(s.y, 0.0f, P_Camera::SCREEN_HEIGHT);
        r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y);
        r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
    }
    return r;
}

PortalWorld::Rect PortalWorld::intersectRects(const Rect& a, const Rect& b)
{
    // Rectangles that only touch meet in nothing.
    if (!(b.x1 > a.x0 && a.x1 > b.x0 && b.y1 > a.y0 && a.y1 > b.y0))
        return {0.0f, 0.0f, 0.0f, 0.0f, true};
    // (0, 0, 100, 100) and (50, 20, 150, 80) meet in (50, 20, 100, 80).
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Bit i is set when the point lies beyond plane i, on the side its normal points to.
unsigned PortalWorld::frustumOutcode(const Vec3& p) const
{
    unsigned code = 0;
    for (int i = 0; i < 6; ++i)
        if (Vec3::dot(p - m_clipPlanes[i].point, m_clipPlanes[i].normal) > 0.0f)
            code |= 1u << i;
    return code;
}

// Outside only if all points lie beyond one common plane: codes 2 and 6 leave 2, while 2 and 4
// leave 0 and the portal is kept. An exit without points keeps all six bits and counts as outside.
bool PortalWorld::portalOutsideFrustum(const stExit& exit) const
{
    unsigned code = 0x3F;
    for (const Vec3& p : exit.points)
        code &= frustumOutcode(p);
    return code != 0;
}

bool PortalWorld::portalTouchesNearPlane(const stExit& exit) const
{
    for (const Vec3& p : exit.points)
        if (Vec3::dot(p - m_clipPlanes[0].point, m_clipPlanes[0].normal) >= 0.0f)
            return true;
    return false;
}

// Planes 0 and 1 bound the depth; the other four pass through the camera's position and two
// neighbouring corner rays. The corners are taken in the circuit a, b, d, c, so the side normals
// all face the same way; swapping the arguments of one cross product would flip its plane.
void PortalWorld::computeViewPlanes(stView& view, P_Camera& camera, const Rect& r)
{
    const Vec3 a = camera.getViewPlaneRay(r.x0, r.y0);
    const Vec3 b = camera.getViewPlaneRay(r.x1, r.y0);
    const Vec3 c = camera.getViewPlaneRay(r.x0, r.y1);
    const Vec3 d = camera.getViewPlaneRay(r.x1, r.y1);
    const P_BaseObject::Matrix& m = camera.getObjectToWorldMatrix();
    const Vec3 t = m.translation, z = m.row[2];
    const auto set = [](P_Camera::Plane& plane, const Vec3& normal, const Vec3& point) {
        plane.setNormal(normal);
        plane.point = point;
    };
    set(view.planes[0], z * -1.0f, t + z * camera.getFrontPlane());
    set(view.planes[1], z, t + z * camera.getBackPlane());
    set(view.planes[4], cross(a, b), t);
    set(view.planes[3], cross(b, d), t);
    set(view.planes[5], cross(d, c), t);
    set(view.planes[2], cross(c, a), t);
}

// Marks rooms depth first up to depth exits away: 0 marks the start alone, 1 adds its neighbours.
// The caller must have zeroed every searchMark, which is what stops the recursion in cycles.
void PortalWorld::floodFromRoom(stRoom* room, int level, int depth)
{
    room->searchMark = 1;
    if (!isMarked(*room))
        markRoomVisible(*room);
    if (level == depth)
        return;
    for (const auto& exit : room->exits)
        if (exit->targetRoom->searchMark == 0 && exit->targetRoom != room)
            floodFromRoom(exit->targetRoom, level + 1, depth);
}

// ---- Drawing ----

void PortalWorld::render(P_Scene& itemScene, P_Camera& camera, int, int, int)
{
    // Read before the next line moves the camera into the world's scene and changes its owner.
    P_ObjectContainer* home = camera.getOwnerContainer();
    camera.addTo(&m_scene);
    // The clipping planes of each view are set on this copy, so the caller's camera keeps its own.
    P_Camera local(camera);
    // Whatever a pass throws, the camera goes back where it was and the world's scene keeps
    // only its own objects.
    struct Restore {
        P_Camera& camera;
        P_Camera& local;
        P_ObjectContainer* home;
        P_Mesh* mesh = nullptr;
        // Lowered once the camera is back, so that the destructor does not move it a second time.
        bool cameraAway = true;
        ~Restore()
        {
            if (mesh)
                mesh->remove();
            local.remove();
            if (cameraAway)
                returnCamera();
        }
        void returnCamera()
        {
            if (home)
                camera.addTo(home);
            else
                camera.remove();
            cameraAway = false;
        }
    } restore{camera, local, home};

    if (m_cameraRoom) {
        local.addTo(&m_scene);
        for (size_t i = 0; i < m_views.size(); ++i) {
            const stView& view = m_views[i];
            // Entered in the guard before it joins the scene, so a throwing render still gets it
            // removed. Only one room's mesh is in the scene per pass, clipped to the portal it is
            // seen through.
            restore.mesh = view.room->ownMesh();
            if (!restore.mesh)
                continue;
            restore.mesh->addTo(&m_scene);
            // A view through the whole screen has the camera's own planes: none to add.
            local.setClippingPlanes(view.planes, view.wholeScreen ? 0 : 6);
            // View 0 is the camera's own room and clears; later views draw onto what is already
            // there.
            m_scene.render(&local, i == 0 ? P_Scene::CLEAR_ALL : P_Scene::CLEAR_NONE, 0, 0);
            restore.mesh->remove();
            restore.mesh = nullptr;
        }
        local.remove();
        restore.returnCamera();
        itemScene.render(&camera, P_Scene::CLEAR_NONE, 1, 1);
        return;
    }
    // The camera is in no room, so there are no views: all marked rooms are drawn together in one
    // unclipped pass.
    std::vector<P_Mesh*> marked;
    for (const auto& room : m_rooms)
        if (isMarked(*room))
            marked.push_back(room->ownMesh());
    for (P_Mesh* mesh : marked)
        mesh->addTo(&m_scene);
    local.addTo(&m_scene);
    try {
        m_scene.render(&local, P_Scene::CLEAR_ALL, 1, 1);
    } catch (...) {
        // The guard tracks a single mesh, so this list has to be taken out here before the
        // exception travels on.
        for (P_Mesh* mesh : marked)
            mesh->remove();
        throw;
    }
    restore.returnCamera();
    for (P_Mesh* mesh : marked)
        mesh->remove();
    // The copy moves over to the item scene for its pass, and the guard removes it from there on
    // return.
    local.addTo(&itemScene);
    itemScene.render(&local, P_Scene::CLEAR_NONE, 1, 1);
}

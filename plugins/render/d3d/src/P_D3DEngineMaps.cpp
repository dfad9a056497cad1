// The engine-facing factories and map slots: each map slot reads the engine map's driver map
// and shape and runs the map operation of P_D3DMaps.cpp.
#include <qe_drv_d3d/P_D3D.h>
#include <qe_drv_d3d/P_D3DExecuteBuffer.h>
#include <qe_drv_d3d/P_D3DMaterialInfo.h>

#include <qe_core/P_Camera.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>

#include <yr_core/R_Allocation.h>
#include <yr_core/R_Exception.h>

#include <cmath>

namespace {

// Answers null for a null map, for a map without a driver map and for one whose driver map is of
// another class, so callers need a single test.
P_D3DMap* driverMapOf(P_Map* map)
{
    return map ? dynamic_cast<P_D3DMap*>(map->getDriverMap()) : nullptr;
}

P_D3DMap& requireDriverMap(P_Map* map, const char* operation)
{
    P_D3DMap* driverMap = driverMapOf(map);
    if (!driverMap) {
        R_raise("%s: the map has no driver map of this driver (validate it first)", operation);
    }
    return *driverMap;
}

// Read from the engine map anew for each operation, so a change of size, level count or kind
// reaches the next one without a copy to keep in step.
P_D3DMapShape shapeOf(const P_Map& map)
{
    return {map.getTextureWidth(), map.getTextureHeight(), static_cast<unsigned>(map.getTextureLevelCount()),
            map.getKind()};
}

}  // namespace

int P_D3D::DRV_allocateMap(P_Map* map)
{
    return allocateMap(requireDriverMap(map, "P_D3D::allocateMap"), shapeOf(*map));
}

// Unlike the other map slots, this one accepts a map without a driver map and does nothing, as
// there is nothing to free.
void P_D3D::DRV_deallocateMap(P_Map* map)
{
    if (P_D3DMap* driverMap = driverMapOf(map))
        deallocateMap(*driverMap);
}

void P_D3D::DRV_convertMap(P_Map* map, G_Image* image)
{
    P_D3DMap& driverMap = requireDriverMap(map, "P_D3D::convertMap");
    if (!image) {
        R_raise("P_D3D::convertMap: no picture");
    }
    convertMap(driverMap, shapeOf(*map), *image);
}

void P_D3D::DRV_updateRenderTarget(P_Map* map, P_Camera* camera)
{
    P_D3DMap& driverMap = requireDriverMap(map, "P_D3D::updateRenderTarget");
    if (!camera) {
        R_raise("P_D3D::updateRenderTarget: no camera");
    }
    const P_Camera::Rect r = camera->getScreenRect(m_width, m_height);
    auto pixel = [](float v) { return static_cast<int32_t>(std::lround(v)); };
    // The right and bottom edges are rounded from the sum, not from a rounded width. With x 0.4
    // and width 10.3 the edges are 0 and 11, and a neighbour starting at 10.7 also begins at 11,
    // so the two leave no gap.
    const RECT screen{pixel(r.x), pixel(r.y), pixel(r.x + r.width), pixel(r.y + r.height)};
    if (unitCopies() == 1) {
        updateRenderTarget(driverMap, shapeOf(*map), screen);
        return;
    }
    // With separate texture memories only the units whose stages bind the map take the frame,
    // each once.
    bool done[P_D3DMap::kMaxUnits] = {};
    // Walks every pass of every material that has device information of this driver. The stage
    // number is also the unit number, and the bound on it keeps the index inside done. A map used
    // by many materials on stage 0 is updated once for unit 0.
    for (P_Material* m = P_Material::getFirstMaterial(); m; m = P_Material::getNextMaterial(m)) {
        const auto* info = dynamic_cast<const P_D3DMaterialInfo*>(m->getDeviceMaterialInfo());
        for (int p = 0; info && p < info->getPassCount(); ++p) {
            const P_RenderPass& pass = info->getPass(p);
            for (int s = 0; s < pass.stageCount && s < static_cast<int>(P_D3DMap::kMaxUnits); ++s)
                if (!done[s] && P_D3DMaterialInfo::stageMap(m, pass.texture[s]) == map) {
                    done[s] = true;
                    updateRenderTarget(driverMap, shapeOf(*map), screen, static_cast<unsigned>(s));
                }
        }
    }
}

P_DriverMap* P_D3D::DRV_createDriverMap()
{
    return newOrThrow<P_D3DMap>();
}

P_ExecuteBuffer* P_D3D::DRV_createExecuteBuffer()
{
    return newOrThrow<P_D3DExecuteBuffer>(this);
}

P_DeviceMaterialInfo* P_D3D::DRV_createDeviceMaterialInfo()
{
    return newOrThrow<P_D3DMaterialInfo>();
}

// The device loads managed textures itself when they are drawn.
void P_D3D::DRV_unconvertMap(P_Map*, G_Image*) {}
// These slots are empty because the driver keeps no residency of its own to update.
void P_D3D::DRV_addToTextureMemory(P_Map*) {}
void P_D3D::DRV_removeFromTextureMemory(P_Map*) {}

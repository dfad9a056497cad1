// The engine-facing map and render-pass slots. The engine core does not define its map, driver
// map, execute buffer or material records yet, so these slots refuse with a clear error
// instead of guessing at records they cannot see; the map work itself is in P_D3DMaps.cpp,
// reached through the P_D3DMapShape operations.
#include <qe_drv_d3d/P_D3D.h>

#include <yr_core/R_Exception.h>

namespace {

[[noreturn]] void unavailable(const char* operation)
{
    R_Exception e;
    e.setError("%s: the engine core has no records for this operation yet", operation);
    R_throw(e);
}

}  // namespace

int P_D3D::DRV_allocateMap(P_Map*)
{
    unavailable("P_D3D::allocateMap");
}

void P_D3D::DRV_deallocateMap(P_Map*)
{
    unavailable("P_D3D::deallocateMap");
}

void P_D3D::DRV_convertMap(P_Map*, G_Image*)
{
    unavailable("P_D3D::convertMap");
}

void P_D3D::DRV_updateRenderTarget(P_Map*, P_Camera*)
{
    unavailable("P_D3D::updateRenderTarget");
}

P_DriverMap* P_D3D::DRV_createDriverMap()
{
    unavailable("P_D3D::createDriverMap");
}

P_ExecuteBuffer* P_D3D::DRV_createExecuteBuffer()
{
    unavailable("P_D3D::createExecuteBuffer");
}

P_DeviceMaterialInfo* P_D3D::DRV_createDeviceMaterialInfo()
{
    unavailable("P_D3D::createDeviceMaterialInfo");
}

// The device loads managed textures itself when they are drawn.
void P_D3D::DRV_unconvertMap(P_Map*, G_Image*) {}
void P_D3D::DRV_addToTextureMemory(P_Map*) {}
void P_D3D::DRV_removeFromTextureMemory(P_Map*) {}

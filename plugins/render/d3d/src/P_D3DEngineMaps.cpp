// The engine-facing factories and map slots. An engine map does not yet lead to its driver map,
// so the map slots refuse with a clear error instead of guessing where the device copy lives;
// the map work itself is in P_D3DMaps.cpp, reached through the P_D3DMapShape operations.
#include "Allocate.h"

#include <qe_drv_d3d/P_D3D.h>
#include <qe_drv_d3d/P_D3DExecuteBuffer.h>
#include <qe_drv_d3d/P_D3DMaterialInfo.h>

#include <yr_core/R_Exception.h>

namespace {

[[noreturn]] void unavailable(const char* operation)
{
    R_Exception e;
    e.setError("%s: an engine map does not lead to its driver map yet", operation);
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
    return d3dNew<P_D3DMap>();
}

P_ExecuteBuffer* P_D3D::DRV_createExecuteBuffer()
{
    return d3dNew<P_D3DExecuteBuffer>(this);
}

P_DeviceMaterialInfo* P_D3D::DRV_createDeviceMaterialInfo()
{
    return d3dNew<P_D3DMaterialInfo>();
}

// The device loads managed textures itself when they are drawn.
void P_D3D::DRV_unconvertMap(P_Map*, G_Image*) {}
void P_D3D::DRV_addToTextureMemory(P_Map*) {}
void P_D3D::DRV_removeFromTextureMemory(P_Map*) {}

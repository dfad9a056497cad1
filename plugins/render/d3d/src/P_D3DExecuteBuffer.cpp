/*
 * Keeps geometry in Direct3D vertex buffers and issues the indexed draws, together with the state
 * and textures each material pass needs. The display device and its capabilities come from the
 * driver object, which must have a display mode before a buffer can be allocated. For a draw,
 * DRV_setPass applies the fixed state of a pass, DRV_changeMaterial sets what varies by material,
 * and DRV_drawIndexed sends the triangles. Allocation failures throw, while lock and unlock
 * failures are only logged.
 */
#include <qe_drv_d3d/P_D3D.h>
#include <qe_drv_d3d/P_D3DExecuteBuffer.h>
#include <qe_drv_d3d/P_D3DMaterialInfo.h>

#include "ExactCast.h"

#include <qe_core/P_CPUDriver.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>

#include <px_display/G_DisplayDriver.h>
#include <px_display/G_DisplayDriverException.h>
#include <yr_core/R_Exception.h>
#include <yr_core/R_System.h>


P_D3DExecuteBuffer::P_D3DExecuteBuffer(P_D3D* driver) : m_driver(driver) {}

P_D3DExecuteBuffer::~P_D3DExecuteBuffer() = default;

// Falls back to one set while the driver has no capability record.
int P_D3DExecuteBuffer::textureCoordinateSets() const
{
    return m_driver->getCaps() ? static_cast<int>(m_driver->getCaps()->textureCoordinateSets) : 1;
}

void* P_D3DExecuteBuffer::allocateVertexBuffer(int vertices)
{
    G_DisplayDriver* display = m_driver->getDisplayDriver();
    if (!display || !display->getDirect3D()) {
        R_raise("P_D3DExecuteBuffer: the driver has no display mode");
    }
    // The same count has to feed both the vertex format and m_vertexSize, or the stride used for
    // writing would not match the layout Direct3D reads.
    const int sets = textureCoordinateSets();
    D3DVERTEXBUFFERDESC description{};
    description.dwSize = sizeof(description);
    description.dwCaps = D3DVBCAPS_WRITEONLY;
    // A software device reads vertices with the processor and cannot use a buffer in video memory,
    // so system memory is requested explicitly.
    if (!m_driver->getCaps()->hardwareDevice)
        description.dwCaps |= D3DVBCAPS_SYSTEMMEMORY;
    description.dwFVF = vertexFormatFor(sets);
    description.dwNumVertices = static_cast<DWORD>(vertices);
    IDirect3DVertexBuffer* buffer = nullptr;
    const HRESULT result = display->getDirect3D()->CreateVertexBuffer(&description, &buffer, D3DDP_DONOTCLIPINFO, nullptr);
    if (FAILED(result))
        G_throwDirectDrawError("Direct3D3->CreateVertexBuffer", result);
    m_vertexSize = P_DeviceVertex::sizeFor(sets);
    return buffer;
}

void P_D3DExecuteBuffer::deallocateVertexBuffer(void* buffer)
{
    // Release returns the references that remain. Anything above 0 means another holder still
    // keeps the buffer alive, which is logged but not treated as an error.
    const DWORD left = static_cast<IDirect3DVertexBuffer*>(buffer)->Release();
    if (left > 0)
        Sys->verbose("P_D3D::deallocateVertexBuffer - ref = %d\n", static_cast<int>(left));
}

// On failure it returns null and sets size to 0, so the caller must test the pointer before
// writing. The memory is locked for writing only and must not be read back. A successful lock must
// be followed by unlockVertexBuffer before the buffer is drawn.
float* P_D3DExecuteBuffer::lockVertexBuffer(void* buffer, unsigned& size)
{
    void* memory = nullptr;
    DWORD bytes = 0;
    if (FAILED(static_cast<IDirect3DVertexBuffer*>(buffer)->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &memory, &bytes))) {
        Sys->verbose("P_D3D::lockVertexBuffer - Lock failed\n");
        size = 0;
        return nullptr;
    }
    size = bytes;
    return static_cast<float*>(memory);
}

void P_D3DExecuteBuffer::unlockVertexBuffer(void* buffer)
{
    if (FAILED(static_cast<IDirect3DVertexBuffer*>(buffer)->Unlock()))
        Sys->verbose("P_D3D::unlockVertexBuffer - Unlock failed\n");
}

int P_D3DExecuteBuffer::DRV_drawIndexed(int first, int count, int buffer)
{
    IDirect3DDevice3* device = m_driver->getD3DDevice();
    auto* vertices = static_cast<IDirect3DVertexBuffer*>(getVertexBuffer(getCurrentSlot(), buffer));
    if (!device || !vertices)
        return DDERR_INVALIDPARAMS;
    // The cast comes before the addition, so first counts 16 bit indices, not bytes: a first of 6
    // starts 12 bytes into the index data.
    auto* indices = reinterpret_cast<WORD*>(getIndices()) + first;
    return device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vertices, indices, static_cast<DWORD>(count),
                                          D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT);
}

namespace {

// Gives null for a missing material and for device information of another kind. It runs for each
// material change, which is why it uses the kind compare and not dynamic_cast.
const P_D3DMaterialInfo* deviceInfoOf(const P_Material* material)
{
    return material ? exactCast<P_D3DMaterialInfo>(material->getDeviceMaterialInfo()) : nullptr;
}

}  // namespace

void P_D3DExecuteBuffer::DRV_setPass(P_Material* material, int pass)
{
    const P_D3DMaterialInfo* info = deviceInfoOf(material);
    if (!info)
        return;
    // An empty pointer means there is no pass to draw under this number, and the device state
    // stays as it was.
    if (const std::shared_ptr<const P_RenderPass>& shared = info->drawnPass(pass))
        P_D3DMaterialInfo::applyPass(*m_driver, shared);
}

// Sets the parts of a pass that differ between materials sharing one record: constant colour,
// textures and fog colour. It returns 0 if there is nothing to set, otherwise the result of the
// fog call when the pass has fog. Failures of the other calls do not reach the caller.
int P_D3DExecuteBuffer::DRV_changeMaterial(P_Material* material, int pass)
{
    G_Color& constant = m_driver->textureFactor();
    IDirect3DDevice3* device = m_driver->getD3DDevice();
    const P_D3DMaterialInfo* deviceInfo = deviceInfoOf(material);
    // The shared record: materials of one kind read the same one, not each its own.
    const P_RenderPass* shared = deviceInfo ? deviceInfo->drawnPass(pass).get() : nullptr;
    if (!device || !shared)
        return 0;
    const P_MaterialInfo::Pass& info = material->getMaterialInfo().passes[pass];
    const P_RenderPass& renderPass = *shared;

    // The constant is written through a reference into the driver, so the colour stays available
    // there after this call. The device gets it packed into one word with full alpha.
    if (info.usage & P_MaterialInfo::USE_CONSTANT) {
        constant = P_CPUDriver::evaluateConstantVariable(material, info.constant);
        const DWORD factor = P_DeviceVertex::colorWord(constant.r, constant.g, constant.b, 255);
        if (FAILED(device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, factor)))
            Sys->verbose("P_D3DExecuteBuffer::DRV_changeMaterial - SetRenderState TEXTUREFACTOR failed\n");
    }
    for (int stage = 0; stage < renderPass.stageCount && stage < P_RenderPass::MAX_STAGES; ++stage) {
        IDirect3DTexture2* texture = nullptr;
        // Bit n of usage says that stage n has a texture. A stage without its bit is bound to
        // null, otherwise it would keep the texture of the material drawn before. With two stages
        // and only bit 0 set, stage 0 gets its map and stage 1 is cleared.
        if (info.usage & (1u << stage)) {
            P_Map* map = P_D3DMaterialInfo::stageMap(material, renderPass.texture[stage]);
            if (map)
                map->addUse();
            texture = P_D3DMaterialInfo::stageTexture(*m_driver, map, static_cast<unsigned>(stage));
        }
        device->SetTexture(static_cast<DWORD>(stage), texture);
    }
    if (!renderPass.fog)
        return 0;
    const G_FColor& fog = material->getFogColor();
    return device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, P_DeviceVertex::colorWord(fog.r, fog.g, fog.b, 255.0f));
}

#pragma once
// The Direct3D driver's execute buffer: the vertex streams are Direct3D vertex buffers, up to 8
// per slot; the indices are drawn as 16-bit triangle lists; each render pass of a material is
// set up on the device before its draw (P_D3DMaterialInfo::applyPass, DRV_changeMaterial).

#include <qe_core/P_StreamExecuteBuffer.h>

#include <dx6/Direct3D.h>

class P_D3D;

class P_D3DExecuteBuffer : public P_StreamExecuteBuffer {
public:
    explicit P_D3DExecuteBuffer(P_D3D* driver);
    ~P_D3DExecuteBuffer() override;

    // The flexible vertex format of a device vertex with n texture coordinate sets.
    static DWORD vertexFormatFor(int texCoordSets)
    {
        return D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | (static_cast<DWORD>(texCoordSets) << D3DFVF_TEXCOUNT_SHIFT);
    }

    int DRV_drawIndexed(int first, int count, int buffer) override;
    void DRV_setPass(P_Material* material, int pass) override;
    // Texture factor from the pass's constant colour, stage textures, fog colour; answers the
    // fog colour call's result, 0 without fog.
    int DRV_changeMaterial(P_Material* material, int pass) override;

protected:
    void* allocateVertexBuffer(int vertices) override;
    void deallocateVertexBuffer(void* buffer) override;
    float* lockVertexBuffer(void* buffer, unsigned& size) override;
    void unlockVertexBuffer(void* buffer) override;

private:
    // The texture coordinate sets of the driver's capability record.
    int textureCoordinateSets() const;
    P_D3D* m_driver;
};

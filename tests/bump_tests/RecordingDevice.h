/*
 * Lets code that programs a Direct3D device run against a plain object and leaves a readable trace
 * of what it asked for. A test makes the object, chooses the validation result, passes it on as an
 * IDirect3DDevice3 and afterwards compares the recorded lines.
 */
#pragma once
// A Direct3D device that only writes down the states, textures and validations it is given; it
// answers each validation as told and draws nothing.

#include <dx6/Direct3D.h>

#include <string>
#include <vector>

class RecordingDevice final : public IDirect3DDevice3 {
public:
    virtual ~RecordingDevice() = default;

    // "rs <state> <value>", "tss <stage> <state> <value>", "tex <stage> <texture or 0>", "validate".
    std::vector<std::string> calls;
    // Stays in force until changed, so it has to be set before the code under test validates; a
    // failure code here also makes the pass count zero.
    HRESULT validation = D3D_OK;  // what ValidateDevice answers

    HRESULT QueryInterface(const IID& iid, void** object) override;
    // The count is fixed and Release deletes nothing, so the object may live on the stack. Its
    // owner must keep it alive for as long as anyone uses the pointer.
    DWORD AddRef() override { return 1; }
    DWORD Release() override { return 1; }
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* software) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    // States cannot be read back: the call fails and *value keeps what the caller had in it.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DTexture2** texture) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
    HRESULT SetRenderTarget(IDirectDrawSurface4* target, DWORD flags) override;
    HRESULT GetRenderTarget(IDirectDrawSurface4** target) override;
    HRESULT AddViewport(IDirect3DViewport3* viewport) override;
    HRESULT DeleteViewport(IDirect3DViewport3* viewport) override;
    HRESULT SetCurrentViewport(IDirect3DViewport3* viewport) override;
    HRESULT GetCurrentViewport(IDirect3DViewport3** viewport) override;
    // Drawing fails and leaves no line, so the recorded list shows the states around a draw but
    // not the draw.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount, DWORD flags) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount, WORD* indices,
                                 DWORD indexCount, DWORD flags) override;
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, DWORD startVertex,
                            DWORD vertexCount, DWORD flags) override;
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer* buffer, WORD* indices,
                                   DWORD indexCount, DWORD flags) override;
};

/*
 * Turns the calls that program a device into lines of text, in the order they arrive. States,
 * textures and validations append to one shared list; the first two succeed, while a validation
 * returns the result the test has stored. Scene calls succeed without leaving a line, and the
 * remaining device calls fail with DDERR_UNSUPPORTED and leave their output arguments untouched.
 * Nothing here empties the list, so a test that wants the calls of one step clears it beforehand.
 */
#include "RecordingDevice.h"

// Refuses whatever interface is asked for, with the output pointer nulled as COM expects of a
// failure.
HRESULT RecordingDevice::QueryInterface(const IID&, void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT RecordingDevice::GetCaps(D3DDEVICEDESC*, D3DDEVICEDESC*) { return DDERR_UNSUPPORTED; }
HRESULT RecordingDevice::BeginScene() { return D3D_OK; }
HRESULT RecordingDevice::EndScene() { return D3D_OK; }

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // Both numbers are in decimal: state 27 with value 1 gives "rs 27 1".
    calls.push_back("rs " + std::to_string(state) + " " + std::to_string(value));
    return D3D_OK;
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE, DWORD*) { return DDERR_UNSUPPORTED; }

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    calls.push_back("tss " + std::to_string(stage) + " " + std::to_string(state) + " " + std::to_string(value));
    return D3D_OK;
}

HRESULT RecordingDevice::GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) { return DDERR_UNSUPPORTED; }

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DTexture2* texture)
{
    // Records whether a texture was given, not which one, and takes no reference to it.
    calls.push_back("tex " + std::to_string(stage) + " " + (texture ? "set" : "0"));
    return D3D_OK;
}

HRESULT RecordingDevice::GetTexture(DWORD, IDirect3DTexture2**) { return DDERR_UNSUPPORTED; }

HRESULT RecordingDevice::ValidateDevice(DWORD* passes)
{
    calls.push_back("validate");
    // A failing answer reports zero passes, a successful one a single pass.
    if (passes)
        *passes = SUCCEEDED(validation) ? 1 : 0;
    return validation;
}

HRESULT RecordingDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, void*) { return DDERR_UNSUPPORTED; }
HRESULT RecordingDevice::SetRenderTarget(IDirectDrawSurface4*, DWORD) { return DDERR_UNSUPPORTED; }
HRESULT RecordingDevice::GetRenderTarget(IDirectDrawSurface4**) { return DDERR_UNSUPPORTED; }
HRESULT RecordingDevice::AddViewport(IDirect3DViewport3*) { return DDERR_UNSUPPORTED; }
HRESULT RecordingDevice::DeleteViewport(IDirect3DViewport3*) { return DDERR_UNSUPPORTED; }
HRESULT RecordingDevice::SetCurrentViewport(IDirect3DViewport3*) { return DDERR_UNSUPPORTED; }
HRESULT RecordingDevice::GetCurrentViewport(IDirect3DViewport3**) { return DDERR_UNSUPPORTED; }
HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE, DWORD, void*, DWORD, DWORD) { return DDERR_UNSUPPORTED; }
HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE, DWORD, void*, DWORD, WORD*, DWORD, DWORD)
{
    return DDERR_UNSUPPORTED;
}
HRESULT RecordingDevice::DrawPrimitiveVB(D3DPRIMITIVETYPE, IDirect3DVertexBuffer*, DWORD, DWORD, DWORD)
{
    return DDERR_UNSUPPORTED;
}
HRESULT RecordingDevice::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE, IDirect3DVertexBuffer*, WORD*, DWORD, DWORD)
{
    return DDERR_UNSUPPORTED;
}

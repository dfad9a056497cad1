// Texture maps and the texture capability record.
#include <qe_drv_d3d/P_D3D.h>

#include <px_core/G_Image.h>
#include <px_display/G_DisplayDriver.h>
#include <px_display/G_DisplayDriverException.h>

#include <yr_core/R_Allocation.h>
#include <yr_core/R_System.h>

#include <algorithm>
#include <cstring>

namespace {

// A blit into a render-target map is polled this many times at most before the copy counts as
// failed, so that a device that never reports it done cannot hang the frame.
constexpr int kBlitPolls = 1000000;

void check(const char* call, HRESULT result)
{
    if (FAILED(result))
        G_throwDirectDrawError(call, result);
}

// Called by Direct3D once per texture format; `context` is the record that createTextureCaps is
// filling. With the alpha flag masked out, the flags must equal plain RGB exactly, so one further
// flag is enough to refuse a format. The alpha mask is read only when the alpha flag is set and is
// passed as 0 otherwise.
HRESULT enumerateTextureFormat(DDPIXELFORMAT* format, void* context)
{
    // Plain RGB, with or without alpha: no palette, luminance, bump or FourCC formats.
    if ((format->dwFlags & ~DDPF_ALPHAPIXELS) == DDPF_RGB)
        static_cast<P_D3DTextureCaps*>(context)->linkFormat(
            (format->dwFlags & DDPF_ALPHAPIXELS) ? format->dwRGBAlphaBitMask : 0, format->dwRBitMask,
            format->dwGBitMask, format->dwBBitMask, format->dwRGBBitCount);
    return 1;  // go on
}

// One request to findFormat. An alpha of 0 means that the caller does not insist on alpha bits.
struct Try {
    unsigned bits, alpha;
};

// The first of the tries that finds a format (with alpha bits when the tries ask for alpha).
P_TextureFormat* choose(const P_TextureCaps& caps, std::initializer_list<Try> tries)
{
    for (const Try& t : tries)
        if (P_TextureFormat* found = caps.findFormat(t.bits, t.alpha); found && (t.alpha == 0 || found->hasAlpha()))
            return found;
    return nullptr;
}

// Describes a texture surface with `levels` mipmap levels. The pixel format stays zeroed and is
// for the caller to fill in before allocating. The complex and mipmap caps make one allocation
// create the whole chain, and the stage is named only when each unit has a copy of its own.
DDSURFACEDESC2 mapDescription(const P_D3DMapShape& shape, unsigned levels, DWORD caps2, bool separate, unsigned unit)
{
    DDSURFACEDESC2 d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
    d.dwWidth = shape.width;
    d.dwHeight = shape.height;
    d.dwMipMapCount = levels;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
    d.ddsCaps.dwCaps2 = caps2;
    if (separate) {
        d.dwFlags |= DDSD_TEXTURESTAGE;
        d.dwTextureStage = unit;
    }
    return d;
}

}  // namespace

const char P_D3DMap::kKind = 0;

P_D3DMap::~P_D3DMap() = default;
P_D3DTextureCaps::~P_D3DTextureCaps() = default;

// Fills a new record from the device's formats and limits and hands it over only once it is
// complete. The device must exist. A missing format is logged and not thrown, so a format in the
// record can be null; allocateMap refuses a map that ends up with such a format.
void P_D3D::createTextureCaps()
{
    auto* caps = newOrThrow<P_D3DTextureCaps>();
    try {
        const HRESULT result = m_device->EnumTextureFormats(enumerateTextureFormat, caps);
        if (FAILED(result))
            G_throwDirectDrawError("device2->EnumTextureFormats", result);
        if (caps->getFormats().isEmpty())
            Sys->verbose("failed: no texture formats found\n");
        const D3DDEVICEDESC& d = m_deviceDesc;
        // A limit of 0 is taken as not reported and replaced by a default: 256 for the largest
        // side, 8 for the smallest and 32 for the aspect ratio.
        caps->maxWidth = d.dwMaxTextureWidth ? d.dwMaxTextureWidth : 256;
        caps->maxHeight = d.dwMaxTextureHeight ? d.dwMaxTextureHeight : 256;
        caps->minWidth = d.dwMinTextureWidth ? d.dwMinTextureWidth : 8;
        caps->minHeight = d.dwMinTextureHeight ? d.dwMinTextureHeight : 8;
        caps->maxAspectRatio = d.dwMaxTextureAspectRatio ? d.dwMaxTextureAspectRatio : 32;
        caps->squareOnly = (d.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0;

        // The order of the list is the order of preference. A device that offers 24 and 32 bits
        // but not 16 gets 24 here.
        caps->normalFormat = choose(*caps, {{16, 0}, {24, 0}, {32, 0}, {8, 0}});
        if (!caps->normalFormat)
            Sys->verbose("failed: no normal RGB formats found\n");
        caps->normalAlphaFormat = choose(*caps, {{16, 4}, {24, 4}, {32, 4}, {8, 4}});
        // Without an alpha format the opaque one stands in, so textures still load but lose their
        // alpha.
        if (!caps->normalAlphaFormat)
            caps->normalAlphaFormat = caps->normalFormat;
        caps->maximumFormat = choose(*caps, {{32, 0}, {24, 0}, {16, 0}, {8, 0}});
        if (!caps->maximumFormat)
            Sys->verbose("failed: no maximum RGB formats found\n");
        // Eight alpha bits are requested at 32 and 24 bits per pixel, but only four at 16 and 8.
        caps->maximumAlphaFormat = choose(*caps, {{32, 8}, {24, 8}, {16, 4}, {8, 4}});
        if (!caps->maximumAlphaFormat)
            caps->maximumAlphaFormat = caps->normalFormat;
        caps->minimumFormat = choose(*caps, {{8, 0}, {16, 0}, {24, 0}, {32, 0}});
        if (!caps->minimumFormat)
            Sys->verbose("failed: no minimum RGB formats found\n");
        caps->minimumAlphaFormat = choose(*caps, {{8, 4}, {16, 4}, {24, 4}, {32, 4}});
        if (!caps->minimumAlphaFormat)
            caps->minimumAlphaFormat = caps->normalFormat;
    } catch (...) {
        // Until setTextureCaps takes it, the record belongs to this method alone and must be
        // deleted here on any failure.
        delete caps;
        throw;
    }
    setTextureCaps(caps);
}

// Sets renderToTexture to 1 when one of the device's texture formats has the same red, green and
// blue masks as the target, since updateRenderTarget copies from the target into a texture. Alpha
// masks are not compared. The flag is cleared first, so each early way out leaves it at 0.
void P_D3D::checkRenderToTexture()
{
    P_TextureCaps* caps = getTextureCaps();
    if (!caps)
        return;
    caps->renderToTexture = 0;
    DDPIXELFORMAT target;
    std::memset(&target, 0, sizeof(target));
    target.dwSize = sizeof(target);
    if (FAILED(m_target->GetPixelFormat(&target)))
        return;
    bool found = false;
    if (target.dwFlags & DDPF_RGB)
        for (P_TextureFormat* const* f = caps->getFormats().first(); f && !found; f = caps->getFormats().next(f))
            found = (*f)->getRedMask() == target.dwRBitMask && (*f)->getGreenMask() == target.dwGBitMask &&
                    (*f)->getBlueMask() == target.dwBBitMask;
    caps->renderToTexture = found ? 1 : 0;
    Sys->verbose(found ? "can render to textures in this resolution\n" : "can't render to textures in this resolution\n");
}

// How many copies of a map are kept: one per blend stage when each unit has its own texture
// memory, and a single shared one otherwise. The clamp also turns 0 blend stages into one copy.
unsigned P_D3D::unitCopies() const
{
    // The caps record keeps the blend stages within the map's 8 unit slots.
    if (m_d3dCaps && m_d3dCaps->separateTextureMemories)
        return std::clamp(m_d3dCaps->blendStages, 1u, P_D3DMap::kMaxUnits);
    return 1;
}

// Creates the map's surfaces for each unit copy and returns the bytes they take over all copies
// and levels. Kind 2 is a render target: one level in the pixel format of m_target, whatever
// format the map names. The other kinds use the map's own format and a full chain. On failure
// deallocateMap frees the part already built and the exception goes on.
int P_D3D::allocateMap(P_D3DMap& map, const P_D3DMapShape& shape)
{
    const unsigned levels = std::clamp(shape.levels, 1u, P_D3DMap::kMaxLevels);
    // Cleared before anything can throw, because deallocateMap relies on null to see where the
    // built part ends. Old pointers are overwritten and not released, so the map must not hold
    // surfaces on entry.
    for (auto& level : map.m_surfaces)
        std::fill(std::begin(level), std::end(level), nullptr);
    std::fill(std::begin(map.m_textures), std::end(map.m_textures), nullptr);
    const bool separate = unitCopies() > 1;
    int bytes = 0;
    try {
        G_DisplayDriver& display = displayDriver("P_D3D::allocateMap");
        for (unsigned unit = 0; unit < unitCopies(); ++unit) {
            DDSURFACEDESC2 d;
            unsigned bytesPerPixel;
            if (shape.kind == 2) {
                // Evicting the managed textures first frees video memory for the new render
                // target.
                DRV_clearTextureMemory();
                d = mapDescription(shape, 1, DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_HINTDYNAMIC, separate, unit);
                d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
                const HRESULT result = m_target ? m_target->GetPixelFormat(&d.ddpfPixelFormat) : DDERR_INVALIDOBJECT;
                if (FAILED(result))
                    G_throwDirectDrawError("m_target:GetPixelFormat ", result);
                // Rounded up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
                bytesPerPixel = (d.ddpfPixelFormat.dwRGBBitCount + 7) / 8;
            } else {
                // A format the device did not offer is none: refused here, never dereferenced.
                const P_TextureFormat* format = map.m_format;
                if (!format) {
                    R_raise("the map has no texture format the device offers");
                }
                d = mapDescription(shape, levels,
                                   DDSCAPS2_TEXTUREMANAGE | (shape.kind == 1 ? DDSCAPS2_HINTDYNAMIC : DDSCAPS2_HINTSTATIC),
                                   separate, unit);
                DDPIXELFORMAT& f = d.ddpfPixelFormat;
                f.dwSize = sizeof(f);
                f.dwFlags = DDPF_RGB | (format->hasAlpha() ? DDPF_ALPHAPIXELS : 0);
                f.dwRGBBitCount = format->getBitsPerPixel();
                f.dwRBitMask = format->getRedMask();
                f.dwGBitMask = format->getGreenMask();
                f.dwBBitMask = format->getBlueMask();
                f.dwRGBAlphaBitMask = format->getAlphaMask();
                bytesPerPixel = format->getBytesPerPixel();
            }
            // For a 256 by 256 map at 2 bytes per pixel the first level adds 131072. With three
            // levels the loop below adds 32768 and 8192, which makes 172032 per copy.
            bytes += static_cast<int>(shape.width * bytesPerPixel * shape.height);
            IDirectDrawSurface4* top = display.allocateEx(d, "P_D3D map");
            // Stored before the next call can fail, so that the cleanup finds and frees this
            // surface.
            map.m_surfaces[0][unit] = top;
            check("texture:QueryInterface ",
                  top->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&map.m_textures[unit])));
            if (shape.kind == 2)
                continue;
            unsigned width = shape.width, height = shape.height;
            // Each smaller level is an attached surface of the level above it, so the chain is
            // walked one step at a time.
            for (unsigned level = 1; level < levels; ++level) {
                DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
                IDirectDrawSurface4* next = nullptr;
                check("texture:GetAttachedSurface ", map.m_surfaces[level - 1][unit]->GetAttachedSurface(&caps, &next));
                // The chain lives as long as its first level: keep no reference of our own.
                next->Release();
                map.m_surfaces[level][unit] = next;
                width /= 2;
                height /= 2;
                bytes += static_cast<int>(height * width * bytesPerPixel);
            }
        }
    } catch (R_Exception* e) {
        Sys->verbose("P_D3D::allocateMap - %s\n", e->getErrorMessage());
        deallocateMap(map);
        throw;
    }
    return bytes;
}

// Textures are unbound from all stages first, because the device holds references to bound ones.
// The walk stops at the first unit without a surface, which is enough since allocateMap fills
// units from 0 without gaps. It therefore also works on a map that is only partly built, and a
// repeated call finds nothing more to free.
void P_D3D::deallocateMap(P_D3DMap& map)
{
    if (m_device)
        for (DWORD stage = 0; stage < D3DMAXSTAGES; ++stage)
            m_device->SetTexture(stage, nullptr);
    for (unsigned unit = 0; unit < P_D3DMap::kMaxUnits && map.m_surfaces[0][unit]; ++unit) {
        if (IDirect3DTexture2* texture = map.m_textures[unit]) {
            // The texture interface was queried from the surface and shares its reference count,
            // so one reference, the surface's own, is expected to remain.
            if (const DWORD left = texture->Release(); left != 1)
                Sys->verbose("P_D3D::deallocateMap - texture->Release ref count = %d\n", static_cast<int>(left));
            map.m_textures[unit] = nullptr;
        }
        m_displayDriver->free(map.m_surfaces[0][unit]);
        // The lower levels are not owned by the map and go with the first one; only their pointers
        // are cleared.
        for (auto& level : map.m_surfaces)
            level[unit] = nullptr;
    }
}

// Writes the image into each level of each unit copy. The image holds its levels one after
// another, largest first and without gaps: a 4 by 4 map with three levels reads 16 + 4 + 1 = 21
// texels. An image with fewer texels than that is refused before any surface is locked.
void P_D3D::convertMap(P_D3DMap& map, const P_D3DMapShape& shape, const G_Image& image)
{
    const unsigned levels = std::clamp(shape.levels, 1u, P_D3DMap::kMaxLevels);
    // The image must hold every level it is asked to fill.
    size_t needed = 0;
    // Widened to size_t before multiplying, so that the product is not formed in plain unsigned
    // arithmetic.
    for (unsigned level = 0, w = shape.width, h = shape.height; level < levels; ++level, w /= 2, h /= 2)
        needed += size_t{w} * h;
    if (size_t{image.getWidth()} * image.getHeight() < needed) {
        constexpr const char* kShort = "the image holds fewer texels than the map's levels";
        Sys->verbose("P_D3D::convertMap - %s\n", kShort);
        R_raise<G_DisplayException>("%s", kShort);
    }
    for (unsigned unit = 0; unit < unitCopies(); ++unit) {
        // Each copy starts again from the first texel, so that all units receive the same picture.
        const G_Color* source = image.getPixels();
        unsigned width = shape.width, height = shape.height;
        for (unsigned level = 0; level < levels; ++level) {
            IDirectDrawSurface4* surface = map.m_surfaces[level][unit];
            // Tells the handler below whether an Unlock is still owed.
            bool locked = false;
            try {
                if (!surface)
                    G_throwDirectDrawError("texture:Lock ", DDERR_INVALIDOBJECT);
                DDSURFACEDESC2 d;
                std::memset(&d, 0, sizeof(d));
                d.dwSize = sizeof(d);
                check("texture:Lock ", surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr));
                locked = true;
                if (!map.m_format)
                    G_throwDirectDrawError("texture:Lock ", DDERR_INVALIDPIXELFORMAT);
                // The pitch of a locked surface may exceed its width and is given in bytes, while
                // convertTexture is passed texels: 512 bytes at 2 bytes per pixel are 256.
                convertTexture(source, map.m_format, d.lpSurface,
                               static_cast<unsigned>(d.lPitch) / map.m_format->getBytesPerPixel(), width, height);
                // Cleared before the result is checked, so that a failed Unlock is not tried a
                // second time in the handler.
                locked = false;
                check("texture:Unlock ", surface->Unlock(nullptr));
            } catch (G_DisplayException* e) {
                Sys->verbose("P_D3D::convertMap - %s\n", e->getErrorMessage());
                if (locked)
                    surface->Unlock(nullptr);
                throw;
            }
            source += size_t{width} * height;
            width /= 2;
            height /= 2;
        }
    }
}

// Copies `screenRect` of the target over the whole first level of the given unit's copy. A unit
// out of range, a copy that was never allocated or a missing target is reported as an invalid
// object.
void P_D3D::updateRenderTarget(P_D3DMap& map, const P_D3DMapShape& shape, const RECT& screenRect, unsigned unit)
{
    try {
        G_DisplayDriver& display = displayDriver("P_D3D::updateRenderTarget");
        IDirectDrawSurface4* texture = unit < P_D3DMap::kMaxUnits ? map.m_surfaces[0][unit] : nullptr;
        if (!texture || !m_target)
            G_throwDirectDrawError("Blt", DDERR_INVALIDOBJECT);
        DDSURFACEDESC2 d;
        std::memset(&d, 0, sizeof(d));
        d.dwSize = sizeof(d);
        // No pixel is touched between this lock and its unlock, and a failure of either is only
        // logged: the copy below is attempted in any case.
        if (FAILED(m_target->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_SYNCONLY, nullptr)))
            Sys->verbose("P_D3D::DRV_updateRenderTarget - Lock failed\n");
        else if (FAILED(m_target->Unlock(nullptr)))
            Sys->verbose("P_D3D::DRV_updateRenderTarget - Unlock failed\n");
        const RECT whole{0, 0, static_cast<int32_t>(shape.width), static_cast<int32_t>(shape.height)};
        display.blit(texture, &whole, m_target, &screenRect, G_DisplayDriver::NO_WAIT);
        int polls = 0;
        // The blit was started without waiting, so its end is awaited here before the map can be
        // used. After kBlitPolls checks the copy is reported as still drawing.
        while (!display.isBlitDone(texture, m_target))
            if (++polls == kBlitPolls)
                G_throwDirectDrawError("GetBltStatus", DDERR_WASSTILLDRAWING);
    } catch (G_DisplayException* e) {
        Sys->verbose("P_D3D::convertMap - %s\n", e->getErrorMessage());
        throw;
    }
}

// Evicts the textures that Direct3D manages from video memory. The maps made by allocateMap are of
// that kind, so their surfaces stay valid and Direct3D loads them again from its own copy when
// they are next used.
void P_D3D::DRV_clearTextureMemory()
{
    const HRESULT result = displayDriver("P_D3D::clearTextureMemory").getDirect3D()->EvictManagedTextures();
    if (FAILED(result))
        G_throwDirectDrawError("Direct3D3->EvictManagedTextures", result);
}

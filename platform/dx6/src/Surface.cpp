/*
 * Implements DirectDraw surfaces on top of OpenGL. create() validates a description, builds the
 * surface with its mipmap levels or back buffer, and gives it storage: textures live in process
 * memory and get a GL copy when bindableTexture() is asked for one, while colour targets and depth
 * buffers are GL objects from the start. For a texture, the root's m_memoryChanged and m_glChanged
 * record which copy is newer, so that the older one is refreshed before use. Levels and back
 * buffers share their root's reference count and loss state. Methods that alter GL bindings call
 * the context's touch() beforehand.
 */
#include "Surface.h"

#include "Caps.h"
#include "Formats.h"

#include <algorithm>
#include <cstring>

namespace dx6 {
namespace {

// Keeps each side well inside the signed range that RECT and GL sizes use. Textures must also fit
// the limit probed from the context, when there is one.
constexpr DWORD kMaxSurfaceSize = 16384;

// Compares extents, not positions: a 64x64 area moved elsewhere still matches, which lets copyFrom
// choose unfiltered sampling.
bool sameSize(const RECT& a, const RECT& b)
{
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

// Right and bottom are exclusive, so they may equal the width and height; empty or reversed
// rectangles fail. The sign and order tests come first because a negative edge cast to unsigned
// would become a huge number.
bool inside(const RECT& r, DWORD width, DWORD height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<DWORD>(r.right) <= width && static_cast<DWORD>(r.bottom) <= height;
}

// create() lets only 16, 24 and 32 bits through, so the default case stands for 32, stored as
// floating point.
GLenum depthFormat(DWORD bits)
{
    switch (bits) {
    case 16:
        return GL_DEPTH_COMPONENT16;
    case 24:
        return GL_DEPTH_COMPONENT24;
    default:
        return GL_DEPTH_COMPONENT32F;
    }
}

// Shifting a 32-bit value by 32 is undefined in C++, hence the separate case. 16 bits give 0xFFFF,
// 24 give 0xFFFFFF.
DWORD depthMask(DWORD bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// One channel of a packed pixel as 0..1.
float channel(DWORD pixel, DWORD mask)
{
    // A format without this channel reads as full, so a missing alpha is opaque. Returning here
    // also keeps the loop below from searching for a set bit that does not exist.
    if (!mask)
        return 1.0f;
    DWORD shift = 0;
    while (!((mask >> shift) & 1u))
        ++shift;
    // With the mask 0x07E0 the shift is 5, and the pixel 0x0400 gives 32 / 63, about 0.508. The
    // mask's bits have to be contiguous for this to hold.
    return static_cast<float>((pixel & mask) >> shift) / static_cast<float>(mask >> shift);
}

}  // namespace

Surface::Surface(const std::shared_ptr<Display>& display, Kind kind)
    : m_display(display), m_kind(kind), m_generation(display->generation)
{
}

Surface::~Surface()
{
    releaseStorage();  // first: the texture's byte count walks the levels
    // The back buffer and the levels are deleted directly because their Release forwards to this
    // object. Deleting the next level deletes the rest of the chain in turn. The depth buffer has
    // its own count, so only the reference taken when it was attached is given back.
    delete m_backBuffer;
    delete m_nextLevel;
    if (m_zBuffer)
        m_zBuffer->Release();
}

// On success the caller receives the root of the chain; on failure the result stays null and
// whatever was built is deleted.
HRESULT Surface::create(const std::shared_ptr<Display>& display, const DDSURFACEDESC2& d, Surface** result)
{
    *result = nullptr;
    if (!(d.dwFlags & DDSD_CAPS))
        return DDERR_INVALIDPARAMS;
    const DWORD caps = d.ddsCaps.dwCaps;
    const bool sized = (d.dwFlags & DDSD_WIDTH) && (d.dwFlags & DDSD_HEIGHT);
    // A size that is given must be valid even for a primary surface, which then takes the
    // display's size instead.
    if (sized && (d.dwWidth == 0 || d.dwHeight == 0 || d.dwWidth > kMaxSurfaceSize || d.dwHeight > kMaxSurfaceSize))
        return DDERR_INVALIDPARAMS;

    // Several capability bits may be set at once; the first match in this order decides the kind.
    // A description with none of them becomes a plain colour surface.
    Kind kind = Kind::Colour;
    if (caps & DDSCAPS_PRIMARYSURFACE)
        kind = Kind::Primary;
    else if (caps & DDSCAPS_ZBUFFER)
        kind = Kind::Depth;
    else if (caps & DDSCAPS_TEXTURE)
        kind = Kind::Texture;
    if (kind != Kind::Primary && !sized)
        return DDERR_INVALIDPARAMS;
    if (kind == Kind::Texture && display->context) {
        const DWORD largest = maxTextureSide(display->context->probe());
        if (d.dwWidth > largest || d.dwHeight > largest)
            return DDERR_INVALIDPARAMS;
    }

    // From here on errors go into status instead of returning, so that the single exit below can
    // delete the partly built surface with everything linked to it.
    Surface* surface = new Surface(display, kind);
    surface->m_caps = caps;
    surface->m_caps2 = d.ddsCaps.dwCaps2;
    if (kind == Kind::Primary) {
        display->currentSize(surface->m_width, surface->m_height);
        surface->m_format = &display->currentFormat();
    } else {
        surface->m_width = d.dwWidth;
        surface->m_height = d.dwHeight;
    }

    HRESULT status = DD_OK;
    if (kind == Kind::Depth) {
        const DDPIXELFORMAT& f = d.ddpfPixelFormat;
        if (!(d.dwFlags & DDSD_PIXELFORMAT) || !(f.dwFlags & DDPF_ZBUFFER) ||
            (f.dwZBufferBitDepth != 16 && f.dwZBufferBitDepth != 24 && f.dwZBufferBitDepth != 32))
            status = DDERR_INVALIDPIXELFORMAT;
        surface->m_depthBits = f.dwZBufferBitDepth;
    } else if (kind != Kind::Primary) {
        // Without a pixel format in the description the surface takes the display's current one.
        surface->m_format = (d.dwFlags & DDSD_PIXELFORMAT) ? findFormat(d.ddpfPixelFormat) : &display->currentFormat();
        // dU/dV pairs are only ever sampled: GL cannot draw into them.
        if (!surface->m_format || (surface->m_format->bump && kind != Kind::Texture))
            status = DDERR_INVALIDPIXELFORMAT;
    }
    if (kind == Kind::Texture && SUCCEEDED(status)) {
        // Counts the levels down to 1x1, each side halving but never below 1: 8x2, 4x1, 2x1, 1x1
        // gives 4.
        unsigned chain = 1;
        for (DWORD w = d.dwWidth, h = d.dwHeight; w > 1 || h > 1; w = std::max(w / 2, 1u), h = std::max(h / 2, 1u))
            ++chain;
        unsigned levels = 1;
        // A mipmapped texture without an explicit count gets the full chain; one without the
        // mipmap capability gets a single level. Zero, or more levels than the chain has, is
        // refused.
        if (caps & DDSCAPS_MIPMAP)
            levels = (d.dwFlags & DDSD_MIPMAPCOUNT) ? d.dwMipMapCount : chain;
        if (levels == 0 || levels > chain)
            status = DDERR_INVALIDPARAMS;
        surface->m_levels = levels;
        Surface* previous = surface;
        // Each level is a surface of its own that points back to the root. It is linked as soon as
        // it is filled in, so deleting the root frees the levels made so far.
        for (unsigned level = 1; level < levels && SUCCEEDED(status); ++level) {
            Surface* next = new Surface(display, Kind::Texture);
            next->m_root = surface;
            next->m_level = level;
            next->m_levels = levels;
            next->m_caps = caps;
            next->m_caps2 = surface->m_caps2;
            next->m_format = surface->m_format;
            next->m_width = std::max(previous->m_width / 2, 1u);
            next->m_height = std::max(previous->m_height / 2, 1u);
            previous->m_nextLevel = next;
            previous = next;
        }
    }
    // One back buffer is made whatever count was asked for, and GetSurfaceDesc reports one. It is
    // a colour surface, so it can be locked, blitted to and given a depth buffer, none of which
    // the primary allows, apart from a copy that presents.
    if (kind == Kind::Primary && (caps & DDSCAPS_FLIP) && (d.dwFlags & DDSD_BACKBUFFERCOUNT) && d.dwBackBufferCount) {
        Surface* back = new Surface(display, Kind::Colour);
        back->m_root = surface;
        back->m_caps = DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
        back->m_width = surface->m_width;
        back->m_height = surface->m_height;
        back->m_format = surface->m_format;
        surface->m_backBuffer = back;
    }
    // Storage comes last, once sizes, formats and links are settled. The loop stops at the first
    // level that fails.
    for (Surface* s = surface; SUCCEEDED(status) && s; s = s->m_nextLevel)
        status = s->makeStorage();
    if (SUCCEEDED(status) && surface->m_backBuffer)
        status = surface->m_backBuffer->makeStorage();
    if (FAILED(status)) {
        delete surface;
        return status;
    }
    *result = surface;
    return DD_OK;
}

HRESULT Surface::makeStorage()
{
    // Texture memory starts zeroed and needs no GL context. No GL texture is made here:
    // bindableTexture() creates it on first use.
    if (m_kind == Kind::Texture) {
        m_memory.assign(static_cast<size_t>(m_width) * m_height * m_format->bytes(), 0);
        return DD_OK;
    }
    // The primary has no pixels of its own; framebuffer() hands out the back buffer's in its
    // place.
    if (m_kind == Kind::Primary)
        return DD_OK;
    if (!m_display->gl())
        return DDERR_NODIRECTDRAWHW;
    m_display->context->touch();
    if (m_kind == Kind::Depth) {
        glGenRenderbuffers(1, &m_renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat(m_depthBits), static_cast<GLsizei>(m_width),
                              static_cast<GLsizei>(m_height));
        return glGetError() == GL_NO_ERROR ? DD_OK : DDERR_OUTOFMEMORY;
    }
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // This texture has one level and no mipmaps. Capping the level and using a filter without
    // mipmaps keeps it complete for GL.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The null pointer reserves storage without filling it, so the first contents are undefined.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(m_format->targetFormat), static_cast<GLsizei>(m_width),
                 static_cast<GLsizei>(m_height), 0, m_format->format, m_format->type, nullptr);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return DDERR_INVALIDPIXELFORMAT;
    return glGetError() == GL_NO_ERROR ? DD_OK : DDERR_OUTOFMEMORY;
}

void Surface::releaseStorage()
{
    // Only a root texture becomes resident, because bindableTexture() forwards from the other
    // levels. The bytes subtracted match those added there, since a level's memory keeps its size
    // after creation.
    if (m_resident) {
        m_display->residentTextures.erase(m_residentPosition);
        m_display->residentBytes -= textureBytes();
        m_resident = false;
    }
    // Leaves before using the context when there is nothing to delete, as with a texture that was
    // never bound or a surface whose creation failed early.
    if (!m_texture && !m_renderbuffer && !m_framebuffer && !m_fence)
        return;
    // GL names mean something only in the context that made them, so it has to be current before
    // the deletions.
    m_display->context->makeCurrent();
    m_display->context->touch();
    if (m_fence)
        glDeleteSync(m_fence);
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_texture)
        glDeleteTextures(1, &m_texture);
    if (m_renderbuffer)
        glDeleteRenderbuffers(1, &m_renderbuffer);
    m_fence = nullptr;
    m_framebuffer = m_texture = m_renderbuffer = 0;
}

// Only the texture interface is answered, and only by textures. The reference added for the caller
// goes to the root, as all references do.
HRESULT Surface::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    if (iid == IID_IDirect3DTexture2) {
        if (m_kind != Kind::Texture)
            return E_NOINTERFACE;
        *object = static_cast<IDirect3DTexture2*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return DD_OK;
}

// Levels and back buffers pass the count on to their root, so a reference to any of them keeps the
// whole chain alive. Release mirrors this, and only the root ever deletes itself.
DWORD Surface::AddRef()
{
    return m_root ? m_root->AddRef() : ++m_refs;
}

DWORD Surface::Release()
{
    if (m_root)
        return m_root->Release();
    const DWORD left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

GLuint Surface::framebuffer() const
{
    return m_kind == Kind::Primary ? (m_backBuffer ? m_backBuffer->m_framebuffer : 0) : m_framebuffer;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2* d)
{
    if (!d)
        return DDERR_INVALIDPARAMS;
    std::memset(d, 0, sizeof(*d));
    d->dwSize = sizeof(*d);
    d->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
    d->dwWidth = m_width;
    d->dwHeight = m_height;
    // Rows are packed without padding: 101 pixels of 2 bytes give a pitch of 202. Depth surfaces
    // have no format object, so their pitch comes from the depth bits.
    d->lPitch = static_cast<int32_t>(m_width * (m_format ? m_format->bytes() : m_depthBits / 8));
    d->ddsCaps.dwCaps = m_caps;
    d->ddsCaps.dwCaps2 = m_caps2;
    if (m_kind == Kind::Texture) {
        d->dwFlags |= DDSD_MIPMAPCOUNT;
        // Counts from this level to the end: level 1 of a chain of 4 reports 3.
        d->dwMipMapCount = m_levels - m_level;
    }
    if (m_backBuffer) {
        d->dwFlags |= DDSD_BACKBUFFERCOUNT;
        d->dwBackBufferCount = 1;
    }
    return GetPixelFormat(&d->ddpfPixelFormat);
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* format)
{
    if (!format)
        return DDERR_INVALIDPARAMS;
    if (m_kind == Kind::Depth) {
        std::memset(format, 0, sizeof(*format));
        format->dwSize = sizeof(*format);
        format->dwFlags = DDPF_ZBUFFER;
        format->dwZBufferBitDepth = m_depthBits;
        format->dwZBitMask = depthMask(m_depthBits);
        return DD_OK;
    }
    *format = describe(*m_format);
    return DD_OK;
}

HRESULT Surface::GetCaps(DDSCAPS2* caps)
{
    if (!caps)
        return DDERR_INVALIDPARAMS;
    std::memset(caps, 0, sizeof(*caps));
    caps->dwCaps = m_caps;
    caps->dwCaps2 = m_caps2;
    return DD_OK;
}

// Polls without waiting. A surface not drawn to since its last finished fence answers at once,
// without using the context.
bool Surface::busy()
{
    if (!m_fence && !m_drawnSinceFence)
        return false;
    m_display->context->makeCurrent();
    // The fence goes in only when asked: a fence makes the software rasteriser flush, which
    // every scene and clear would otherwise pay for. Set now, it also covers what came since
    // the drawing, so the answer errs on the side of still drawing.
    if (m_drawnSinceFence) {
        if (m_fence)
            glDeleteSync(m_fence);
        m_fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        m_drawnSinceFence = false;
    }
    // The zero timeout makes this a poll, and the flush bit ensures that the fence reaches the
    // GPU, since polling an unflushed one might never see it finish. On a timeout the fence is
    // kept for the next call. Any other result, an error included, counts as finished.
    if (glClientWaitSync(m_fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0) == GL_TIMEOUT_EXPIRED)
        return true;
    glDeleteSync(m_fence);
    m_fence = nullptr;
    return false;
}

void Surface::drawn()
{
    m_drawnSinceFence = true;
}

// Locks the whole surface only: a rectangle is refused, as are depth and primary surfaces. The
// pointer in the description stays usable until Unlock, which has to know the flags to decide
// whether to write back.
HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC2* d, DWORD flags, void*)
{
    if (!d || rect)
        return DDERR_INVALIDPARAMS;
    if (m_kind == Kind::Depth || m_kind == Kind::Primary)
        return DDERR_UNSUPPORTED;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    if (lost())
        return DDERR_SURFACELOST;
    void* memory;
    if (m_kind == Kind::Texture) {
        // A blit may have changed any level in GL, so the whole chain is read back before the
        // caller sees or edits this level's memory.
        if (root()->m_glChanged)
            root()->readLevelsFromGL();
        memory = m_memory.data();
    } else {
        m_display->context->makeCurrent();
        // Without the wait flag a surface still being drawn is reported instead of stalling. With
        // it, the read below waits for GL on its own.
        if (!(flags & DDLOCK_WAIT) && busy())
            return DDERR_WASSTILLDRAWING;
        m_staging.resize(static_cast<size_t>(m_width) * m_height * m_format->bytes());
        // A sync-only lock waits for GL but reads nothing. A write-only lock skips the read as
        // well, so the caller should fill every pixel: Unlock uploads the whole staging buffer,
        // including what was left from before.
        if (flags & DDLOCK_SYNCONLY)
            m_display->context->finish();
        else if (!(flags & DDLOCK_WRITEONLY))
            readBack(m_staging);
        memory = m_staging.data();
    }
    GetSurfaceDesc(d);
    d->dwFlags |= DDSD_LPSURFACE;
    d->lpSurface = memory;
    m_locked = true;
    m_lockFlags = flags;
    return DD_OK;
}

HRESULT Surface::Unlock(RECT*)
{
    if (!m_locked)
        return DDERR_NOTLOCKED;
    m_locked = false;
    // Read-only and sync-only locks promise no changes, so nothing is copied back.
    if (m_lockFlags & (DDLOCK_READONLY | DDLOCK_SYNCONLY))
        return DD_OK;
    // A texture is only marked, on the root whichever level was locked, and the upload waits for
    // bindableTexture(). Several locks before the next draw thus cost one upload. A colour surface
    // is uploaded at once.
    if (m_kind == Kind::Texture)
        root()->m_memoryChanged = true;
    else if (!lost())
        upload(m_staging);
    return DD_OK;
}

// The context must already be current, as Lock makes it. The buffer must already have its full
// size.
void Surface::readBack(std::vector<unsigned char>& memory)
{
    m_display->context->touch();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    // GL's default alignment of 4 would pad a 202-byte row to 204 and break the packed layout that
    // the pitch describes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height), m_format->format,
                 m_format->type, memory.data());
}

void Surface::upload(const std::vector<unsigned char>& memory)
{
    m_display->context->makeCurrent();
    m_display->context->touch();
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height),
                    m_format->format, m_format->type, memory.data());
}

// Sums the levels from this one down, so the total for a texture is right only when called on the
// root. The memory size also stands for the size of the GL copy in the residency budget.
size_t Surface::textureBytes() const
{
    size_t bytes = 0;
    for (const Surface* s = this; s; s = s->m_nextLevel)
        bytes += s->m_memory.size();
    return bytes;
}

// Returns the root's GL texture with all levels up to date, creating or refreshing it as needed.
// The context must already be current. An unchanged resident texture is returned without being
// bound, so callers must bind it themselves.
GLuint Surface::bindableTexture()
{
    Surface* top = root();
    if (top != this)
        return top->bindableTexture();
    Display& display = *m_display;
    if (m_resident) {
        // Moves this texture to the end of the list, leaving the least recently used at the front.
        // The order matters only under a budget, and splice keeps m_residentPosition valid.
        if (display.textureBudget)
            display.residentTextures.splice(display.residentTextures.end(), display.residentTextures,
                                            m_residentPosition);
        if (!m_memoryChanged)
            return m_texture;
    }
    display.context->touch();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!m_resident) {
        display.makeRoomFor(textureBytes(), this);
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        // Tells GL where the chain ends; a chain stopping short of 1x1 would otherwise be
        // incomplete for mipmapped sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_levels - 1));
        for (Surface* s = this; s; s = s->m_nextLevel)
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(s->m_level), static_cast<GLint>(m_format->internalFormat),
                         static_cast<GLsizei>(s->m_width), static_cast<GLsizei>(s->m_height), 0, m_format->format,
                         m_format->type, s->m_memory.data());
        m_resident = true;
        m_residentPosition = display.residentTextures.insert(display.residentTextures.end(), this);
        display.residentBytes += textureBytes();
    } else {
        // The storage already has the right size, so the levels are rewritten in place. One flag
        // covers the chain, so every level is sent even if only one changed.
        glBindTexture(GL_TEXTURE_2D, m_texture);
        for (Surface* s = this; s; s = s->m_nextLevel)
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(s->m_level), 0, 0, static_cast<GLsizei>(s->m_width),
                            static_cast<GLsizei>(s->m_height), m_format->format, m_format->type, s->m_memory.data());
    }
    m_memoryChanged = false;
    return m_texture;
}

// Must run on the root while its GL texture exists. It overwrites the memory of every level, so
// memory changes have to be uploaded first; copyFrom sees to that by calling bindableTexture()
// before it sets m_glChanged.
void Surface::readLevelsFromGL()
{
    m_display->context->makeCurrent();
    m_display->context->touch();
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (Surface* s = this; s; s = s->m_nextLevel)
        glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(s->m_level), m_format->format, m_format->type,
                      s->m_memory.data());
    m_glChanged = false;
}

// Gives up the GL copy but keeps the memory, from which bindableTexture() can rebuild it later.
void Surface::evict()
{
    if (!m_resident)
        return;
    // Managed: what a blit wrote into the GL copy must survive in memory.
    if (m_glChanged)
        readLevelsFromGL();
    m_display->residentTextures.erase(m_residentPosition);
    m_display->residentBytes -= textureBytes();
    m_resident = false;
    m_display->context->makeCurrent();
    m_display->context->touch();
    glDeleteTextures(1, &m_texture);
    m_texture = 0;
}

HRESULT Surface::AddAttachedSurface(IDirectDrawSurface4* attached)
{
    Surface* z = from(attached);
    // The depth buffer must match the colour surface's size exactly, and a surface holds one at
    // most. The primary cannot take one; its back buffer can.
    if (!z || z->m_kind != Kind::Depth || m_kind != Kind::Colour || z->m_width != m_width ||
        z->m_height != m_height || m_zBuffer)
        return DDERR_INVALIDPARAMS;
    if (lost() || z->lost())
        return DDERR_SURFACELOST;
    // This reference keeps the renderbuffer alive while the framebuffer uses it.
    // DeleteAttachedSurface or the destructor gives it back.
    z->AddRef();
    m_zBuffer = z;
    m_display->context->makeCurrent();
    m_display->context->touch();
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, z->m_renderbuffer);
    return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD, IDirectDrawSurface4* attached)
{
    // A null argument detaches whichever depth buffer is attached.
    if (!m_zBuffer || (attached && from(attached) != m_zBuffer))
        return DDERR_SURFACENOTATTACHED;
    m_display->context->makeCurrent();
    m_display->context->touch();
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // The renderbuffer is detached before Release, which may delete it.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    Surface* z = m_zBuffer;
    m_zBuffer = nullptr;
    z->Release();
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** result)
{
    if (!caps || !result)
        return DDERR_INVALIDPARAMS;
    *result = nullptr;
    Surface* found = nullptr;
    // The first matching capability wins, so a request naming both a back buffer and a depth
    // buffer looks for the back buffer alone. The caller owns the reference added below.
    if (caps->dwCaps & DDSCAPS_BACKBUFFER)
        found = m_backBuffer;
    else if (caps->dwCaps & DDSCAPS_ZBUFFER)
        found = m_zBuffer;
    else if (caps->dwCaps & DDSCAPS_MIPMAP)
        found = m_nextLevel;
    if (!found)
        return DDERR_NOTFOUND;
    found->AddRef();
    *result = found;
    return DD_OK;
}

// Checks both sides, then hands over to fill or copyFrom. A null rectangle means the whole
// surface, and one reaching outside is refused, not clipped. A colour fill ignores the source
// arguments.
HRESULT Surface::Blt(RECT* destination, IDirectDrawSurface4* sourceSurface, RECT* sourceRect, DWORD flags,
                     DDBLTFX* effects)
{
    const RECT whole{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
    const RECT to = destination ? *destination : whole;
    if (!inside(to, m_width, m_height))
        return DDERR_INVALIDPARAMS;
    if (lost())
        return DDERR_SURFACELOST;
    if (m_locked)
        return DDERR_SURFACEBUSY;
    if (flags & DDBLT_COLORFILL) {
        if (!effects)
            return DDERR_INVALIDPARAMS;
        return fill(to, effects->dwFillColor);
    }
    Surface* source = from(sourceSurface);
    if (!source || source == this || source->m_kind == Kind::Depth || source->m_kind == Kind::Primary)
        return DDERR_INVALIDPARAMS;
    const RECT sourceWhole{0, 0, static_cast<int32_t>(source->m_width), static_cast<int32_t>(source->m_height)};
    // From here this rectangle hides the from() function used above, so the source surface has to
    // be looked up first.
    const RECT from = sourceRect ? *sourceRect : sourceWhole;
    if (!inside(from, source->m_width, source->m_height))
        return DDERR_INVALIDPARAMS;
    if (source->lost())
        return DDERR_SURFACELOST;
    if (source->m_locked)
        return DDERR_SURFACEBUSY;
    return copyFrom(source, from, to);
}

HRESULT Surface::copyFrom(Surface* source, const RECT& from, const RECT& to)
{
    if (m_kind == Kind::Depth || (m_format && m_format->bump) || source->m_format->bump)
        return DDERR_UNSUPPORTED;
    GLContext* gl = m_display->gl();
    // Both surfaces must belong to one display, since the blit uses GL names from a single
    // context.
    if (!gl || source->m_display != m_display)
        return DDERR_INVALIDPARAMS;
    gl->touch();
    if (m_kind == Kind::Primary) {
        // Copying into the primary surface shows the picture: the whole source is presented.
        if (source->m_kind != Kind::Colour)
            return DDERR_UNSUPPORTED;
        gl->present(source->m_framebuffer, static_cast<int>(source->m_width), static_cast<int>(source->m_height));
        return DD_OK;
    }
    GLuint scratch[2] = {0, 0};
    // Colour surfaces already have a framebuffer. A texture level gets a temporary one, recorded
    // in scratch for deletion after the blit.
    auto framebufferOf = [&](Surface* s, GLuint& made) {
        if (s->m_kind == Kind::Colour)
            return s->m_framebuffer;
        const GLuint texture = s->bindableTexture();
        glGenFramebuffers(1, &made);
        glBindFramebuffer(GL_FRAMEBUFFER, made);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                               static_cast<GLint>(s->m_level));
        return made;
    };
    // Both framebuffers are found before either is bound for the blit, because the helper binds
    // GL_FRAMEBUFFER, which replaces the read and draw bindings together.
    const GLuint read = framebufferOf(source, scratch[0]);
    const GLuint draw = framebufferOf(this, scratch[1]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    // The scissor clips blits too, and fill leaves it enabled with its own rectangle.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(from.left, from.top, from.right, from.bottom, to.left, to.top, to.right, to.bottom,
                      GL_COLOR_BUFFER_BIT, sameSize(from, to) ? GL_NEAREST : GL_LINEAR);
    // Unused scratch entries are still 0, which GL ignores.
    glDeleteFramebuffers(2, scratch);
    if (m_kind == Kind::Texture)
        root()->m_glChanged = true;
    else
        drawn();
    return DD_OK;
}

HRESULT Surface::fill(const RECT& area, DWORD colour)
{
    if (m_kind == Kind::Texture) {
        // Changes made in GL are fetched first; otherwise the next upload would replace them with
        // old memory outside the filled area.
        if (root()->m_glChanged)
            root()->readLevelsFromGL();
        const unsigned bytes = m_format->bytes();
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                std::memcpy(&m_memory[(static_cast<size_t>(y) * m_width + x) * bytes], &colour, bytes);
        root()->m_memoryChanged = true;
        return DD_OK;
    }
    if (m_kind != Kind::Colour)
        return DDERR_UNSUPPORTED;
    m_display->context->makeCurrent();
    m_display->context->touch();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
    // glClear ignores the viewport but obeys the scissor and the colour mask, so the scissor
    // confines it to the area and the mask is opened fully. Dithering is off so that the colour
    // comes out uniform.
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(channel(colour, m_format->redMask), channel(colour, m_format->greenMask),
                 channel(colour, m_format->blueMask), channel(colour, m_format->alphaMask));
    glClear(GL_COLOR_BUFFER_BIT);
    drawn();
    return DD_OK;
}

HRESULT Surface::GetBltStatus(DWORD)
{
    // Only colour surfaces are polled; the other kinds always report that they are done.
    return m_kind == Kind::Colour && busy() ? DDERR_WASSTILLDRAWING : DD_OK;
}

// Presents the back buffer and ignores both arguments. The two surfaces do not exchange storage,
// so pointers to them keep their meaning.
HRESULT Surface::Flip(IDirectDrawSurface4*, DWORD)
{
    if (m_kind != Kind::Primary || !m_backBuffer)
        return DDERR_INVALIDOBJECT;
    if (lost())
        return DDERR_SURFACELOST;
    if (m_backBuffer->m_locked)
        return DDERR_SURFACEBUSY;
    m_display->gl()->present(m_backBuffer->m_framebuffer, static_cast<int>(m_width), static_cast<int>(m_height));
    return DD_OK;
}

bool Surface::lost() const
{
    if (m_kind == Kind::Texture)
        return false;
    // Back buffers ask their root, because Restore renews only the root's generation. A surface of
    // generation 3 is lost once lostBelow reaches 4.
    const Surface* owner = m_root ? m_root : this;
    return owner->m_generation < m_display->lostBelow;
}

HRESULT Surface::IsLost()
{
    return lost() ? DDERR_SURFACELOST : DD_OK;
}

// Restoring any member of a chain restores all of it. An attached depth buffer has its own
// generation and must be restored separately.
HRESULT Surface::Restore()
{
    // Textures are managed and never lost; the rest keep their GL storage, whose contents are
    // undefined after a mode change as they would be on a display.
    root()->m_generation = m_display->generation;
    surfaceLossChanged();
    return DD_OK;
}

}  // namespace dx6

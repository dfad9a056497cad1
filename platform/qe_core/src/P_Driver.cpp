/*
 * Runs the life of a graphics driver: it registers itself, initialises, enters a display mode,
 * serves frames and leaves the mode again. One static pointer names the initialised driver, so
 * starting one shuts down the previous one. The public methods check arguments and keep the state,
 * then hand the device work to DRV_ calls. One execute buffer is cached between renders and lent
 * out, and it must be gone before the mode it was made in ends.
 */
#include "qe_core/P_Driver.h"

#include "qe_core/P_ExecuteBuffer.h"
#include "qe_core/P_Map.h"

#include "dx6/Types.h"
#include "px_core/G_DepthClass.h"
#include "px_core/G_Color.h"
#include "px_core/G_Image.h"
#include "yr_core/R_Allocation.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_System.h"

#include <algorithm>

P_Driver* P_Driver::m_initializedDriver = nullptr;


R_DLList<P_Driver*>& P_Driver::registry()
{
    // Never destroyed: a driver may outlive the static objects of this library.
    static auto* drivers = new R_DLList<P_Driver*>;
    return *drivers;
}

P_Driver::P_Driver() = default;

P_Driver::~P_Driver()
{
    // The render buffer and this driver's maps go first, while the caps and the rest of the driver
    // still exist.
    releaseRenderBuffer();
    P_Map::releaseDriverMaps(this, false);
    if (m_initializedDriver == this)
        m_initializedDriver = nullptr;
    if (m_entry)
        registry().remove(m_entry);
    delete m_textureCaps;
    delete m_caps;
}

// Null strings are stored as empty ones. Linking again updates the names and the id but keeps the
// existing registry entry, so a driver is listed once.
void P_Driver::linkDriver(const char* typeName, const char* adapter, const char* driver, const char* version,
                          DriverID id)
{
    m_typeName = typeName ? typeName : "";
    m_adapter = adapter ? adapter : "";
    m_driverName = driver ? driver : "";
    m_version = version ? version : "";
    m_id = id;
    if (!m_entry)
        m_entry = registry().append(this);
}

// The driver owns the caps and frees the old ones. Passing the pointer it already holds must not
// delete it, hence the comparison.
void P_Driver::setCaps(P_DriverCaps* caps)
{
    if (caps != m_caps)
        delete m_caps;
    m_caps = caps;
}

void P_Driver::setTextureCaps(P_TextureCaps* caps)
{
    if (caps != m_textureCaps)
        delete m_textureCaps;
    m_textureCaps = caps;
}

// The driver that is initialised now is shut down first, even when it is this one. The static
// pointer is set only after DRV_init succeeds, so a failure leaves no driver marked as
// initialised.
void P_Driver::init()
{
    if (m_initializedDriver)
        m_initializedDriver->deinit();
    try {
        orOutOfMemory([this] { DRV_init(m_caps ? 1 : 0); });
    } catch (R_Exception* e) {
        Sys->verbose("P_Driver::init - %s\n", e->getErrorMessage());
        // Undoes whatever part of the start had been done before the same exception goes on to the
        // caller.
        DRV_deinit();
        throw;
    }
    m_initializedDriver = this;
    m_timer.reset();
}

void P_Driver::deinit()
{
    // Cleared before the teardown, so the pointer no longer names this driver while its mode and
    // device go away.
    if (m_initializedDriver == this)
        m_initializedDriver = nullptr;
    restoreDisplayMode();
    DRV_deinit();
}

// Shared first half of both mode setters: it ends the old mode, then records the new one. The size
// is checked before anything changes, so a zero width or height leaves the current mode running.
// The callers set m_modeSet themselves, once the DRV_ call has returned.
void P_Driver::enterMode(dx6::Window* window, unsigned width, unsigned height, unsigned bitsPerPixel,
                         unsigned buffering, unsigned refreshRate, P_ZBufferFormat* zFormat, int wBuffer,
                         PresentationMode presentation)
{
    if (!width || !height)
        R_raise("A display mode of %ux%u pixels is not possible", width, height);
    if (m_initializedDriver != this)
        init();
    // The old mode must end before the fields below are overwritten, as they still describe it.
    restoreDisplayMode();
    m_window = window;
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_depthClass = G_depthClass(bitsPerPixel);
    // Between one and three buffers: a request for 0 becomes 1 and a request for 5 becomes 3.
    m_buffering = std::clamp(buffering, 1u, 3u);
    m_refreshRate = refreshRate;
    m_zBufferFormat = zFormat;
    m_wBuffer = wBuffer;
    m_presentationMode = presentation;
}

void P_Driver::setFullscreenMode(dx6::Window* window, unsigned width, unsigned height, unsigned bitsPerPixel,
                                 unsigned buffering, unsigned refreshRate, P_ZBufferFormat* zFormat, int wBuffer)
{
    // Refused before enterMode, which would already have ended the current mode.
    if (!G_depthClass(bitsPerPixel))
        R_raise("A colour depth of %u bits is not supported", bitsPerPixel);
    enterMode(window, width, height, bitsPerPixel, buffering, refreshRate, zFormat, wBuffer, PresentFlip);
    DRV_setFullscreen(m_textureCaps ? 1 : 0);
    m_modeSet = true;
}

void P_Driver::setWindowMode(dx6::Window* window, unsigned width, unsigned height, P_ZBufferFormat* zFormat)
{
    // The plug-in writes back the desktop's colour depth.
    enterMode(window, width, height, 0, 1, 0, zFormat, 0, PresentWindowCopy);
    DRV_setWindow(m_textureCaps ? 1 : 0);
    m_modeSet = true;
}

void P_Driver::restoreDisplayMode()
{
    // Its vertex buffers belong to the device the mode ends with.
    releaseRenderBuffer();
    if (!m_modeSet)
        return;
    // Cleared before the release work, so a nested call returns at the check above and does not
    // free the mode twice.
    m_modeSet = false;
    // Device copies and the texture formats they were made for do not outlive the mode.
    P_Map::releaseDriverMaps(this, true);
    DRV_freeMode();
}

// Returns a buffer that is already allocated, or raises when the driver supplies none; it does not
// return null.
std::unique_ptr<P_ExecuteBuffer> P_Driver::newExecuteBuffer()
{
    std::unique_ptr<P_ExecuteBuffer> buffer(DRV_createExecuteBuffer());
    if (!buffer) {
        R_raise("P_Scene::render: the driver \"%s\" has no execute buffer", getDriverName());
    }
    buffer->allocate();
    return buffer;
}

// Lends the cached buffer to a render, making it on first use. A nested request gets null while
// the buffer is out. The out flag is set only after creation, so a failed creation does not block
// later requests.
std::unique_ptr<P_ExecuteBuffer> P_Driver::takeRenderBuffer()
{
    if (m_renderBufferOut)
        return nullptr;
    if (!m_renderBuffer)
        m_renderBuffer = newExecuteBuffer();
    m_renderBufferOut = true;
    m_renderBufferStale = false;
    return std::move(m_renderBuffer);
}

// Takes the lent buffer back. If the driver released its render buffer in the meantime, the
// returned one is stale: it is deallocated and dropped, not cached for the next render.
void P_Driver::keepRenderBuffer(std::unique_ptr<P_ExecuteBuffer> buffer)
{
    m_renderBufferOut = false;
    if (m_renderBufferStale) {
        buffer->deallocate();
        return;
    }
    buffer->finishRender();
    m_renderBuffer = std::move(buffer);
}

void P_Driver::releaseRenderBuffer()
{
    if (m_renderBuffer)
        m_renderBuffer->deallocate();
    m_renderBuffer.reset();
    // A buffer that is lent out cannot be freed here, so it is marked stale and keepRenderBuffer
    // disposes of it on return.
    m_renderBufferStale = m_renderBufferOut;
}

void P_Driver::requireMode(const char* operation) const
{
    if (!m_modeSet)
        R_raise("%s: no display mode is set", operation);
}

void P_Driver::swapScreen()
{
    requireMode("swapScreen");
    RECT rect{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
    DRV_swapBuffer(rect);
}

void P_Driver::clearScreenBuffers(const G_Color& colour)
{
    requireMode("clearScreenBuffers");
    RECT rect{0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
    DRV_clearBuffer(colour, rect, P_Scene::CLEAR_ALL);
    // Each swap brings up another buffer to clear. With three buffers this makes three clears and
    // two swaps; with one buffer there is no swap.
    for (unsigned buffer = 1; buffer < m_buffering; ++buffer) {
        DRV_swapBuffer(rect);
        DRV_clearBuffer(colour, rect, P_Scene::CLEAR_ALL);
    }
}

void P_Driver::getScreenShot(G_Image* image, RECT& rect)
{
    requireMode("getScreenShot");
    // Right and bottom are exclusive, so a full 640 x 480 screen is 0, 0, 640, 480. The signed
    // tests come first: they prove right and bottom positive before the casts to unsigned.
    const bool inside = rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
                        static_cast<unsigned>(rect.right) <= m_width && static_cast<unsigned>(rect.bottom) <= m_height;
    if (!inside)
        R_raise("getScreenShot: the rectangle is empty or leaves the screen");
    if (!image || image->getWidth() != static_cast<unsigned>(rect.right - rect.left) ||
        image->getHeight() != static_cast<unsigned>(rect.bottom - rect.top))
        R_raise("getScreenShot: the image is not the rectangle's size");
    DRV_getScreen(image, rect);
}

// The value is kept even when no mode is set; the device is told only while one is.
void P_Driver::setGamma(float gamma)
{
    m_gamma = gamma;
    if (m_modeSet)
        DRV_setGamma();
}

// Mode 2 selects the maximum formats and other values the normal ones. The result is null without
// texture caps; otherwise it points into data the caps hold.
P_TextureFormat* P_Driver::getTextureFormat(int textureColorMode, bool withAlpha) const
{
    if (!m_textureCaps)
        return nullptr;
    if (textureColorMode == 2)
        return withAlpha ? m_textureCaps->maximumAlphaFormat : m_textureCaps->maximumFormat;
    return withAlpha ? m_textureCaps->normalAlphaFormat : m_textureCaps->normalFormat;
}

// Source rows are tightly packed, while destination rows are pitch texels apart, not bytes: with a
// pitch of 256 and 2 bytes a texel, row 3 starts at byte 1536.
void P_Driver::convertTexture(const G_Color* source, const P_TextureFormat* format, void* destination,
                              unsigned pitch, unsigned width, unsigned height)
{
    if (!format)
        R_raise("convertTexture: the map has no texture format");
    const unsigned bytes = format->getBytesPerPixel();
    for (unsigned y = 0; y < height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(destination) + size_t{y} * pitch * bytes;
        const G_Color* colours = source + size_t{y} * width;
        for (unsigned x = 0; x < width; ++x) {
            const uint32_t texel = format->pack(colours[x]);
            // Stores the low byte first whatever the host's byte order: a two-byte texel 0xF81F is
            // written as 1F, F8.
            for (unsigned b = 0; b < bytes; ++b)
                row[size_t{x} * bytes + b] = static_cast<uint8_t>(texel >> (8 * b));
        }
    }
}

// The driver object and its initialisation: finding the device and the capability tests.
#include <qe_drv_d3d/P_D3D.h>

#include <px_display/G_Display.h>
#include <px_display/G_DisplayDriverException.h>

#include <yr_core/R_Allocation.h>
#include <yr_core/R_System.h>

#include <algorithm>
#include <cstring>

namespace {

// The returned text is a string literal, so it stays valid for the life of the program and the
// caller never frees it. An id outside the three Direct3D kinds gives "Unknown".
const char* typeName(P_Driver::DriverID id)
{
    switch (id) {
    case P_Driver::Direct3DSoftware:
        return "Direct3D Software";
    case P_Driver::Direct3DOnboard:
        return "Direct3D Onboard";
    case P_Driver::Direct3DExternal:
        return "Direct3D External";
    default:
        return "Unknown";
    }
}

// Logs the first text when the test holds, the second otherwise; answers the test as 0 or 1.
int report(bool holds, const char* yes, const char* no)
{
    Sys->verbose("%s", holds ? yes : no);
    return holds ? 1 : 0;
}

// Callback for EnumZBufferFormats, started by testTriangleCaps. The context pointer is the
// capability record under construction, and each call adds one format to it by its depth and
// stencil bit masks.
HRESULT enumerateZBufferFormat(DDPIXELFORMAT* format, void* context)
{
    static_cast<P_D3DDriverCaps*>(context)->linkZBufferFormat(format->dwZBitMask, format->dwStencilBitMask);
    return 1;  // go on
}

}  // namespace

P_D3DDriverCaps::~P_D3DDriverCaps() = default;

// Gives the flag the capability tests stored for exactly this depth. Only 16, 24 and 32 are known,
// so 15, for example, answers 0 even on a device that renders in 16 bits.
int P_D3DDriverCaps::canRenderToThisBPP(unsigned bitsPerPixel) const
{
    switch (bitsPerPixel) {
    case 16:
        return render16;
    case 24:
        return render24;
    case 32:
        return render32;
    default:
        return 0;
    }
}

// A null device means the driver was registered without an adapter GUID. Then m_hasAdapter is
// false, m_adapterGuid is not assigned here, and the search for an external device in DRV_init can
// match nothing. The GUID is copied, so the caller's pointer need not outlive the call.
P_D3D::P_D3D(const char* adapter, const char* driver, const char* version, DriverID id, const GUID* device)
    : m_hasAdapter(device != nullptr)
{
    if (device)
        m_adapterGuid = *device;
    linkDriver(typeName(id), adapter, driver, version, id);
}

P_D3D::~P_D3D()
{
    // The engine deinitialises a driver before it deletes it; a driver deleted while still set
    // up lets its display objects go with it.
    if (m_display) {
        // A destructor is noexcept by default, so an exception that left it would end the program.
        // An R_Exception from freeing the mode is therefore logged, and the teardown still goes on
        // to DRV_deinit. The mode has to be freed first, because DRV_deinit deletes the display
        // and clears the pointers into it.
        try {
            orOutOfMemory([this] { DRV_freeMode(); });
        } catch (R_Exception* e) {
            Sys->verbose("P_D3D::~P_D3D - %s\n", e->getErrorMessage());
        }
        DRV_deinit();
    }
}

// Turns a missing display device into an exception that names the operation, so callers can use
// the reference without a test of their own. The reference is good only until DRV_deinit, which
// clears the pointer behind it.
G_DisplayDriver& P_D3D::displayDriver(const char* operation) const
{
    if (!m_displayDriver) {
        R_raise<G_DisplayDriverException_Failed>("%s: the driver has no display device (not initialised)", operation);
    }
    return *m_displayDriver;
}

// Returns one shared record for all passes with the same bytes, so that materials with equal
// passes can point to the same object. The comparison covers padding too: a difference there only
// makes a second record and never merges two different passes. The list keeps its own reference,
// so a record stays alive after the last material lets go of it.
std::shared_ptr<const P_RenderPass> P_D3D::sharedPass(const P_RenderPass& pass)
{
    // Validation only: a program validates a few hundred distinct passes at most.
    for (const std::shared_ptr<const P_RenderPass>& shared : m_sharedPasses)
        if (std::memcmp(shared.get(), &pass, sizeof pass) == 0)
            return shared;
    return m_sharedPasses.emplace_back(std::make_shared<const P_RenderPass>(pass));
}

// Sets up the display enumeration, picks the display driver that fits this driver's id, finds a
// matching Direct3D device and, on a first initialisation only, runs the capability tests. A
// failed requirement clears m_passedTests and the work goes on, while a failing DirectDraw call
// throws. After such a throw m_display is still set, and the next DRV_init, DRV_deinit or the
// destructor deletes it.
void P_D3D::DRV_init(int reinit)
{
    Sys->verbose("\ntesting driver:%s adapter:%s version:%s\n", getDriverName(), getAdapterDescription(),
                 getVersionText());
    // Starts as passed, and the tests can only clear it, so the order in which they fail does not
    // matter. With reinit set the capability tests are skipped, and only the search for a display
    // driver can clear it.
    m_passedTests = 1;
    // A driver initialised again starts from a new display enumeration.
    if (m_display)
        DRV_deinit();
    m_display = newOrThrow<G_Display>(1);
    m_firstDisplayDriver = m_display->getFirstDriver();
    if (!m_firstDisplayDriver) {
        m_passedTests = 0;
        Sys->verbose("failed: no display driver\n");
    }

    int hardware = reinit;
    switch (getID()) {
    case Direct3DSoftware:
        m_displayDriver = m_firstDisplayDriver;
        hardware = 0;
        break;
    case Direct3DOnboard:
        m_displayDriver = m_firstDisplayDriver;
        hardware = 1;
        break;
    case Direct3DExternal:
        // The device this driver was registered for, not merely the one after the primary.
        m_displayDriver = nullptr;
        // The search begins after the first display driver, so the primary one is never taken for
        // an external device. All three conditions are needed: this driver has a GUID, the
        // candidate has one, and both are equal.
        for (G_DisplayDriver* d = m_display->getNextDriver(m_firstDisplayDriver); d; d = m_display->getNextDriver(d))
            if (m_hasAdapter && d->getGuid() && *d->getGuid() == m_adapterGuid)
                m_displayDriver = d;
        if (!m_displayDriver) {
            m_passedTests = 0;
            Sys->verbose("failed: no display driver\n");
        }
        hardware = 1;
        break;
    default:
        break;
    }

    if (m_displayDriver) {
        // Direct3D checks dwSize in both structures and rejects the call if it is not set. dwFlags
        // names the fields that count in the search, here the colour model and the hardware flag,
        // so the zeroed rest does not narrow it.
        D3DFINDDEVICESEARCH search;
        std::memset(&search, 0, sizeof(search));
        search.dwSize = sizeof(search);
        search.dwFlags = D3DFDS_COLORMODEL | D3DFDS_HARDWARE;
        search.bHardware = hardware ? TRUE : FALSE;
        search.dcmColorModel = D3DCOLOR_RGB;
        D3DFINDDEVICERESULT found;
        std::memset(&found, 0, sizeof(found));
        found.dwSize = sizeof(found);
        const HRESULT result = m_displayDriver->getDirect3D()->FindDevice(&search, &found);
        if (FAILED(result))
            G_throwDirectDrawError("Direct3D3->FindDevice", result);
        // The GUID and the description must be stored before the capability tests run: the tests
        // read every device capability from m_deviceDesc, and the z-buffer enumeration needs
        // m_deviceGuid. The result holds separate descriptions for hardware and software, and the
        // one that was searched for is kept.
        m_deviceGuid = found.guid;
        m_deviceDesc = hardware ? found.ddHwDesc : found.ddSwDesc;
        // A driver initialised again keeps the capability record and the stage options of its
        // first initialisation. The device GUID and description above are refreshed each time.
        if (!reinit)
            runCapabilityTests(hardware);
    }
    Sys->verbose(m_passedTests ? "driver passed tests\n\n" : "driver didn't pass tests\n\n");
}

// May be called repeatedly: without a display it does nothing. Both display driver pointers come
// from m_display and would dangle after the delete, so they are cleared with it. The capability
// record and the device description are left as they are.
void P_D3D::DRV_deinit()
{
    if (!m_display)
        return;
    delete m_display;
    m_display = nullptr;
    m_firstDisplayDriver = m_displayDriver = nullptr;
}

// Translates m_deviceDesc into a new capability record and logs each finding. A missing
// requirement clears m_passedTests without stopping, so one run logs all the failures it meets.
// The order matters: the texture operations and render depths are filled in before
// testTriangleCaps and linkModes, which read them. The record is handed to the driver only when
// everything has succeeded.
void P_D3D::runCapabilityTests(int hardware)
{
    const D3DDEVICEDESC& d = m_deviceDesc;
    auto* caps = newOrThrow<P_D3DDriverCaps>();
    try {
        caps->valid = 1;
        caps->hardwareDevice = hardware ? 1 : 0;
        caps->displayWord = P_DriverCaps::kDisplayWord;
        caps->depthLimit = 0.99999f;
        caps->xOffset = -0.5f;
        caps->yOffset = -0.5f;

        caps->certified = report(m_displayDriver->getCaps2() & DDCAPS2_CERTIFIED, "driver certified\n",
                                 "driver not certified\n");
        caps->gammaControl = static_cast<int>(m_displayDriver->getGammaControl());
        report(caps->gammaControl != 0, "gamma control\n", "no gamma control\n");
        caps->agpBus = report(m_displayDriver->getCaps2() & DDCAPS2_NONLOCALVIDMEM, "AGP\n", "PCI\n");
        // The low bits of dwFVFCaps hold a number, the count of texture coordinate sets, while the
        // bits above them are flags. The mask keeps the flags out of the count.
        const unsigned coordinateSets = d.dwFVFCaps & D3DFVFCAPS_TEXCOORDCOUNTMASK;
        Sys->verbose("max texture coordinates %d\n", static_cast<int>(coordinateSets));
        Sys->verbose("max texture blend stages %d\n", static_cast<int>(d.wMaxTextureBlendStages));
        Sys->verbose("max simultaneous textures %d\n", static_cast<int>(d.wMaxSimultaneousTextures));
        caps->setTextureUnits(coordinateSets, d.wMaxSimultaneousTextures, d.wMaxTextureBlendStages);

        // A bit in dwFlags says whether the matching field of the description is filled in. A
        // colour model that is not marked as valid therefore fails just like one that is not RGB.
        if (!(d.dwFlags & D3DDD_COLORMODEL) || d.dcmColorModel != D3DCOLOR_RGB) {
            m_passedTests = 0;
            Sys->verbose("failed: must be RGB\n");
        }

        const DWORD ops = d.dwTextureOpCaps;
        caps->opAdd = report(ops & D3DTEXOPCAPS_ADD, "D3DTEXOPCAPS_ADD\n", "no D3DTEXOPCAPS_ADD\n");
        caps->opModulate = report(ops & D3DTEXOPCAPS_MODULATE, "D3DTEXOPCAPS_MODULATE\n", "no D3DTEXOPCAPS_MODULATE\n");
        caps->opSelectArg1 =
            report(ops & D3DTEXOPCAPS_SELECTARG1, "D3DTEXOPCAPS_SELECTARG1\n", "no D3DTEXOPCAPS_SELECTARG1\n");
        caps->opSelectArg2 =
            report(ops & D3DTEXOPCAPS_SELECTARG2, "D3DTEXOPCAPS_SELECTARG2\n", "no D3DTEXOPCAPS_SELECTARG2\n");
        caps->opDisable = report(ops & D3DTEXOPCAPS_DISABLE, "D3DTEXOPCAPS_DISABLE\n", "no D3DTEXOPCAPS_DISABLE\n");
        report(ops & D3DTEXOPCAPS_BLENDDIFFUSEALPHA, "D3DTEXOPCAPS_BLENDDIFFUSEALPHA\n",
               "no D3DTEXOPCAPS_BLENDDIFFUSEALPHA\n");
        report(ops & D3DTEXOPCAPS_BLENDCURRENTALPHA, "D3DTEXOPCAPS_BLENDCURRENTALPHA\n",
               "no D3DTEXOPCAPS_BLENDCURRENTALPHA\n");
        caps->opBlendTextureAlpha = report(ops & D3DTEXOPCAPS_BLENDTEXTUREALPHA, "D3DTEXOPCAPS_BLENDTEXTUREALPHA\n",
                                           "no D3DTEXOPCAPS_BLENDTEXTUREALPHA\n");
        report(ops & D3DTEXOPCAPS_ADDSIGNED, "D3DTEXOPCAPS_ADDSIGNED\n", "no D3DTEXOPCAPS_ADDSIGNED\n");
        caps->depthBuffering = 1;
        // Defaults for what the tests below only switch in some branches. testTriangleCaps only
        // ever sets the sort flags to 1, and it leaves the antialiasing flag alone on a device
        // that reports neither kind of antialiasing, so these must be assigned before it runs.
        caps->sort = caps->sortIncreasingZ = caps->sortDecreasingZ = 0;
        caps->antialiasSortDependent = 1;
        caps->cullClockwise = caps->render16 = caps->render24 = caps->render32 = 0;

        report((d.dwFlags & D3DDD_BCLIPPING) && d.bClipping, "3d clipping\n", "no 3d clipping\n");

        if (d.dwFlags & D3DDD_DEVCAPS) {
            if (!(d.dwDevCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX)) {
                Sys->verbose("failed: must support drawPrimitive\n");
                m_passedTests = 0;
            }
            caps->separateTextureMemories =
                report(d.dwDevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES, "separate texture memories\n", "");
            caps->agpTexturing = report(d.dwDevCaps & D3DDEVCAPS_TEXTURENONLOCALVIDMEM, "AGP texturing\n", "");
            report(d.dwDevCaps & D3DDEVCAPS_TEXTURESYSTEMMEMORY, "system memory texturing\n", "");
            report(d.dwDevCaps & D3DDEVCAPS_TEXTUREVIDEOMEMORY, "local video memory texturing\n", "");
        } else {
            m_passedTests = 0;
            Sys->verbose("failed: no dev caps\n");
        }

        // The DDBD values are flag bits, not bit counts, so each depth is tested by its own mask.
        // If the field is not valid, the three render flags stay 0, the driver fails, and
        // linkModes later finds no mode to link.
        if (d.dwFlags & D3DDD_DEVICERENDERBITDEPTH) {
            caps->render16 = report(d.dwDeviceRenderBitDepth & DDBD_16, "16 bit rendering\n", "");
            caps->render24 = report(d.dwDeviceRenderBitDepth & DDBD_24, "24 bit rendering\n", "");
            caps->render32 = report(d.dwDeviceRenderBitDepth & DDBD_32, "32 bit rendering\n", "");
            if (!caps->render16 && !caps->render24 && !caps->render32) {
                m_passedTests = 0;
                Sys->verbose("failed: no hi/truecolor rendering\n");
            }
        } else {
            m_passedTests = 0;
            Sys->verbose("failed: no device render bit depth caps\n");
        }

        bool vertexFog = false;
        // Without valid triangle caps the fields that testTriangleCaps fills are not assigned here
        // at all. The driver then counts as failed, but the record is still completed and linked.
        if (d.dwFlags & D3DDD_TRICAPS) {
            testTriangleCaps(*caps, vertexFog);
        } else {
            m_passedTests = 0;
            Sys->verbose("failed: no triangle caps\n");
        }
        linkModes(*caps);
    } catch (...) {
        delete caps;  // not linked: the driver keeps no half-built record
        throw;
    }
    // Both pointers refer to the same record: the base class gets it through setCaps, and
    // m_d3dCaps keeps the derived type for this driver. From here on the catch block above no
    // longer covers it.
    setCaps(caps);
    m_d3dCaps = caps;
    // Condenses two capabilities into yes or no options for the texture stages: whether a mipmap
    // bias can be set, and whether there is an anisotropy limit other than 0.
    m_stageOptions = {caps->mipLODBias != 0, caps->maxAnisotropy != 0};
}

// Fills the part of the record that depends on the triangle capabilities: culling, fog, depth,
// sorting, blending, shading, filtering and addressing. It relies on values runCapabilityTests has
// already set, such as opAdd, opModulate and the sort defaults. It throws if the z-buffer formats
// cannot be enumerated.
void P_D3D::testTriangleCaps(P_D3DDriverCaps& caps, bool& vertexFog)
{
    const D3DPRIMCAPS& t = m_deviceDesc.dpcTriCaps;
    const DWORD raster = t.dwRasterCaps;

    // A device that names no cull mode draws without culling.
    caps.cullMode = D3DCULL_NONE;
    if (t.dwMiscCaps & D3DPMISCCAPS_CULLNONE) {
        caps.cullMode = D3DCULL_NONE;
        Sys->verbose("backface cull none (preferred)\n");
    } else if (t.dwMiscCaps & D3DPMISCCAPS_CULLCCW) {
        caps.cullMode = D3DCULL_CCW;
        Sys->verbose("backface cull ccw (second best)\n");
    } else if (t.dwMiscCaps & D3DPMISCCAPS_CULLCW) {
        caps.cullMode = D3DCULL_CW;
        caps.cullClockwise = 1;
        Sys->verbose("backface cull cw (worst case)\n");
    }

    // The limit doubles as the flag: 0 means no anisotropic filtering, and runCapabilityTests
    // tests it that way for the stage options.
    if (raster & D3DPRASTERCAPS_ANISOTROPY) {
        caps.maxAnisotropy = m_deviceDesc.dwMaxAnisotropy;
        Sys->verbose("anisotropic filtering, max anisotropy: %d\n", static_cast<int>(caps.maxAnisotropy));
    } else {
        caps.maxAnisotropy = 0;
        Sys->verbose("no anisotropic filtering\n");
    }
    caps.edgeAntialiasing = report(raster & D3DPRASTERCAPS_ANTIALIASEDGES, "edge antialiasing\n", "no edge antialiasing\n");
    if (raster & D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT) {
        caps.antialiasSortDependent = 0;
        Sys->verbose("antialias sort independent\n");
    } else if (raster & D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT) {
        caps.antialiasSortDependent = 1;
        Sys->verbose("antialias sort dependent\n");
    } else {
        Sys->verbose("no antialiasing\n");
    }
    report(raster & D3DPRASTERCAPS_DITHER, "dither\n", "no dither\n");
    caps.rangeFog = report(raster & D3DPRASTERCAPS_FOGRANGE, "range fog\n", "no range fog\n");
    caps.fogTable = report(raster & D3DPRASTERCAPS_FOGTABLE, "fog table\n", "no fog table\n");
    vertexFog = report(raster & D3DPRASTERCAPS_FOGVERTEX, "vertex fog\n", "no vertex fog\n") != 0;
    caps.wFog = report(raster & D3DPRASTERCAPS_WFOG, "w fog\n", "no w fog\n");
    caps.mipLODBias = report(raster & D3DPRASTERCAPS_MIPMAPLODBIAS, "mipmap lod bias\n", "no mipmap lod bias\n");
    caps.subpixel = report(raster & D3DPRASTERCAPS_SUBPIXEL, "subpixel\n", "no subpixel\n");
    report(raster & D3DPRASTERCAPS_ZBIAS, "zbias\n", "no zbias\n");

    // The function that also passes equal depths is preferred, because geometry drawn again at the
    // same depth in a later pass would fail a plain less test. 0 means that neither comparison
    // exists, and it rules out both depth-buffered branches further down.
    if (t.dwZCmpCaps & D3DPCMPCAPS_LESSEQUAL) {
        caps.zCompareFunction = D3DCMP_LESSEQUAL;
        Sys->verbose("z compare lessequal\n");
    } else if (t.dwZCmpCaps & D3DPCMPCAPS_LESS) {
        caps.zCompareFunction = D3DCMP_LESS;
        Sys->verbose("z compare less\n");
    } else {
        caps.zCompareFunction = 0;
        Sys->verbose("no z compare\n");
    }

    if (m_deviceDesc.dwFlags & D3DDD_DEVCAPS) {
        if (m_deviceDesc.dwDevCaps & D3DDEVCAPS_SORTDECREASINGZ) {
            caps.sortDecreasingZ = caps.sort = 1;
            Sys->verbose("must sort decreasing z\n");
        } else if (m_deviceDesc.dwDevCaps & D3DDEVCAPS_SORTINCREASINGZ) {
            caps.sortIncreasingZ = caps.sort = 1;
            Sys->verbose("must sort increasing z\n");
        }
    }

    // Chooses among three ways of hiding surfaces: a real z buffer, the device's own removal
    // without one, or drawing from back to front. The first two also need a usable compare
    // function. A display that offers z-buffer surfaces but whose device has neither compare
    // function therefore ends with depthBuffering 0 and sorting by decreasing z.
    if ((m_displayDriver->getSurfaceCaps() & DDSCAPS_ZBUFFER) && caps.zCompareFunction) {
        caps.depthBuffering = 1;
        Sys->verbose("z buffer\n");
        // The enumeration calls enumerateZBufferFormat before it returns, so the record already
        // holds its z formats when the next line runs. The address of caps is passed as the
        // context and need not stay valid after the call.
        const HRESULT result =
            m_displayDriver->getDirect3D()->EnumZBufferFormats(m_deviceGuid, enumerateZBufferFormat, &caps);
        if (FAILED(result))
            G_throwDirectDrawError("Direct3D3->EnumZBufferFormats", result);
        caps.wBuffer = report(raster & D3DPRASTERCAPS_WBUFFER, "w buffer\n", "no w buffer\n");
    } else if ((raster & D3DPRASTERCAPS_ZBUFFERLESSHSR) && caps.zCompareFunction) {
        caps.depthBuffering = 1;
        Sys->verbose("z bufferless hidden surface removal\n");
    } else {
        caps.sortDecreasingZ = caps.sort = 1;
        caps.depthBuffering = 0;
        Sys->verbose("painters algorithm\n");
    }
    if (report(raster & D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT, "transparent sort independent\n",
               "transparent sort dependent\n"))
        caps.sort = 1;

    // Each blend mode gets a flag and a pair of factors. The factors are assigned even when the
    // device cannot blend that way, so the flag has to be looked at before they are used.
    const DWORD source = t.dwSrcBlendCaps, destination = t.dwDestBlendCaps;
    const bool additive = (source & D3DPBLENDCAPS_ONE) && (destination & D3DPBLENDCAPS_ONE);
    caps.blendAdditive = report(additive, "additive\n", "no additive\n");
    caps.additiveSourceBlend = caps.additiveDestinationBlend = D3DBLEND_ONE;
    // Both pairs give the same product. DESTCOLOR with ZERO computes source * destination + 0, and
    // ZERO with SRCCOLOR computes 0 + destination * source. With source 0.5 and destination 0.4
    // either one yields 0.2. The first pair is taken when the device has it.
    const bool multiplyDest = (source & D3DPBLENDCAPS_DESTCOLOR) && (destination & D3DPBLENDCAPS_ZERO);
    const bool multiplySource = (source & D3DPBLENDCAPS_ZERO) && (destination & D3DPBLENDCAPS_SRCCOLOR);
    caps.blendMultiplicative = report(multiplyDest || multiplySource, "multiplicative\n", "no multiplicative\n");
    caps.multiplicativeSourceBlend = multiplyDest ? D3DBLEND_DESTCOLOR : D3DBLEND_ZERO;
    caps.multiplicativeDestinationBlend = multiplyDest ? D3DBLEND_ZERO : D3DBLEND_SRCCOLOR;
    // BOTHSRCALPHA as the source factor stands for the whole pair and overrides the destination
    // factor, so the ZERO stored beside it has no effect. The separate pair is preferred where the
    // device supports both.
    const bool alphaPair = (source & D3DPBLENDCAPS_SRCALPHA) && (destination & D3DPBLENDCAPS_INVSRCALPHA);
    const bool alphaBoth = (source & D3DPBLENDCAPS_BOTHSRCALPHA) != 0;
    caps.blendAlpha = report(alphaPair || alphaBoth, "alphablend\n", "no alphablend\n");
    caps.alphaSourceBlend = alphaPair ? D3DBLEND_SRCALPHA : D3DBLEND_BOTHSRCALPHA;
    caps.alphaDestinationBlend = alphaPair ? D3DBLEND_INVSRCALPHA : D3DBLEND_ZERO;

    const DWORD shade = t.dwShadeCaps;
    const bool vertexAlpha = report(shade & D3DPSHADECAPS_ALPHAGOURAUDBLEND, "vertex alpha\n", "no vertex alpha\n");
    const bool diffuse = report(shade & D3DPSHADECAPS_COLORGOURAUDRGB, "diffuse gouraud\n", "no diffuse gouraud\n");
    const bool fogGouraud = report(shade & D3DPSHADECAPS_FOGGOURAUD, "fog gouraud\n", "no fog gouraud\n");
    const bool specular = report(shade & D3DPSHADECAPS_SPECULARGOURAUDRGB, "specular gouraud\n", "no specular gouraud\n");
    std::ranges::copy(P_DriverCaps::kShadingWords, caps.shadingWords);
    caps.diffuseGouraud[0] = caps.diffuseGouraud[1] = diffuse ? 1 : 0;
    // Adding the diffuse colour needs gouraud colour and the add operation. With specular gouraud
    // the second entry is set even without the add operation, since the specular colour is added
    // after the texture stages. A device with specular but no add operation thus gets 0 and 1.
    caps.diffuseAdd[0] = caps.diffuseAdd[1] = diffuse && caps.opAdd ? 1 : 0;
    if (specular)
        caps.diffuseAdd[1] = 1;
    caps.diffuseModulate[0] = caps.diffuseModulate[1] = diffuse && caps.opModulate ? 1 : 0;
    caps.specularGouraud = specular ? 1 : 0;

    const DWORD f = t.dwTextureFilterCaps;
    Sys->verbose("%s", (f & D3DPTFILTERCAPS_MAGFANISOTROPIC) ? "FILTER_MAGFANISOTROPIC    " : "no FILTER_MAGFANISOTROPIC ");
    Sys->verbose("%s", (f & D3DPTFILTERCAPS_MINFANISOTROPIC) ? "FILTER_MINFANISOTROPIC\n" : "no FILTER_MINFANISOTROPIC\n");
    Sys->verbose("%s", (f & D3DPTFILTERCAPS_MAGFLINEAR) ? "FILTER_MAGFLINEAR         " : "no FILTER_MAGFLINEAR      ");
    Sys->verbose("%s", (f & D3DPTFILTERCAPS_MINFLINEAR) ? "FILTER_MINFLINEAR\n" : "no FILTER_MINFLINEAR\n");
    Sys->verbose("%s", (f & D3DPTFILTERCAPS_MAGFPOINT) ? "FILTER_MAGFPOINT          " : "no FILTER_MAGFPOINT       ");
    Sys->verbose("%s", (f & D3DPTFILTERCAPS_MINFPOINT) ? "FILTER_MINFPOINT\n" : "no FILTER_MINFPOINT\n");
    Sys->verbose("%s", (f & D3DPTFILTERCAPS_MIPFLINEAR) ? "FILTER_MIPFLINEAR         " : "no FILTER_MIPFLINEAR      ");
    Sys->verbose("%s", (f & D3DPTFILTERCAPS_MIPFPOINT) ? "FILTER_MIPFPOINT\n" : "no FILTER_MIPFPOINT\n");
    // Holds only if every bit asked for is present, as a filter mode needs its magnify, minify and
    // mipmap parts together. A device with linear magnify, linear minify and point mipmaps gets
    // filterBilinearMipPoint and filterBilinear, but not filterTrilinear.
    const auto all = [f](DWORD bits) { return (f & bits) == bits ? 1 : 0; };
    caps.filterAnisotropic =
        all(D3DPTFILTERCAPS_MAGFANISOTROPIC | D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MIPFLINEAR);
    caps.filterTrilinear = all(D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR);
    caps.filterBilinearMipPoint =
        all(D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT);
    caps.filterBilinear = all(D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR);
    caps.filterPointMipLinear = all(D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MIPFLINEAR);
    caps.filterPointMipPoint = all(D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MIPFPOINT);
    caps.filterPoint = all(D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT);
    // A device that reports no complete combination is treated as able to point filter, so at
    // least one filter flag is set after this test.
    if (!caps.filterAnisotropic && !caps.filterTrilinear && !caps.filterBilinearMipPoint && !caps.filterBilinear &&
        !caps.filterPointMipLinear && !caps.filterPointMipPoint && !caps.filterPoint)
        caps.filterPoint = 1;
    caps.blendOpaque = 1;
    // Vertex alpha takes two abilities: blending by alpha and interpolating alpha across the
    // triangle.
    caps.blendVertexAlpha = caps.blendAlpha && vertexAlpha ? 1 : 0;
    caps.blendVertexAlphaCopy = caps.blendVertexAlpha;
    // Fog per vertex is counted only if the rasteriser offers it and the shading can also
    // interpolate the fog value between the vertices.
    caps.vertexFog = fogGouraud && vertexFog ? 1 : 0;

    caps.addressWrap =
        report(t.dwTextureAddressCaps & D3DPTADDRESSCAPS_WRAP, "texture address wrap\n", "no texture address wrap\n");
    caps.addressClamp =
        report(t.dwTextureAddressCaps & D3DPTADDRESSCAPS_CLAMP, "texture address clamp\n", "no texture address clamp\n");
}

// Copies the display modes this device can render to into the record. It reads the three render
// flags, so it must run after the render depth test.
void P_D3D::linkModes(P_D3DDriverCaps& caps)
{
    for (const G_DisplayMode& mode : m_displayDriver->getModes()) {
        // The mode's depth is in bytes per pixel: 2 goes with the 16 bit flag, 3 with 24 and 4
        // with 32. Modes of any other depth, such as 1 for palette modes, are left out.
        const bool renders = (mode.depth == 2 && caps.render16) || (mode.depth == 3 && caps.render24) ||
                             (mode.depth == 4 && caps.render32);
        if (!renders)
            continue;
        P_DisplayMode* linked =
            caps.linkMode(mode.width, mode.height, mode.bitsPerPixel, mode.redMask, mode.greenMask, mode.blueMask);
        for (unsigned rate : mode.refreshRates)
            linked->addRefreshRate(rate);
        // Only the width is compared, and strictly, so the height always belongs to the same mode
        // as the width. Of several modes with equal width, the first one linked supplies it.
        if (mode.width > caps.largestModeWidth) {
            caps.largestModeWidth = mode.width;
            caps.largestModeHeight = mode.height;
        }
    }
    caps.modeWords[0] = caps.modeWords[1] = P_DriverCaps::kModeWord;
    // Software and onboard drivers use the first display driver and get 1. An external driver was
    // searched for after the first one and gets 0.
    caps.primaryDisplay = m_displayDriver == m_firstDisplayDriver ? 1 : 0;
}

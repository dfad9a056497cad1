/*
 * Gives elements access to one shared set of run parameters: device, driver, display mode, active
 * document and test options. The setters and getters go through RunParameters::instance, so a
 * value set through one element is seen by all others. Display objects are not stored but fetched
 * from the current driver, so setDriver has to come first.
 */
#include "quarzel/BaseElement.h"

#include "qe_core/P_Driver.h"

BaseElement::BaseElement()
{
    m_timer.reset();
}

BaseElement::~BaseElement() = default;

RunParameters& RunParameters::instance()
{
    // Built on the first call and kept until the program ends. The language guards its
    // construction between threads, but the accessors below take no lock when they read or write
    // the fields.
    static RunParameters parameters;
    return parameters;
}

namespace {

RunParameters& run()
{
    return RunParameters::instance();
}

}  // namespace

void BaseElement::setDevice(P_Device* device) { run().device = device; }
P_Device* BaseElement::getDevice() { return run().device; }
void BaseElement::setDriver(P_Driver* driver) { run().driver = driver; }
P_Driver* BaseElement::getDriver() { return run().driver; }
void BaseElement::setZBufferFormat(P_ZBufferFormat* format) { run().zBufferFormat = format; }
P_ZBufferFormat* BaseElement::getZBufferFormat() { return run().zBufferFormat; }

void BaseElement::setResolution(unsigned width, unsigned height)
{
    // Width and height are stored as given; no range is checked here, and the display itself is
    // not switched.
    run().width = width;
    run().height = height;
}

unsigned BaseElement::getWidth() { return run().width; }
unsigned BaseElement::getHeight() { return run().height; }
void BaseElement::setColorDepth(unsigned bits) { run().colorDepth = bits; }
unsigned BaseElement::getColorDepth() { return run().colorDepth; }
void BaseElement::setFrameBufferCount(int count) { run().frameBufferCount = count; }
int BaseElement::getFrameBufferCount() { return run().frameBufferCount; }
void BaseElement::setActiveDocument(CQuarzelDoc* document) { run().activeDocument = document; }
CQuarzelDoc* BaseElement::getActiveDocument() { return run().activeDocument; }

void BaseElement::setTextureDetail(float detail)
{
    // Keeps the detail between 0.5 and 1: 1.7 becomes 1, 0.2 becomes 0.5 and 0.75 stays. Since the
    // test for the lower bound is negated, rewriting it as detail < 0.5f would let a NaN through.
    if (detail > 1.0f)
        detail = 1.0f;
    else if (!(detail >= 0.5f))  // also catches a value that is not a number
        detail = 0.5f;
    run().textureDetail = detail;
}

float BaseElement::getTextureDetail() { return run().textureDetail; }
void BaseElement::setRepeatCount(unsigned count) { run().repeatCount = count; }
unsigned BaseElement::getRepeatCount() { return run().repeatCount; }
void BaseElement::setTitleScreens(bool on) { run().titleScreens = on; }
bool BaseElement::getTitleScreens() { return run().titleScreens; }
void BaseElement::setTextureColorMode(int mode) { run().textureColorMode = mode; }
int BaseElement::getTextureColorMode() { return run().textureColorMode; }

G_DisplayDriver* BaseElement::getDisplayDriver()
{
    // The driver is asked on each call, so a replaced driver takes effect at once; without a
    // driver the result is null, which callers must expect.
    return run().driver ? run().driver->getDisplayDriver() : nullptr;
}

IDirectDrawSurface4* BaseElement::getBackBuffer()
{
    return run().driver ? run().driver->getBackBuffer() : nullptr;
}

IDirect3DDevice3* BaseElement::getD3DDevice()
{
    return run().driver ? run().driver->getD3DDevice() : nullptr;
}

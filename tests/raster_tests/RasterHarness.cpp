/*
 * Runs the benchmark inside a test process on a chosen display driver and hands back its pictures
 * and error texts. RasterHarness builds the device, the hardware answers of DeviceMachine, the
 * application and the document in that order, and its destructor takes them down again. A test
 * calls run or startDisplay first and then screenshot, whose image can go to saveArtefact or
 * meanColour. SteppingClock works beside this and replaces the time source, so that elapsed time
 * depends on the number of clock reads.
 */
#include "RasterHarness.h"

#include "quarzel/BaseElement.h"
#include "quarzel/RunControl.h"
#include "quarzel_tests/GameTestFactories.h"
#include "quarzel_tests/RasterTestFactories.h"

#include "os/ProfileStore.h"
#include "dx6/Types.h"
#include "qe_core/P_Material.h"
#include "yr_core/R_CPUDriver.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"
#include "yr_core/R_Timer.h"

#include <QImage>

#include <algorithm>
#include <filesystem>

namespace {

// The clock source is a plain function without an object, so its state lives here. All
// SteppingClock objects share it, and only one should exist at a time.
int64_t g_now = 0;
int64_t g_step = 0;

int64_t steppingNow()
{
    // The step is added before the result is returned: with a step of 0.01 seconds, each read is
    // 10,000,000 nanoseconds after the last.
    g_now += g_step;
    return g_now;
}

int64_t nanoseconds(double seconds)
{
    return static_cast<int64_t>(seconds * 1e9);
}

R_CPUDriver* referenceMathDriver()
{
    for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        if (d->getID() == R_CPUDriver::IntelCeleron)
            return d;
    return nullptr;
}

}  // namespace

SteppingClock::SteppingClock(double secondsPerRead)
{
    // Read before the source is replaced, so the stepped time continues from the current time and
    // does not jump back.
    g_now = R_Timer::now();
    g_step = nanoseconds(secondsPerRead);
    R_Timer::setClockSource(steppingNow);
}

SteppingClock::~SteppingClock()
{
    R_Timer::setClockSource(nullptr);
}

void SteppingClock::setStep(double secondsPerRead)
{
    g_step = nanoseconds(secondsPerRead);
}

// Moves the time once without changing the step; the next read shows this amount plus one step.
void SteppingClock::advance(double seconds)
{
    g_now += nanoseconds(seconds);
}

DeviceMachine::DeviceMachine(P_Device& device, int displayDriverId)
{
    for (P_Driver* d = device.getFirstDriver(); d; d = device.getNextDriver(d)) {
        if (d->getID() == P_Driver::Direct3DOnboard)
            m_onBoard = d;
        else if (d->getID() == P_Driver::NullDriver)
            m_null = d;
        // Not part of the chain above, because the display driver may also be the onboard or the
        // null driver.
        if (d->getID() == displayDriverId)
            m_display = d;
    }
    if (m_display) {
        // The capability record, with the z-buffer formats, is made by the first init.
        m_display->init();
        m_display->deinit();
    }
    // The former services are kept so that the destructor can put them back.
    m_before = setHardwareServices(this);
}

DeviceMachine::~DeviceMachine()
{
    setHardwareServices(m_before);
}

// Only an exact depth matches. A missing driver, or one whose capabilities are not made yet, gives
// null.
P_ZBufferFormat* DeviceMachine::findZBufferFormat(P_Driver* driver, unsigned bits)
{
    if (!driver || !driver->getCaps())
        return nullptr;
    for (P_ZBufferFormat* format : driver->getCaps()->getZBufferFormats())
        if (format->getDepth() == bits)
            return format;
    return nullptr;
}

R_CPUDriver* DeviceMachine::isCpuOptimizationAvailable(unsigned)
{
    return referenceMathDriver();
}

int DeviceMachine::chooseCpuOptimization(int requested)
{
    return requested > 0 ? requested : 2;
}

P_Driver* DeviceMachine::fitToHardware(int& platform, unsigned&, unsigned&, unsigned&, unsigned& frameBuffers,
                                       unsigned& zBits, P_ZBufferFormat*& zFormat)
{
    platform = m_display == m_onBoard ? 0 : 1;
    // A request for 0 buffers becomes 1 and one for 5 becomes 3.
    frameBuffers = std::clamp(frameBuffers, 1u, 3u);
    zFormat = findZBufferFormat(m_display, zBits);
    // Without an exact match the driver's first format is taken and zBits follows it: asking for
    // 24 when the first is 16 changes zBits to 16.
    if (!zFormat && m_display && m_display->getCaps() && !m_display->getCaps()->getZBufferFormats().isEmpty()) {
        zFormat = *m_display->getCaps()->getZBufferFormats().first();
        zBits = zFormat->getDepth();
    }
    return m_display;
}

RasterHarness::RasterHarness(unsigned memoryMegabytes, int displayDriverId) : folder(QZ_DIST_DIR)
{
    m_previousFolder = File->getCurrentDirectory();
    File->changeDirectory(folder.c_str());
    File->openArchive((folder + "/quarzel.qza").c_str());
    installRasterTestFactories();
    installGameTestFactories();
    // The parameters are one shared instance, so they are reset here and again in the destructor
    // to keep runs apart.
    RunParameters::instance() = RunParameters{};
    R_CPUDriverLoader::load(folder + "/yrdriver/yr_math_scalar.so");
    m_device = std::make_unique<P_Device>(folder + "/qedriver");
    m_machine = std::make_unique<DeviceMachine>(*m_device, displayDriverId);
    setMemoryMegabytes(memoryMegabytes);
    m_systemInfo.onBoardAccelerator.acceleratorName = "Direct3D Onboard";

    m_app = std::make_unique<CQuarzelApp>();
    m_app->setProfileStore(std::make_unique<MemoryProfileStore>());
    m_app->systemInfo = &m_systemInfo;
    m_app->device = m_device.get();
    m_app->setExeFolder(folder);
    m_app->takeAcceleratorNames();

    m_document = std::make_unique<CQuarzelDoc>();
    m_document->OnNewDocument();
    m_app->setActiveDocument(m_document.get());
    Struct_Template& s = settings();
    s.width = WIDTH;
    s.height = HEIGHT;
    s.colorBits = 32;
    s.frameBuffers = 2;
    s.zBits = 24;
    s.repeatCount = 1;
    s.titleScreensOff = 1;
    s.platform = displayDriverId == P_Driver::Direct3DOnboard ? 0 : 1;
    m_document->fitSettingsToHardware(false);
    // Messages from the set-up are dropped, so errorMessages tells only of what comes later.
    m_messages.shown.clear();
}

// The order matters: the application lets go of the document before it is destroyed, and the
// driver is shut down while its device still exists. The machine goes before the device because it
// holds pointers to the device's drivers.
RasterHarness::~RasterHarness()
{
    m_app->restoreDesktop();
    m_app->setActiveDocument(nullptr);
    m_document.reset();
    P_Material::releaseDeviceMaterialInfos();
    if (P_Driver* initialized = P_Driver::m_initializedDriver) {
        initialized->restoreDisplayMode();
        initialized->deinit();
    }
    m_app.reset();
    m_machine.reset();
    m_device.reset();
    RunParameters::instance() = RunParameters{};
    File->closeArchive();
    File->changeDirectory(m_previousFolder.c_str());
}

void RasterHarness::setMemoryMegabytes(unsigned megabytes)
{
    m_systemInfo.totalMemory.value = megabytes * 1048576u;
}

// True means that OnIdle reported no more work within the limit. False means that the run did not
// start or was still going after limit calls.
bool RasterHarness::run(std::initializer_list<unsigned> ids, int limit)
{
    Struct_Template& s = settings();
    s.selectedCount = 0;
    for (unsigned id : ids)
        s.selectedTests[s.selectedCount++] = id;
    if (!startRun(*m_app, CQuarzelApp::Benchmark))
        return false;
    for (int calls = 0; calls < limit; ++calls)
        if (!m_app->OnIdle(calls))
            return true;
    return false;
}

void RasterHarness::startDisplay()
{
    // With no test selected, the run is started only for its display, and OnIdle is not called.
    settings().selectedCount = 0;
    startRun(*m_app, CQuarzelApp::Benchmark);
}

G_Image RasterHarness::screenshot()
{
    G_Image shot(WIDTH, HEIGHT);
    RECT all{0, 0, static_cast<int32_t>(WIDTH), static_cast<int32_t>(HEIGHT)};
    BaseElement::getDriver()->getScreenShot(&shot, all);
    return shot;
}

std::vector<std::string> RasterHarness::errorMessages() const
{
    std::vector<std::string> texts;
    for (const ShownMessage& m : m_messages.shown)
        if (m.caption == "Quarzel Error")
            texts.push_back(m.text);
    return texts;
}

std::string saveArtefact(const G_Image& image, const std::string& name)
{
    std::filesystem::create_directories(QZ_RASTER_OUT);
    QImage picture(static_cast<int>(image.getWidth()), static_cast<int>(image.getHeight()), QImage::Format_RGB32);
    for (unsigned y = 0; y < image.getHeight(); ++y)
        for (unsigned x = 0; x < image.getWidth(); ++x) {
            const G_Color& c = image.pixel(x, y);
            picture.setPixel(static_cast<int>(x), static_cast<int>(y), qRgb(c.r, c.g, c.b));
        }
    const std::string path = std::string(QZ_RASTER_OUT) + "/" + name + ".png";
    picture.save(QString::fromStdString(path), "PNG");
    return path;
}

MeanColour meanColour(const G_Image& image)
{
    double r = 0, g = 0, b = 0;
    // Widened before the multiplication, so a large image cannot overflow. The image needs at
    // least one pixel, as the sums are divided by this count.
    const size_t count = size_t{image.getWidth()} * image.getHeight();
    for (size_t i = 0; i < count; ++i) {
        r += image.getPixels()[i].r;
        g += image.getPixels()[i].g;
        b += image.getPixels()[i].b;
    }
    return {r / count, g / count, b / count};
}

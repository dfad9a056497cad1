#pragma once
// The base of every test, demo part and transition, and the run parameters every element reads.
//
// The run state machine calls init, then step once per idle call until it returns true, then
// release. A derived element's init first releases itself when still loaded, builds what it
// needs, calls its own restart and sets loaded; step sets done and returns true once its
// results are in the result slots; restart clears done, its results and its timers; release is
// harmless on an element that is not loaded. Owners delete elements through a BaseElement
// pointer, releasing loaded ones first.

#include "yr_core/R_Timer.h"

#include <array>
#include <cstdint>
#include <vector>

class CQuarzelDoc;
class G_Image;
struct G_FColor;
class G_DisplayDriver;
class P_Device;
class P_Driver;
class P_ZBufferFormat;
struct IDirect3DDevice3;
struct IDirectDrawSurface4;

class BaseElement {
public:
    BaseElement();
    virtual ~BaseElement();
    BaseElement(const BaseElement&) = delete;
    BaseElement& operator=(const BaseElement&) = delete;

    virtual void init() = 0;
    virtual void release() = 0;
    // One frame as a rule; true when the element has finished.
    virtual bool step() = 0;
    virtual void restart() = 0;
    // Display name and short code ("GS1", "TX/3"), held by the element; none in the base.
    virtual const char* getName() const { return nullptr; }
    virtual const char* getCode() const { return nullptr; }

    void setId(unsigned id) { m_id = id; }
    unsigned getId() const { return m_id; }
    void setLoaded(bool loaded) { m_loaded = loaded; }
    bool isLoaded() const { return m_loaded; }
    // Releases a loaded element, then builds it again; what a failed build made is freed before
    // its error passes on, so the element is never left half built.
    template <class Build, class Free>
    void rebuild(Build&& build, Free&& freeAll)
    {
        if (isLoaded())
            release();
        try {
            build();
        } catch (...) {
            freeAll();
            throw;
        }
    }
    void setDone(bool done) { m_done = done; }
    bool isDone() const { return m_done; }
    void setSamplePeriod(float seconds) { m_samplePeriod = seconds; }
    float getSamplePeriod() const { return m_samplePeriod; }
    void setEstimatedSeconds(float seconds) { m_estimatedSeconds = seconds; }
    float getEstimatedSeconds() const { return m_estimatedSeconds; }

    // Result slots, read by result collection by short code.
    void setMinimum(float value) { m_minimum = value; }
    float getMinimum() const { return m_minimum; }
    void setResult(float value) { m_result = value; }
    float getResult() const { return m_result; }
    void setMaximum(float value) { m_maximum = value; }
    float getMaximum() const { return m_maximum; }
    void setPolygonRate(float value) { m_polygonRate = value; }
    float getPolygonRate() const { return m_polygonRate; }
    void setTexelRate(float value) { m_texelRate = value; }
    float getTexelRate() const { return m_texelRate; }
    void setFilterResult1(float value) { m_filterResults[0] = value; }
    void setFilterResult2(float value) { m_filterResults[1] = value; }
    void setFilterResult3(float value) { m_filterResults[2] = value; }
    void setFilterResult4(float value) { m_filterResults[3] = value; }
    float getFilterResult1() const { return m_filterResults[0]; }
    float getFilterResult2() const { return m_filterResults[1]; }
    float getFilterResult3() const { return m_filterResults[2]; }
    float getFilterResult4() const { return m_filterResults[3]; }

    // The title timer: reset when the element's title screen has been shown.
    R_Timer& getTimer() { return m_timer; }

    // ---- Screens of a run (ElementScreens.cpp). ----
    // The title screen before the test: the title picture centred on the screen with the
    // test's title, the run's settings, its place in the run and the time left, and the
    // loading message (none: "Please wait, loading..." in white). Draws nothing without a
    // Direct3D run driver; with title screens off it only clears the screen.
    void showTitleScreen(const char* pictureFile, const char* title, const char* message, const G_FColor& colour);
    // A picture converted into the back buffer's pixel format, to be copied as often as needed.
    struct BackBufferPicture {
        std::vector<uint8_t> bytes;
        unsigned width = 0, height = 0, bytesPerPixel = 0;
    };
    // Empty without a Direct3D run driver.
    static BackBufferPicture convertForBackBuffer(const G_Image& picture);
    // The picture in the back buffer, centred (a larger picture clipped to its middle); nothing
    // without a Direct3D run driver, and nothing when the back buffer cannot be reached.
    static void copyPictureCentred(const BackBufferPicture& picture);
    // The title surface keeps the title screen for the progress bar (progressMode true) or the
    // status line; one exists at a time, a second call keeps the first.
    static void createTitleSurface(bool progressMode);
    static void releaseTitleSurface();
    // The saved title screen with a loading bar of fraction 0 to 1 (200 pixels at 1).
    static void showLoadingProgress(float fraction);
    // The saved title screen with one status line.
    static void showStatusText(const char* text, const G_FColor& colour);
    // Waits (busy) until the title has been up for that long; at once with title screens off.
    void waitTitleTime(float seconds);
    // "800x600x16 Z16 TB Intel(r) processor"; the text lasts until the next call.
    static const char* settingsLabel();
    // "1 of 12": this combination of a batch run; none outside a batch run. The text lasts
    // until the next call.
    static const char* batchCounterLabel();
    // "0 of 3": the selected tests that run before this one, of all selected. The text lasts
    // until the next call.
    const char* testCounterLabel();
    // The estimated time left from this element's start to the end of the run ("0h 2min",
    // "Looping infinitely"); the text lasts until the next call.
    const char* remainingTimeLabel();
    // The frame on screen into a new "shot%04i.bmp" of the temporary folder (24-bit BMP).
    static void saveScreenshot();
    // Draws every fully mapped material once, so that the driver has every texture in its
    // memory before measuring starts. Failures end it early and quietly.
    static void preuploadTextures();

    // ---- Run parameters: set by whoever starts a run, read by every element. ----
    static void setDevice(P_Device* device);
    static P_Device* getDevice();
    static void setDriver(P_Driver* driver);
    static P_Driver* getDriver();
    // Its depth (getDepth) is the run's z-buffer depth.
    static void setZBufferFormat(P_ZBufferFormat* format);
    static P_ZBufferFormat* getZBufferFormat();
    static void setResolution(unsigned width, unsigned height);
    static unsigned getWidth();
    static unsigned getHeight();
    static void setColorDepth(unsigned bits);
    static unsigned getColorDepth();
    // 1 single, 2 double, 3 triple buffering.
    static void setFrameBufferCount(int count);
    static int getFrameBufferCount();
    static void setActiveDocument(CQuarzelDoc* document);
    static CQuarzelDoc* getActiveDocument();
    // Clamped to 0.5 .. 1.0; a value that is not a number gives 0.5.
    static void setTextureDetail(float detail);
    static float getTextureDetail();
    static void setRepeatCount(unsigned count);
    static unsigned getRepeatCount();
    static void setTitleScreens(bool on);
    static bool getTitleScreens();
    // 1 16-bit textures, 2 32-bit textures.
    static void setTextureColorMode(int mode);
    static int getTextureColorMode();

    // Members of the run driver that only a Direct3D driver has; none without a run driver or
    // on any other driver.
    static G_DisplayDriver* getDisplayDriver();
    static IDirectDrawSurface4* getBackBuffer();
    static IDirect3DDevice3* getD3DDevice();

private:
    unsigned m_id = 0;
    bool m_loaded = false;
    float m_samplePeriod = 0.0f;
    bool m_done = false;
    float m_estimatedSeconds = 0.0f;
    float m_minimum = 0.0f;
    float m_result = 0.0f;
    float m_maximum = 0.0f;
    float m_polygonRate = 0.0f;
    float m_texelRate = 0.0f;
    std::array<float, 4> m_filterResults{};
    R_Timer m_timer;
};

// The run parameters with their initial values; BaseElement's static accessors read and write
// the one process-wide instance.
struct RunParameters {
    P_Device* device = nullptr;
    P_Driver* driver = nullptr;
    P_ZBufferFormat* zBufferFormat = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    unsigned colorDepth = 0;
    int frameBufferCount = 0;
    CQuarzelDoc* activeDocument = nullptr;
    float textureDetail = 1.0f;
    unsigned repeatCount = 1;
    bool titleScreens = true;
    int textureColorMode = 1;

    // The process-wide parameters; tests reset them with `RunParameters::instance() = RunParameters{}`.
    static RunParameters& instance();
};

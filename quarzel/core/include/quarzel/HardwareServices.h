#pragma once
// What the document, the run state machine and the batch engine ask of the machine: the
// accelerator drivers, their z-buffer formats, the usable CPU optimisations and the fitting of
// display settings to a driver, the desktop's size. The system-information code implements it
// over the engine device; tests install a scripted machine. Without an installed service every
// lookup answers none, the CPU choice and the desktop's size 0.

class P_Driver;
class P_ZBufferFormat;
class R_CPUDriver;

class HardwareServices {
public:
    virtual ~HardwareServices();

    // The first registered driver of type 3 (on-board) or 4 (external).
    virtual P_Driver* findOnBoardAccelerator() = 0;
    virtual P_Driver* findExternalAccelerator() = 0;
    // The first registered null driver (type 5).
    virtual P_Driver* findNullDriver() = 0;
    // The driver's z-buffer format of that depth, or none.
    virtual P_ZBufferFormat* findZBufferFormat(P_Driver* driver, unsigned bits) = 0;
    // The math driver of choice 2 (CPU id 3), 3 (id 4) or 4 (id 5) when the geometry driver of
    // the same id is registered too; none otherwise.
    virtual R_CPUDriver* isCpuOptimizationAvailable(unsigned choice) = 0;
    // The requested choice when usable, else the first usable of 2, 4 and 3, else 0; -1 asks
    // for that default.
    virtual int chooseCpuOptimization(int requested) = 0;
    // Takes the accelerator of platform 0 (on-board) or 1 (external), falling back to the other
    // platform when the machine lacks it, fits the settings to the nearest the driver can run,
    // writes them back (platform included) and returns the driver, deinitialised; none when
    // there is no accelerator at all.
    virtual P_Driver* fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                                    unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat) = 0;
    // The desktop's resolution in pixels.
    virtual unsigned desktopWidth() = 0;
    virtual unsigned desktopHeight() = 0;
};

// Installs the service (none: the empty machine); returns the one before. Not owned.
HardwareServices* setHardwareServices(HardwareServices* services);

bool hasAccelerator();
P_Driver* findOnBoardAccelerator();
P_Driver* findExternalAccelerator();
P_Driver* findNullDriver();
unsigned desktopWidth();
unsigned desktopHeight();
P_ZBufferFormat* findZBufferFormat(P_Driver* driver, unsigned bits);
R_CPUDriver* isCpuOptimizationAvailable(unsigned choice);
int chooseCpuOptimization(int requested);

class CQuarzelDoc;

// The display settings as the document uses them without showing the dialog: fitting the
// defaults and stored settings to the hardware.
class DisplaySettings {
public:
    explicit DisplaySettings(CQuarzelDoc* document = nullptr) : m_document(document) {}

    // Fits platform 0, 800x600, 16-bit colour, triple buffering and a 16-bit z-buffer; true
    // only when nothing had to change. The fitted values stay in the members below.
    bool probeDefaultSettings();
    P_Driver* fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                            unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat);

    CQuarzelDoc* m_document;
    P_Driver* driver = nullptr;
    P_ZBufferFormat* zBufferFormat = nullptr;
    int platform = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned colorBits = 0;
    unsigned frameBuffers = 0;
    unsigned zBits = 0;
};

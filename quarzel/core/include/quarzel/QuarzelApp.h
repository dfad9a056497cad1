#pragma once
// The application object of quarzel: the hub every part of the program reaches through
// quarzelApp(). It holds the run state, the engine device, the display window and the machine's
// system information, loads every user text, and runs the benchmark, the batch and the demo
// one element step per idle call.
//
// Its members are defined by theme: QuarzelApp.cpp (construction, texts, keys, folders),
// RunStateMachine.cpp (idle steps, run end, display and CPU switches, error reports, BMP
// writer), RunResults.cpp (result collection, scores, Tallyview) and BatchRun.cpp (batch runs).

#include "afx/AfxTypes.h"
#include "afx/CWinApp.h"

#include <cstdint>
#include <string>

class BaseElement;
class CQuarzelDoc;
class G_DisplayDriverException;
class G_Image;
class P_Device;
class P_Driver;
class P_ZBufferFormat;
class R_Exception;
class Struct_SystemInfo;
namespace dx6 {
class Window;
}

class CQuarzelApp : public CWinApp {
public:
    enum RunState : int { Idle = 1, Benchmark = 2, BatchRun = 3, Demo = 4 };

    static constexpr uint32_t kBuildNumber = 200;
    static constexpr unsigned kStringBufferSize = 512;
    static constexpr int kVirtualKeyF12 = 0x7B;

    CQuarzelApp();
    ~CQuarzelApp() override;

    // ---- State (public: the run, the document and the dialogs read and write it). ----
    // Display names of the accelerators, used in batch file and project names.
    std::string onBoardName;
    std::string externalName;
    uint32_t buildNumber = kBuildNumber;
    uint32_t archiveCrc = 0;  // expected CRC-32 of quarzel.qza
    uint32_t musicCrc = 0;    // expected CRC-32 of music.dat
    int runState = Idle;
    uint8_t abortRequested = 0;
    dx6::Window* displayWindow = nullptr;  // the window a run renders into; none until made
    P_Device* device = nullptr;            // the engine device; none until made
    uint8_t displayActive = 0;             // a run switched the driver to full screen
    Struct_SystemInfo* systemInfo = nullptr;  // this machine; none until gathered
    int keyStates[256] = {};

    // ---- Texts, keys, folders. ----
    // String `id` of the string table in the next of eight 512-byte buffers used in turn: a
    // returned text stays valid for the next seven calls. An unknown id gives "".
    static char* loadString(unsigned id);
    // The open project; none when none is open. The visual half's document template owns it.
    CQuarzelDoc* activeDocument() const { return m_document; }
    void setActiveDocument(CQuarzelDoc* document) { m_document = document; }
    // Key states come from the display window; tests and the headless program install a source
    // (none: no key is ever down).
    using KeyStateSource = bool (*)(int virtualKey);
    static void setKeyStateSource(KeyStateSource source);
    bool isKeyDown(int virtualKey) const;
    // True once per press (the key is down and was not at the previous call for it).
    bool wasKeyPressed(int virtualKey);
    // The program's folder without a trailing separator (the folder of /proc/self/exe unless
    // set otherwise, as tests do).
    const char* getExeFolder() const;
    void setExeFolder(const std::string& folder) { m_exeFolder = folder; }
    // CRC-32 of the whole file; 0 when it cannot be loaded.
    static uint32_t fileCrc32(const char* name);
    // onBoardName and externalName from the system information: an accelerator whose name is
    // empty or "Not detected" gets the generic name of its kind.
    void takeAcceleratorNames();

    // ---- Run state machine (RunStateMachine.cpp). ----
    BOOL OnIdle(long count) override;
    BaseElement* nextSelectedElement(BaseElement* after);
    void endRun();
    unsigned measureRefreshRate(P_Driver* driver);
    void restoreDesktop();
    void setDisplayMode(P_Driver* driver, unsigned width, unsigned height, unsigned depth,
                        P_ZBufferFormat* zFormat, unsigned buffers);
    void matchCPUDriver(P_Driver* driver);
    void reportException(R_Exception* e);
    void reportOutOfVideoMemory();
    void reportDisplayDriverError(G_DisplayDriverException* e);
    static void writeBmp24(const G_Image& image, const char* fileName);

    // ---- Results, scores, Tallyview (RunResults.cpp). ----
    void collectResults(int runState);
    // The local time as an OLE date (days since 30 December 1899).
    static double runDate();
    bool computeOverallScore();
    bool computeRasterScore();
    void startTallyview(const char* option);
    bool resultsEmpty();
    void clearResults();
    static const char* optimizationName(unsigned choice);

    // ---- Batch runs (BatchRun.cpp). ----
    void continueBatchRun();
    void saveBatchProject(bool failed);
    void showBatchReport(bool completed);

private:
    CQuarzelDoc* m_document = nullptr;
    mutable std::string m_exeFolder;  // found on first use
};

// The application object; none while none exists.
CQuarzelApp* quarzelApp();

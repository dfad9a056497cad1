// The program's idle loop against a plain loop: an element that clears and presents 640x480 in
// the display window, stepped once per idle call by CWinApp::Run (Qt events and the display
// window's events handled between steps, the main frame live), and the same steps in a plain
// loop, in one run. Prints the idle loop's frame rate as a ratio of the plain loop's
// (goal: 0.97 or more). Needs a display (run it under xvfb-run).

#include "afx/CWinApp.h"
#include "afx_widgets/CMDIFrameWnd.h"
#include "dx6/Window.h"
#include "qe_core/P_Camera.h"
#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_Scene.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSecondsPerMeasure = 2.0;
constexpr int kRounds = 5;

// One step of the element: a cleared frame presented.
struct PresentingElement {
    P_Driver& driver;
    P_Scene scene;
    P_Camera camera;

    explicit PresentingElement(P_Driver& d) : driver(d)
    {
        camera.setViewport(0, 0, 640, 480);
        camera.addTo(&scene);
    }
    ~PresentingElement() { camera.remove(); }
    void step()
    {
        scene.render(&camera, P_Scene::CLEAR_ALL, 1, 1);
        driver.swapScreen();
    }
};

double plainLoop(PresentingElement& element, dx6::Window& window)
{
    long frames = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> elapsed{};
    do {
        element.step();
        while (window.poll() != dx6::Window::None) {
        }
        ++frames;
        elapsed = Clock::now() - start;
    } while (elapsed.count() < kSecondsPerMeasure);
    return frames / elapsed.count();
}

class IdleLoopApp : public CWinApp {
public:
    IdleLoopApp(PresentingElement& element, dx6::Window& window) : m_element(element)
    {
        setEventPump([&window] {
            bool any = false;
            while (window.poll() != dx6::Window::None)
                any = true;
            return any;
        });
    }
    BOOL InitInstance() override
    {
        m_frames = 0;
        m_start = Clock::now();
        return TRUE;
    }
    BOOL OnIdle(long) override
    {
        m_element.step();
        ++m_frames;
        if (std::chrono::duration<double>(Clock::now() - m_start).count() >= kSecondsPerMeasure)
            PostQuitMessage(0);
        return TRUE;
    }
    double rate() const { return m_frames / std::chrono::duration<double>(Clock::now() - m_start).count(); }

private:
    PresentingElement& m_element;
    long m_frames = 0;
    Clock::time_point m_start;
};

}  // namespace

int main(int argc, char** argv)
{
    if (!dx6::hasDisplay()) {
        std::fprintf(stderr, "idle_loop_bench needs a display (run it under xvfb-run)\n");
        return 1;
    }
    QApplication application(argc, argv);
    CMDIFrameWnd frame;
    frame.setWindowTitle("Quarzel 99 Vela");
    frame.resize(640, 480);
    frame.show();

    dx6::Window window("Quarzel - Display Window", 640, 480);
    P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
    P_Driver* driver = device.getFirstDriver();
    while (driver && driver->getID() != P_Driver::Direct3DOnboard)
        driver = device.getNextDriver(driver);
    if (!driver) {
        std::fprintf(stderr, "no on-board Direct3D driver\n");
        return 1;
    }
    driver->init();
    driver->setFullscreenMode(&window, 640, 480, 32, 2, 0, driver->getCaps()->getZBufferFormats().first()[0], 0);
    {
        PresentingElement element(*driver);
        // Rounds alternate the two loops, so a machine that slows down meets both alike.
        std::vector<double> ratios;
        for (int round = 0; round < kRounds; ++round) {
            const double plain = plainLoop(element, window);
            IdleLoopApp app(element, window);
            app.Run();
            ratios.push_back(app.rate() / plain);
            std::printf("round %d: plain loop %.1f frames/s, idle loop %.1f frames/s\n", round + 1, plain, app.rate());
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("idle loop / plain loop frame rate (median of the rounds): %.3f (goal >= 0.97)\n",
                    ratios[kRounds / 2]);
    }
    driver->deinit();
    return 0;
}

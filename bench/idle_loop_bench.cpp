// The program's idle loop against a plain loop: an element that clears and presents 640x480 in
// the display window, stepped once per idle call by CWinApp::Run (Qt events and the display
// window's events handled between steps, the main frame live), and the same steps in a plain
// loop, in one run. Prints the idle loop's frame rate as a ratio of the plain loop's
// (goal: 0.97 or more). Needs a display (run it under xvfb-run).
//
// A frame here is a few milliseconds of llvmpipe and X server work, and on a shared machine its
// rate can halve or double from one second to the next; the idle loop adds microseconds. So the
// two loops alternate in short spells (plain, idle, idle, plain, so neither always goes first)
// after untimed frames that take the first-frame costs (the rasteriser's programs, the server's
// buffers), and the ratio is the median over the pairs of spells.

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
constexpr double kSecondsPerMeasure = 0.25;
constexpr int kPairs = 40;
constexpr int kWarmUpFrames = 100;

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

// A step and every display-window event that waits, as the plain loop runs them.
void plainStep(PresentingElement& element, dx6::Window& window)
{
    element.step();
    while (window.poll() != dx6::Window::None) {
    }
}

double plainLoop(PresentingElement& element, dx6::Window& window)
{
    long frames = 0;
    const auto start = Clock::now();
    std::chrono::duration<double> elapsed{};
    do {
        plainStep(element, window);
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
        for (int frame = 0; frame < kWarmUpFrames; ++frame)
            plainStep(element, window);
        const auto idleLoop = [&] {
            IdleLoopApp app(element, window);
            app.Run();
            return app.rate();
        };
        std::vector<double> ratios, plainRates, idleRates;
        for (int pair = 0; pair < kPairs; ++pair) {
            double plain, idle;
            if (pair % 2 == 0) {
                plain = plainLoop(element, window);
                idle = idleLoop();
            } else {
                idle = idleLoop();
                plain = plainLoop(element, window);
            }
            ratios.push_back(idle / plain);
            plainRates.push_back(plain);
            idleRates.push_back(idle);
        }
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        std::printf("%d pairs of %.2f s spells: plain loop %.1f frames/s, idle loop %.1f frames/s (medians); "
                    "pair ratios from %.3f to %.3f\n",
                    kPairs, kSecondsPerMeasure, median(plainRates), median(idleRates),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
        std::printf("idle loop / plain loop frame rate (median of the pairs): %.3f (goal >= 0.97)\n", median(ratios));
    }
    driver->deinit();
    return 0;
}

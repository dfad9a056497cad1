// The program's windowed path: the plug-in renders into an SDL window at 640x480, clears and
// presents, with either Direct3D driver of the primary display.
#include <qe_drv_d3d/P_D3DDriverCaps.h>

#include <px_core/G_Color.h>
#include <px_core/G_Image.h>
#include <qe_core/P_Device.h>

#include <dx6/Types.h>
#include <dx6/Window.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class WindowTest : public testing::TestWithParam<P_Driver::DriverID> {};

TEST_P(WindowTest, ClearsAndPresentsInTheWindow)
{
    // The skip returns from the test before a window or device is created.
    if (!dx6::hasDisplay())
        GTEST_SKIP() << "no display";
    dx6::Window window("Direct3D driver window test", 640, 480);
    ASSERT_TRUE(window.isOpen());
    P_Device device(std::string(QZ_DIST_DIR) + "/qedriver");
    P_Driver* driver = device.getFirstDriver();
    // Walks the device's drivers until the wanted ID turns up; running off the end leaves null,
    // which the assertion below catches before init() is called.
    while (driver && driver->getID() != GetParam())
        driver = device.getNextDriver(driver);
    ASSERT_NE(driver, nullptr);
    driver->init();
    // Read after init() and before the mode is set, since setWindowMode() takes the format.
    P_ZBufferFormat* z = driver->getCaps()->getZBufferFormats().first()[0];
    driver->setWindowMode(&window, 640, 480, z);
    EXPECT_EQ(driver->getWidth(), 640u);
    EXPECT_NE(driver->getD3DDevice(), nullptr);

    const G_Color colour(0x12, 0x34, 0x56);
    driver->clearScreenBuffers(colour);
    driver->swapScreen();
    // The image matches the window size, and the rectangle's right and bottom are 640 and 480, so
    // the last pixel read is (639, 479).
    G_Image shot(640, 480);
    RECT all{0, 0, 640, 480};
    driver->getScreenShot(&shot, all);
    // The centre and the far corner together show that the clear reached the whole area. The
    // colour was given without alpha, yet 255 is expected back.
    EXPECT_EQ(shot.pixel(320, 240), G_Color(0x12, 0x34, 0x56, 255));
    EXPECT_EQ(shot.pixel(639, 479), G_Color(0x12, 0x34, 0x56, 255));
    // Empties the window's event queue before the driver is shut down.
    while (window.poll() != dx6::Window::None) {
    }
    driver->deinit();
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowTest, testing::Values(P_Driver::Direct3DOnboard, P_Driver::Direct3DSoftware),
                         [](const testing::TestParamInfo<P_Driver::DriverID>& info) {
                             return std::string(info.param == P_Driver::Direct3DOnboard ? "Onboard" : "Software");
                         });

}  // namespace

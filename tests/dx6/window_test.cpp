// The windowed path: an SDL window at 640x480, cleared and presented, with either rasteriser.
#include "Rig.h"

#include "dx6/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Clears and presents through an SDL window with the default or the software rasteriser, and
// follows a full-screen device through losing the focus. Both tests are skipped without a display.
// The window is declared before the rig that is given its address, so it outlives the rig. In the
// focus test, exclusive mode, the event, the failing flip and the restore have to come in that
// order.
class WindowTest : public testing::TestWithParam<bool> {};

TEST_P(WindowTest, ClearsAndPresents)
{
    if (!dx6::hasDisplay())
        GTEST_SKIP() << "no display";
    dx6::Window window("dx6 window test", 640, 480);
    ASSERT_TRUE(window.isOpen());
    Rig rig(640, 480, 32, &window, GetParam());
    ASSERT_NE(rig.device, nullptr);
    ASSERT_EQ(rig.clear(0x00123456), D3D_OK);
    ASSERT_EQ(rig.device->BeginScene(), D3D_OK);
    ASSERT_EQ(rig.device->EndScene(), D3D_OK);
    EXPECT_EQ(rig.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    // The copy form of presenting: back buffer blitted into the primary surface.
    EXPECT_EQ(rig.primary->Blt(nullptr, rig.back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Row 320, column 240. The mask drops the top byte, which is no part of the colour.
    EXPECT_EQ(rig.readBack()[320 * 640 + 240] & 0xFFFFFF, 0x123456u);
    while (window.poll() != dx6::Window::None) {
    }
}

TEST(Window, LosingTheFocusInFullScreenLosesTheSurfaces)
{
    if (!dx6::hasDisplay())
        GTEST_SKIP() << "no display";
    dx6::Window window("dx6 focus test", 640, 480);
    ASSERT_TRUE(window.isOpen());
    Rig rig(640, 480, 32, &window);
    ASSERT_EQ(rig.dd->SetCooperativeLevel(&window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window.sdlWindow()));
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    dx6::Window::Event seen;
    // Other window events may be queued first and are read past. None ends the loop as well, so a
    // missing event fails the check below instead of hanging.
    while ((seen = window.poll()) != dx6::Window::None && seen != dx6::Window::FocusLost) {
    }
    ASSERT_EQ(seen, dx6::Window::FocusLost);
    EXPECT_EQ(rig.back->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(rig.primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
    EXPECT_EQ(rig.dd->RestoreAllSurfaces(), DD_OK);
    EXPECT_EQ(rig.clear(0), D3D_OK);
    EXPECT_EQ(rig.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
}

INSTANTIATE_TEST_SUITE_P(Rasterisers, WindowTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Software" : "Default");
                         });

}  // namespace

/*
 * Prepares the process for window tests and makes their test pictures. The environment is set
 * before the application object is built, so code reading the XDG variables from then on finds the
 * private folders.
 */
#include "GuiFixtures.h"

#include "TallyviewFixtures.h"

#include "px_core/G_Image.h"
#include "vcl/Application.h"

#include <cstdlib>
#include <filesystem>

void StartTestApplication()
{
    static TempFolder home;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        std::filesystem::create_directories(home / variable);
        std::filesystem::permissions(home / variable, std::filesystem::perms::owner_all);
        setenv(variable, (home / variable).c_str(), 1);
    }
    // Qt keeps references to argc and argv for the application's whole life, so they are static
    // rather than locals.
    static int argc = 1;
    static char name[] = "tallyview_gui_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new TApplication(argc, argv);
}

// A picture whose every pixel differs from its neighbours, so that shifts and stretches show.
void writePicture(const std::string& path, int width, int height, int seed)
{
    G_Image image(static_cast<unsigned>(width), static_cast<unsigned>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            G_Color& c = image.pixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
            // The bytes wrap at 256 and still differ: with seed 0, x = 36 gives 252 and x = 37
            // gives 3.
            c.b = static_cast<uint8_t>(x * 7 + seed);
            c.g = static_cast<uint8_t>(y * 5 + seed * 3);
            c.r = static_cast<uint8_t>((x ^ y) + seed * 11);
            c.a = 255;
        }
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeBytes(path, image.encodeBmp24());
}

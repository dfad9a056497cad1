// Renders Tallyview's reference set of the image-quality tests: both variants on "Direct3D
// Software" (Mesa's software renderer) at 640x480x32 with 32-bit textures, their pictures and
// thumbnails copied from the temporary folder as Quality/Reference/IQ0<n><I|T>_Reference.BMP of
// the program folder. Usage: quarzel_quality_reference <program folder>. Runs headless (EGL).

#include "quarzel_tests/Element_QualityTest.h"
#include "quarzel_tests/GameTestFactories.h"
#include "quarzel_tests/QualityPictures.h"
#include "quarzel_tests/RasterTestFactories.h"

#include "quarzel/BaseElement.h"
#include "quarzel/QuarzelDoc.h"

#include "qe_core/P_Device.h"
#include "qe_core/P_Driver.h"
#include "qe_core/P_DriverCaps.h"
#include "qe_core/P_Material.h"
#include "yr_core/R_CPUDriverLoader.h"
#include "yr_core/R_Exception.h"
#include "yr_core/R_File.h"
#include "yr_core/R_System.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

P_Driver* softwareDriver(P_Device& device)
{
    // The first driver of this type wins; without one the caller raises the error.
    for (P_Driver* d = device.getFirstDriver(); d; d = device.getNextDriver(d))
        if (d->getID() == P_Driver::Direct3DSoftware)
            return d;
    return nullptr;
}

void render(const std::string& program)
{
    File->changeDirectory(program.c_str());
    File->openArchive((program + "/quarzel.qza").c_str());
    if (!R_CPUDriverLoader::load((program + "/yrdriver/yr_math_scalar.so").c_str())) {
        R_raise("The math plug-in cannot be loaded from %s", program.c_str());
    }
    // The loop does not stop at a match, so the last driver of this type becomes the active one.
    for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        if (d->getID() == R_CPUDriver::IntelCeleron)
            Sys->setActiveCPUDriver(d);
    const auto device = std::make_unique<P_Device>(program + "/qedriver");
    P_Driver* driver = softwareDriver(*device);
    if (!driver) {
        R_raise("No Direct3D Software driver");
    }
    driver->init();
    // The capabilities are read after init. first() gives a pointer to the list's entry, which is
    // tested for null before it is followed, so a missing format passes on as null.
    P_ZBufferFormat** depth = driver->getCaps()->getZBufferFormats().first();
    driver->setFullscreenMode(nullptr, 640, 480, 32, 2, 0, depth ? *depth : nullptr, 0);
    device->initMatchingCPUDriver();

    CQuarzelDoc document;
    // These settings are static and shared by the elements, so they must stand before the first
    // test is made.
    BaseElement::setDevice(device.get());
    BaseElement::setDriver(driver);
    BaseElement::setZBufferFormat(depth ? *depth : nullptr);
    BaseElement::setResolution(640, 480);
    BaseElement::setColorDepth(32);
    BaseElement::setFrameBufferCount(2);
    BaseElement::setTextureColorMode(2);
    BaseElement::setTitleScreens(false);
    BaseElement::setActiveDocument(&document);
    for (int variant = 1; variant <= 2; ++variant) {
        // Each variant gets a fresh element, released before the next one starts.
        Element_QualityTest test;
        test.setTestVariant(variant);
        test.init();
        test.step();
        test.release();
    }
    // The document lives on this function's stack, so the static pointer to it is cleared before
    // the function ends.
    BaseElement::setActiveDocument(nullptr);
    // Done while the driver is still initialised; deinit comes last.
    P_Material::releaseDeviceMaterialInfos();
    driver->restoreDisplayMode();
    driver->deinit();

    // The name is appended without a separator, so the temporary folder's text has to end with
    // one.
    const fs::path from = File->getTempFolder() + "Quality";
    const fs::path to = fs::path(program) / "Quality" / "Reference";
    fs::create_directories(to);
    for (unsigned n = 1; n <= 9; ++n)
        for (const bool thumbnail : {false, true}) {
            const std::string name = qualityBaseName(n, thumbnail, false);
            // The first five characters keep number and kind: "IQ01I_LastE" becomes
            // "IQ01I_Reference.BMP". Nine numbers in two kinds make 18 files.
            const std::string reference = name.substr(0, 5) + "_Reference.BMP";
            // A picture that was not written makes this throw, and main then ends with 1.
            fs::copy_file(from / (name + ".bmp"), to / reference, fs::copy_options::overwrite_existing);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    installRasterTestFactories();
    installGameTestFactories();
    try {
        // Made absolute first, because render changes the directory and goes on using the path.
        render(fs::absolute(argv[1]).string());
    } catch (R_Exception* e) {
        std::fprintf(stderr, "quarzel_quality_reference: %s\n", e->getErrorMessage());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarzel_quality_reference: %s\n", e.what());
        return 1;
    }
    return 0;
}

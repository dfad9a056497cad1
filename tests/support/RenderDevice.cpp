/*
 * Loads the math plug-in before making the device, releases the material records before deleting
 * it, and writes pictures as PPM files.
 */
#include "RenderDevice.h"

#include <qe_core/P_Device.h>
#include <qe_core/P_Material.h>
#include <yr_core/R_CPUDriverLoader.h>
#include <yr_core/R_System.h>

#include <cstdio>
#include <filesystem>

bool openRenderDevice(const std::string& programFolder, P_Device*& device)
{
    if (!R_CPUDriverLoader::load((programFolder + "/yrdriver/yr_math_scalar.so").c_str()))
        return false;
    // When no driver has this ID, the active one stays as it was and opening still goes on.
    for (R_CPUDriver* d = Sys->getFirstCPUDriver(); d; d = Sys->getNextCPUDriver(d))
        if (d->getID() == R_CPUDriver::IntelCeleron)
            Sys->setActiveCPUDriver(d);
    device = new P_Device(programFolder + "/qedriver");
    return true;
}

void closeRenderDevice(P_Device*& device)
{
    P_Material::releaseDeviceMaterialInfos();
    delete device;
    device = nullptr;
}

bool savePicture(const G_Image& image, const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    FILE* f = std::fopen((folder + "/" + name + ".ppm").c_str(), "wb");
    if (!f)
        return false;
    // The PPM header gives width, height and the largest channel value; the pixels follow as three
    // bytes each, without alpha.
    std::fprintf(f, "P6\n%u %u\n255\n", image.getWidth(), image.getHeight());
    for (unsigned i = 0; i < image.getWidth() * image.getHeight(); ++i) {
        const G_Color& c = image.getPixels()[i];
        const unsigned char rgb[3] = {c.r, c.g, c.b};
        std::fwrite(rgb, 1, 3, f);
    }
    // Buffered bytes may be written only on closing, so a full disk can show up here.
    return std::fclose(f) == 0;
}

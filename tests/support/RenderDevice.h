#pragma once
// The engine as the render tests run it: the scalar math plug-in's Celeron driver active and a
// device over the program folder's plug-ins; and rendered pictures saved for looking at.

#include <px_core/G_Image.h>

#include <string>

class P_Device;

// False when the math plug-in cannot be loaded; the caller deletes the device.
bool openRenderDevice(const std::string& programFolder, P_Device*& device);
// The device and the material records its drivers made.
void closeRenderDevice(P_Device*& device);

// A binary PPM (RGB) of the picture as folder/name.ppm, the folder made when missing; false
// when it cannot be written.
bool savePicture(const G_Image& image, const std::string& folder, const std::string& name);

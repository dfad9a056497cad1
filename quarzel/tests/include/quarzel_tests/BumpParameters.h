#pragma once
// The parameters of the bump-mapping test, read from its parameter file ("bumpmap.txt": the
// keys of the file's first block). They are program-wide: the plate, the light and the render
// programs read the values of the last file read.

#include "yr_core/M_Vector.h"

struct BumpParameters {
    M_Vector3Template<float> sceneAmbient;  // red, green, blue on 0..255
    unsigned plateTesselationX;             // plate cells across, 1..128
    unsigned plateTesselationY;             // plate cells down, 1..128
    float plateRotateX, plateRotateY, plateRotateZ;  // degrees (x is added to 180)
    float lightFalloff, lightHotspot, lightBrightness;
    M_Vector3Template<float> lightColor;
    float lightBitmapSize;
    float lightRotation;  // degrees per second of the light's orbit; 0 or less: the keyboard moves it
    float bumpFactor, bumpAmbient;
    float waveSpeed, waveSpeedX, waveSpeedY, waveAmplitude;
};

inline constexpr unsigned kMaxPlateTesselation = 128;

// Every key at its default.
BumpParameters defaultBumpParameters();
// The values of the last file read; the defaults before the first.
BumpParameters& bumpParameters();
// Reads the file (through the current folder and the data archive): a key it omits takes its
// default, a file without blocks gives every default. A file that cannot be read or parsed, a
// value not of its key's form, or a tesselation outside 1..128 throws naming the file and the
// key, and leaves the values as they were.
void readBumpParameters(const char* fileName);

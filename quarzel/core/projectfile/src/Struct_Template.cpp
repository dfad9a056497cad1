/*
 * Lists the benchmark settings in stored order, for reading and writing alike.
 */
#include "projectfile/Struct_Template.h"

#include "RecordFields.h"

template <class Fields>
void Struct_Template::fields(Fields& io)
{
    io(platform);
    io(width);
    io(height);
    io(colorBits);
    io(frameBuffers);
    io(zBits);
    io(refreshRate);
    io(textureBits);
    io(textureRedBits);
    io(textureGreenBits);
    io(textureBlueBits);
    io(textureAlphaBits);
    io(benchmarkLooping);
    io(titleScreensOff);
    io(repeatCount);
    io(demoLooping);
    io(demoSoundOff);
    // Only the selected entries are stored, so the position of the next row depends on the count;
    // a count above the table's size fails the cursor.
    io.counted(selectedCount, 1, selectedTests);
    io(cpuOptimization, 15);
}

DEFINE_RECORD_FIELD_IO(Struct_Template)

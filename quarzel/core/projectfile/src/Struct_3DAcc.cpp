/*
 * Lists the fields of one accelerator record in stored order, for reading and writing alike.
 */
#include "projectfile/Struct_3DAcc.h"

#include "RecordFields.h"

template <class Fields>
void Struct_3DAcc::fields(Fields& io)
{
    io(present);
    io(acceleratorName);
    io(driverName);
    io(driverVersion);
    io(textureMemory);
    io(videoMemory);
    io(reservedFloat);
    io(agpBus);
    io(certified);
    io(capabilities);
    io(reservedWord);
    io(textureStages);
    // The count is checked against the capacity but does not shorten the tables: all entries are
    // stored, as width, height and bits of entry 0, then of entry 1.
    io.count(modeCount, kMaxModes);
    io.interleaved(1, modeWidths, modeHeights, modeBits);
    io.count(zFormatCount, kMaxZFormats);
    io.interleaved(1, zFormatBits, zFormatStencilBits);
    io.count(textureFormatCount, kMaxTextureFormats);
    io.interleaved(1, textureFormatBits, textureFormatRedBits, textureFormatGreenBits, textureFormatBlueBits,
                   textureFormatAlphaBits);
    io(texture16Index);
    io(texture32Index);
    // Records older than version 9 end before this row.
    io(missingCapabilities, 9);
    io(reservedWord9, 9);
}

DEFINE_RECORD_FIELD_IO(Struct_3DAcc)

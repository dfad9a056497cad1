/*
 * Lists the system description in stored order, with two accelerator records embedded in the
 * middle. Resetting clears the description but carries both accelerators across.
 */
#include "projectfile/Struct_SystemInfo.h"

#include "RecordFields.h"

#include <utility>

template <class Fields>
void Struct_SystemInfo::fields(Fields& io)
{
    // No field depends on the record's version: every row is read whatever version was stored.
    constexpr uint32_t always = 0;
    // The reader accepts a row when the stored version is at least the row's, so 0 admits even a
    // record stored as version 0, which the default of 1 would skip.
    io(biosVersion, always);
    io(biosDate, always);
    io(windowsVersion, always);
    io(processorModel, always);
    io(processorClock, always);
    io(processorFeatures, always);
    io(l1Cache, always);
    io(l2Cache, always);
    io(totalMemory, always);
    io(freeMemory, always);
    io(displayAdapterName, always);
    io(displayDriverDate, always);
    io(monitorName, always);
    io(monitorDriverDate, always);
    io(cdromName, always);
    io(audioName, always);
    io(audioDriverDate, always);
    // Each embedded record has its own version and length, so its rows depend on that version and
    // not on this record's.
    io.record(onBoardAccelerator, always);
    io.record(externalAcceleratorInfo, always);
    io(directDrawVersionHigh, always);
    io(directDrawVersionLow, always);
    io(desktopWidth, always);
    io(desktopHeight, always);
    io(desktopBits, always);
    io(reservedSystemWords, always);
}

DEFINE_RECORD_FIELD_IO(Struct_SystemInfo)

void Struct_SystemInfo::reset()
{
    // The accelerators are moved out first because resetRecord works on the whole object, and
    // moved back afterwards.
    Struct_3DAcc onBoard = std::move(onBoardAccelerator);
    Struct_3DAcc external = std::move(externalAcceleratorInfo);
    resetRecord(*this);
    onBoardAccelerator = std::move(onBoard);
    externalAcceleratorInfo = std::move(external);
}

#include "projectfile/Struct_SystemInfo.h"

#include "RecordFields.h"

#include <utility>

template <class Fields>
void Struct_SystemInfo::fields(Fields& io)
{
    io(biosVersion);
    io(biosDate);
    io(windowsVersion);
    io(processorModel);
    io(processorClock);
    io(processorFeatures);
    io(l1Cache);
    io(l2Cache);
    io(totalMemory);
    io(freeMemory);
    io(displayAdapterName);
    io(displayDriverDate);
    io(monitorName);
    io(monitorDriverDate);
    io(cdromName);
    io(audioName);
    io(audioDriverDate);
    io.record(onBoardAccelerator);
    io.record(externalAcceleratorInfo);
    io(directDrawVersionHigh);
    io(directDrawVersionLow);
    io(desktopWidth);
    io(desktopHeight);
    io(desktopBits);
    io(reservedSystemWords);
}

DEFINE_RECORD_FIELD_IO(Struct_SystemInfo)

void Struct_SystemInfo::reset()
{
    Struct_3DAcc onBoard = std::move(onBoardAccelerator);
    Struct_3DAcc external = std::move(externalAcceleratorInfo);
    resetRecord(*this);
    onBoardAccelerator = std::move(onBoard);
    externalAcceleratorInfo = std::move(external);
}

/*
 * Plays a machine whose accelerators, depth formats and CPU choices a test can set. The
 * constructor installs the object as the hardware services and the destructor puts back what was
 * there, so nested machines must go in reverse order of creation. fitToHardware picks the driver
 * first, then corrects the settings through its reference parameters.
 */
#include "FakeServices.h"

#include "RecordingDriver.h"

#include <algorithm>

FakeMachine::FakeMachine(bool withOnBoard, bool withExternal)
{
    if (withOnBoard)
        m_onBoard = std::make_unique<RecordingDriver>("Direct3D HAL", "Onboard Adapter", P_Driver::Direct3DOnboard);
    if (withExternal)
        m_external = std::make_unique<RecordingDriver>("Direct3D HAL", "External Adapter", P_Driver::Direct3DExternal);
    // One format each of 16, 24 and 32 bits. The last stays hidden until a test adds 32 to
    // zDepths.
    m_formats.push_back(std::make_unique<P_ZBufferFormat>(0xFFFF, 0));
    m_formats.push_back(std::make_unique<P_ZBufferFormat>(0xFFFFFF, 0));
    m_formats.push_back(std::make_unique<P_ZBufferFormat>(0xFFFFFFFF, 0));
    m_before = setHardwareServices(this);
}

FakeMachine::~FakeMachine()
{
    setHardwareServices(m_before);
}

P_Driver* FakeMachine::findOnBoardAccelerator()
{
    return m_onBoard.get();
}

P_Driver* FakeMachine::findExternalAccelerator()
{
    return m_external.get();
}

P_ZBufferFormat* FakeMachine::findZBufferFormat(P_Driver* driver, unsigned bits)
{
    if (!driver || std::find(zDepths.begin(), zDepths.end(), bits) == zDepths.end())
        return nullptr;
    for (const auto& format : m_formats)
        if (format->getDepth() == bits)
            return format.get();
    return nullptr;
}

R_CPUDriver* FakeMachine::isCpuOptimizationAvailable(unsigned)
{
    // No math plug-in is loaded in these tests; runs that need one install their own.
    return nullptr;
}

int FakeMachine::chooseCpuOptimization(int requested)
{
    const auto usable = [this](int choice) {
        return std::find(usableCpuChoices.begin(), usableCpuChoices.end(), choice) != usableCpuChoices.end();
    };
    if (requested != -1 && usable(requested))
        return requested;
    // A fixed order of preference: with the default choices 1, 2 and 3, a request of -1 gives 2.
    // Choice 1 is reached only by asking for it.
    for (int choice : {2, 4, 3})
        if (usable(choice))
            return choice;
    return 0;
}

P_Driver* FakeMachine::fitToHardware(int& platform, unsigned& width, unsigned& height, unsigned& colorBits,
                                     unsigned& frameBuffers, unsigned& zBits, P_ZBufferFormat*& zFormat)
{
    RecordingDriver* wanted = platform == 0 ? m_onBoard.get() : m_external.get();
    RecordingDriver* other = platform == 0 ? m_external.get() : m_onBoard.get();
    RecordingDriver* driver = wanted ? wanted : other;
    zFormat = nullptr;
    if (!driver)
        return nullptr;
    platform = driver == m_onBoard.get() ? 0 : 1;
    // Height follows width: with the defaults 1920 x 1080 becomes 1600 x 1200.
    if (width > maxWidth) {
        width = maxWidth;
        height = maxHeight;
    }
    if (colorBits != 16 && colorBits != 32)
        colorBits = 16;
    frameBuffers = std::clamp(frameBuffers, 1u, maxFrameBuffers);
    zFormat = findZBufferFormat(driver, zBits);
    if (!zFormat) {
        // The format stays null if a test has taken 16 out of zDepths too.
        zBits = 16;
        zFormat = findZBufferFormat(driver, zBits);
    }
    return driver;
}

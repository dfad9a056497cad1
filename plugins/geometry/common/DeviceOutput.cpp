/*
 * Fills a screen mapping from two drivers: centre, zg and zh come from the CPU driver passed in,
 * the size from the initialised rendering driver, without which width and height stay unchanged.
 */
#include "DeviceOutput.h"

#include "qe_core/P_CPUDriver.h"
#include "qe_core/P_Driver.h"

namespace geometry_common {

void ScreenMapping::takeDisplaySize()
{
    if (const P_Driver* driver = P_Driver::m_initializedDriver) {
        width = static_cast<float>(driver->getWidth());
        height = static_cast<float>(driver->getHeight());
    }
}

ScreenMapping screenMappingOf(const P_CPUDriver& driver)
{
    ScreenMapping screen;
    screen.centreX = driver.getCenterPoint().x;
    screen.centreY = driver.getCenterPoint().y;
    screen.zg = driver.getZG();
    screen.zh = driver.getZH();
    screen.takeDisplaySize();
    return screen;
}

}

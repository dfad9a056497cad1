/*
 * Brings up one rendering driver in a 640 x 480 mode and takes it down again in reverse order. A
 * null m_driver marks failure at any step, and the destructor relies on that to restore and
 * deinitialise only a driver whose mode was set.
 */
#include "EngineRig.h"

#include "RenderDevice.h"

#include <qe_core/P_CPUDriver.h>
#include <qe_core/P_Device.h>

#include <dx6/Types.h>

EngineRig::EngineRig(P_Driver::DriverID id)
{
    if (!openRenderDevice(QZ_DIST_DIR, m_device))
        return;
    m_device->initMatchingCPUDriver();
    for (P_Driver* d = m_device->getFirstDriver(); d; d = m_device->getNextDriver(d))
        if (d->getID() == id)
            m_driver = d;
    if (!m_driver)
        return;
    m_driver->init();
    if (id == P_Driver::NullDriver)
        m_driver->setFullscreenMode(nullptr, WIDTH, HEIGHT, 16, 2, 0, m_driver->DRV_getZBufferFormat(), 0);
    else
        m_driver->setFullscreenMode(nullptr, WIDTH, HEIGHT, 32, 2, 0,
                                    m_driver->getCaps()->getZBufferFormats().first()[0], 1);
    if (!m_driver->isModeSet()) {
        // Deinitialised here, because the destructor skips a null m_driver.
        m_driver->deinit();
        m_driver = nullptr;
    }
}

EngineRig::~EngineRig()
{
    if (m_driver) {
        m_driver->restoreDisplayMode();
        m_driver->deinit();
    }
    closeRenderDevice(m_device);
}

// Call only when driver() is not null.
G_Image EngineRig::screenshot() const
{
    G_Image shot(WIDTH, HEIGHT);
    RECT all{0, 0, static_cast<int32_t>(WIDTH), static_cast<int32_t>(HEIGHT)};
    m_driver->getScreenShot(&shot, all);
    return shot;
}

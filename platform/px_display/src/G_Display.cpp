/*
 * Builds the driver list by having DirectDraw call back for each device, then walks it by
 * position. The list owns the drivers, so pointers handed out are valid only while the G_Display
 * lives.
 */
#include "px_display/G_Display.h"

#include "px_display/G_DisplayDriverException.h"

#include <yr_core/R_System.h>

namespace {

BOOL addDevice(GUID* device, char* description, char* name, void* context)
{
    auto& drivers = *static_cast<std::vector<std::unique_ptr<G_DisplayDriver>>*>(context);
    try {
        drivers.push_back(std::make_unique<G_DisplayDriver>(device, description, name));
    } catch (G_DisplayException* e) {
        Sys->verbose("G_Display: display device %s left out - %s\n", name ? name : "", e->getErrorMessage());
    }
    // TRUE continues the enumeration, even after a device that failed.
    return TRUE;
}

}  // namespace

G_Display::G_Display(int enumerate)
{
    if (enumerate)
        DirectDrawEnumerateA(addDevice, &m_drivers);
}

G_Display::~G_Display() = default;

G_DisplayDriver* G_Display::getFirstDriver() const
{
    return m_drivers.empty() ? nullptr : m_drivers.front().get();
}

G_DisplayDriver* G_Display::getNextDriver(const G_DisplayDriver* current) const
{
    // Writing the bound as i + 1 keeps an empty list from wrapping below zero.
    for (size_t i = 0; i + 1 < m_drivers.size(); ++i)
        if (m_drivers[i].get() == current)
            return m_drivers[i + 1].get();
    return nullptr;
}

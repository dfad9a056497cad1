#pragma once
// The machine's display devices: one G_DisplayDriver per DirectDraw device, the primary display
// first. A device whose DirectDraw object cannot be made is left out.

#include <px_display/G_DisplayDriver.h>

#include <memory>
#include <vector>

class G_Display {
public:
    // enumerate 0: no devices (an empty list).
    explicit G_Display(int enumerate = 1);
    ~G_Display();
    G_Display(const G_Display&) = delete;
    G_Display& operator=(const G_Display&) = delete;

    unsigned getDriverCount() const { return static_cast<unsigned>(m_drivers.size()); }
    // None when there is no device / no further device.
    G_DisplayDriver* getFirstDriver() const;
    G_DisplayDriver* getNextDriver(const G_DisplayDriver* current) const;

private:
    std::vector<std::unique_ptr<G_DisplayDriver>> m_drivers;
};

#pragma once
// The demo sequencer as the run state machine drives it: an element with the sound and looping
// choices for its next init and the flag it raises when its last part (the credits) starts.
// The demo itself derives from it; the document gets it from the installed demo factory.

#include "quarzel/BaseElement.h"

#include <cstdint>

class DemoElementBase : public BaseElement {
public:
    ~DemoElementBase() override;

    // Read by the next init: false keeps the music silent.
    void setSoundEnabled(bool on) { m_soundEnabled = on; }
    bool isSoundEnabled() const { return m_soundEnabled; }
    // Read by the next init.
    void setLooping(bool on) { m_looping = on; }
    bool isLooping() const { return m_looping; }
    // 1 once the sequence has started its last part.
    uint8_t getLastPart() const { return m_lastPart; }

protected:
    void setLastPart(uint8_t reached) { m_lastPart = reached; }

private:
    bool m_soundEnabled = false;
    bool m_looping = false;
    uint8_t m_lastPart = 0;
};

using DemoElementFactory = DemoElementBase* (*)();

// Installs the factory of the demo (none: the program has no demo); returns the one before.
DemoElementFactory setDemoElementFactory(DemoElementFactory factory);
// A new demo from the installed factory; none when no factory is installed. Allocation
// failures throw R_MemoryException_Allocation.
DemoElementBase* newDemoElement();

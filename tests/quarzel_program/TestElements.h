#pragma once
// Elements the program's tests run in place of the catalogue's tests.

#include "px_core/G_Color.h"
#include "qe_core/P_Driver.h"
#include "quarzel/BaseElement.h"

// Presents a few frames and finishes with its result under its game's code.
template <int Game>
class FinishingGame : public BaseElement {
public:
    void init() override
    {
        setLoaded(true);
        m_frames = 0;
    }
    void release() override { setLoaded(false); }
    bool step() override
    {
        getDriver()->clearScreenBuffers(G_Color(20, 40, 60));
        if (++m_frames < 3)
            return false;
        setResult(Game == 1 ? 40.0f : 60.0f);
        setDone(true);
        return true;
    }
    void restart() override {}
    const char* getCode() const override { return Game == 1 ? "GS1" : "GS2"; }

private:
    int m_frames = 0;
};

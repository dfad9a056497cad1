/*
 * Runs a part's build and freeAll from init and release; the loaded mark makes a second release do
 * nothing.
 */
#include "quarzel_demo/DemoPart.h"

void DemoPart::init()
{
    rebuild([this] { build(); }, [this] { freeAll(); });
    if (m_restartsOnLoad)
        restart();
    setLoaded(true);
}

void DemoPart::release()
{
    if (!isLoaded())
        return;
    freeAll();
    setLoaded(false);
}

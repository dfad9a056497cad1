#include "quarzel_demo/DemoPart.h"

void DemoPart::init()
{
    if (isLoaded())
        release();
    try {
        build();
    } catch (...) {
        freeAll();
        throw;
    }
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

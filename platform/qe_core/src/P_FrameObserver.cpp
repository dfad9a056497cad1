/*
 * Keeps the most recently built observer as the current one; destroying it leaves none, and an
 * older observer does not return.
 */
#include "qe_core/P_FrameObserver.h"

namespace {

P_FrameObserver* g_current = nullptr;

}  // namespace

P_FrameObserver::P_FrameObserver()
{
    g_current = this;
}

P_FrameObserver::~P_FrameObserver()
{
    if (g_current == this)
        g_current = nullptr;
}

P_FrameObserver* P_FrameObserver::current()
{
    return g_current;
}

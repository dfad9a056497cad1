#include "afx/WallClock.h"

#include <ctime>

namespace {

AfxTimeB systemTime()
{
    AfxTimeB now;
    const time_t seconds = std::time(nullptr);
    now.time = seconds;
    tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff includes daylight saving; the zone is reported without it, as ftime does.
    const long eastWithDst = local.tm_gmtoff;
    now.dstflag = local.tm_isdst > 0 ? 1 : 0;
    now.timezone = static_cast<int>(-(eastWithDst / 60) + (now.dstflag ? 60 : 0));
    return now;
}

WallClockSource g_source = nullptr;

}  // namespace

void setWallClock(WallClockSource source)
{
    g_source = source;
}

AfxTimeB afxFtime()
{
    return g_source ? g_source() : systemTime();
}

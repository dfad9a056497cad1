#pragma once
// The null rendering driver, initialised once for the whole fuzzing run: maps and materials of
// the files need a driver to validate on.

#include <qe_drv_null/P_Null.h>

inline void startFuzzNullDriver()
{
    static P_Null* driver = [] {
        auto* d = new P_Null("NullDriver", "NullDriver", "N/A", P_Driver::NullDriver);
        d->init();
        d->setWindowMode(nullptr, 640, 480, nullptr);
        return d;
    }();
    (void)driver;
}

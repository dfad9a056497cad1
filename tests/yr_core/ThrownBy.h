#pragma once
// The message of the R_FileException an action throws, or "(nothing thrown)".

#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

inline std::string thrownBy(const std::function<void()>& action)
{
    try {
        action();
    } catch (R_Exception* e) {
        EXPECT_NE(dynamic_cast<R_FileException*>(e), nullptr);
        return e->getErrorMessage();
    }
    return "(nothing thrown)";
}

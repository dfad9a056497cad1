#pragma once
// A test suite on one engine rig, made for the suite and dropped after it.

#include "EngineRig.h"

#include <gtest/gtest.h>

template <P_Driver::DriverID ID>
class EngineSuite : public testing::Test {
protected:
    static void SetUpTestSuite() { rig = new EngineRig(ID); }
    static void TearDownTestSuite()
    {
        delete rig;
        rig = nullptr;
    }

    static inline EngineRig* rig = nullptr;
};

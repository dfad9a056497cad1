#pragma once
// A keyframe object's files in a temporary folder (BoxFiles.h) and .kf scripts, with the null
// rendering driver initialised, as the loader needs one for its maps and materials.

#include "SceneFixtures.h"

#include <qe_drv_null/P_Null.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class KeyframeFixture : public testing::Test {
protected:
    KeyframeFixture();
    ~KeyframeFixture() override;

    // The .kf text of one object block "boxes" with the given nested blocks.
    static std::string objectBlock(const std::string& inside, const char* name = "boxes");
    // Geometry, the three slots (0 looping linear, 1 none, 2 not looping) and the materials.
    static std::string standardBlocks();
    void writeScript(const std::string& text, const char* file = "box.kf") const;

    TempFolder m_folder;
    P_Null m_driver{"NullDriver", "NullDriver", "N/A", P_Driver::NullDriver};
};

#pragma once
// A keyframe object's files in a temporary folder - the box model's .3ds and .qzs, its textures,
// a ten-frame .vue (Box sliding along x, Lid turning about z, a light and a camera) and .kf
// scripts - with the null rendering driver initialised, as the loader needs one for its maps
// and materials.

#include "SceneFixtures.h"
#include "WriterVUE.h"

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

    // Box's pivot (3D Studio axes) and its frame f position and Lid's turn in the .vue.
    static constexpr float BOX_PIVOT[3] = {1.0f, 2.0f, 0.5f};
    static std::vector<VueFrame> frames();

    TempFolder m_folder;
    P_Null m_driver{"NullDriver", "NullDriver", "N/A", P_Driver::NullDriver};
};

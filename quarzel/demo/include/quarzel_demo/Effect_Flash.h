#pragma once
// The demo's full-screen colour flash: a 640 x 480 sprite whose colour fades from a start to an
// end colour, added to the frame (mode 1) or multiplied with it (mode 2).

#include "scene/ColorCaster.h"

#include "qe_core/P_Sprite.h"

#include <memory>

class P_Material;

class Effect_Flash : public P_Sprite {
public:
    enum Mode : int { MODE_ADD = 1, MODE_MULTIPLY = 2 };

    Effect_Flash();
    ~Effect_Flash() override;
    Effect_Flash(const Effect_Flash&) = delete;
    Effect_Flash& operator=(const Effect_Flash&) = delete;

    const char* getObjectType() const override { return "Flash"; }

    // A fade from startColour to endColour over the seconds (0: the end colour at once).
    void start(const G_FColor& endColour, const G_FColor& startColour, float seconds, int mode);
    // Shows nothing: an added black.
    void reset();

    // The fade has ended on the colour that leaves the frame as it is (black added, white
    // multiplied).
    bool isFinishedAtNeutral() const;
    int getMode() const { return m_mode; }
    const ColorCaster& getCaster() const { return m_caster; }

private:
    int m_mode = MODE_ADD;
    ColorCaster m_caster;
    std::unique_ptr<P_Material> m_additiveMaterial;
    std::unique_ptr<P_Material> m_multiplyMaterial;
};

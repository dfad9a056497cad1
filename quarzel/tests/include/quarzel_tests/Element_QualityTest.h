#pragma once
// The image-quality tests: pictures for judging how the device draws, not figures. Variant 1
// ("QT1") draws seven small scenes into the 256 x 256 pixels at the screen's top left, each
// aimed at one feature (thin lines, mip-mapping, additive, multiplicative and alpha blending,
// bilinear magnification, a picture inside a larger texture); variant 2 ("QT2") one frame of
// Game 1 at 6 s and one of Game 2 at 12 s of scene time. Each picture goes, labelled and
// stamped, with its thumbnail into the temporary folder's Quality folder and into the
// project's picture lists (QualityPictures.h). All of it happens in the one step.

#include "quarzel/BaseElement.h"

#include <memory>
#include <string>

class Element_GameScene1;
class Element_GameScene2;
class GameSceneElement;
class G_Image;
class P_Camera;
class P_Font;
class P_Scene;
class QPlate;

class Element_QualityTest : public BaseElement {
public:
    static constexpr unsigned kSceneCount = 7;

    Element_QualityTest();
    ~Element_QualityTest() override;

    void init() override;
    void release() override;
    bool step() override;
    void restart() override;
    const char* getName() const override;
    const char* getCode() const override;

    // 1 or 2, as the catalogue gives it.
    void setTestVariant(int variant) { m_variant = variant; }
    int getTestVariant() const { return m_variant; }

    // The picture of the frame drawn: the 256 x 256 corner (savePicture) or the whole screen
    // (saveGamePicture), each with index 0 to 8.
    void savePicture(unsigned index);
    void saveGamePicture(unsigned index);
    // The four label lines of the next picture.
    std::string labelText(unsigned line, unsigned index) const;

private:
    struct LabelSettings {
        bool rgba = false;
        bool formatLine = false;
        int textureColorMode = 1;
    };

    void freeAll();
    void renderScene(unsigned index);
    void drawSceneObjects(unsigned index, QPlate& plate);
    void renderLabel(G_Image& strip, unsigned index);
    void savePictures(unsigned index, unsigned width, unsigned height, unsigned thumbnailWidth,
                      unsigned thumbnailHeight, bool gamePicture);
    void playGameFrame(GameSceneElement& game, float seconds);

    mutable char m_name[256] = {};
    mutable char m_code[256] = {};
    int m_variant = 1;
    std::unique_ptr<P_Scene> m_scene;
    std::unique_ptr<P_Camera> m_camera;
    std::unique_ptr<P_Font> m_font;
    LabelSettings m_label;
    std::unique_ptr<Element_GameScene1> m_game1;
    std::unique_ptr<Element_GameScene2> m_game2;
    bool m_titleSurface = false;
};

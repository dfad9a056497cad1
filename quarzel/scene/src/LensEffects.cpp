/*
 * Draws lens flares, additive glows and a full-screen colour overlay. A flare's constructor takes
 * a counted share of the common pictures and builds hidden sprites; each run of executeAlways then
 * projects the flare's position, strings the sprites along the line through the screen centre and
 * decides which of them show. The glow and the overlay own their materials and take their colour
 * from a colour caster. Sprites point to materials they do not own, so a flare drops its sprites
 * before it gives up its share.
 */
#include "scene/LensEffects.h"

#include <qe_core/P_Camera.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <yr_core/M_LUTInverseSqrt.h>
#include <yr_core/R_System.h>

#include <array>
#include <cstdio>

namespace {

constexpr float CENTRE_X = 320.0f, CENTRE_Y = 240.0f;
constexpr uint32_t OBJECT_FLAGS_SET = 0x13;
constexpr uint32_t OBJECT_FLAGS_CLEARED = 0x80;
constexpr uint32_t SPRITE_MODE_EFFECT = 8;
constexpr uint32_t SPRITE_MODE_SCREEN = 2;
// Where each reflection sits on the line through the light and the screen centre: sprites 0
// to 3 on the light's side, 4 to 10 beyond the centre.
constexpr float PLACEMENT[LensReflection::REFLECTIONS] = {1.0f,  0.385f, 0.31f,  0.0f,  0.027f, 0.227f,
                                                          0.486f, 0.627f, 0.681f, 0.782f, 1.0f};
// Must match the split in PLACEMENT: sprites below this index use the light's offset from the
// centre, the others the mirrored offset.
constexpr int LIGHT_SIDE_SPRITES = 4;
constexpr float GLOW_FPS = 25.0f;
constexpr int OVERLAY_LAYER = 1 << 20;
// A bitmap in the world is one unit across per this many texels of its picture, before its scale.
constexpr float TEXELS_PER_UNIT = 64.0f;

// The size comes from the picture, so a map 128 texels wide at scale 1.5 gives a bitmap 3 units
// wide. The map must already know its width and height.
void sizeBitmap(P_Bitmap& bitmap, const P_Map& map, float scale)
{
    bitmap.setSize(static_cast<float>(map.getWidth()) / TEXELS_PER_UNIT * scale,
                   static_cast<float>(map.getHeight()) / TEXELS_PER_UNIT * scale);
}

struct Picture {
    std::unique_ptr<P_Map> map;
    std::unique_ptr<P_Material> material;
};

// The material only borrows the map, so whoever keeps the material has to keep the map as well;
// Picture holds the two together.
std::unique_ptr<P_Material> textureMaterial(P_Map& map, uint32_t blending)
{
    auto material = std::make_unique<P_Material>();
    material->init(1, 1, 0);
    material->addTextureLayer(0, 0, blending, P_Material::FILTER_BILINEAR, P_Map::BITS_16_ALPHA, 0);
    material->validate();
    material->setTexture(0, &map);
    return material;
}

Picture loadPicture(const char* colour, const char* alpha, uint32_t blending)
{
    Picture picture;
    picture.map = std::make_unique<P_Map>(colour, alpha);
    picture.map->validate();
    picture.material = textureMaterial(*picture.map, blending);
    picture.map->addToTextureMemory();
    return picture;
}

// The pictures every lens reflection shows, alive while one lives.
struct LensPictures {
    std::array<Picture, LensReflection::REFLECTIONS> lens;
    std::array<Picture, LensReflection::GLOW_FRAMES> glow;
    int instances = 0;

    // The count rises only after every picture has loaded. If a load throws, the count stays 0 and
    // the next call starts loading again from the first picture.
    void acquire()
    {
        if (instances == 0) {
            char colour[32], alpha[32];
            for (int i = 0; i < LensReflection::REFLECTIONS; ++i) {
                std::snprintf(colour, sizeof colour, "gfx\\lens%i.tga", i);
                std::snprintf(alpha, sizeof alpha, "gfx\\lens%i.pcx", i);
                lens[static_cast<size_t>(i)] = loadPicture(colour, alpha, P_Material::BLEND_TEXTURE_ALPHA);
            }
            for (int i = 0; i < LensReflection::GLOW_FRAMES; ++i) {
                std::snprintf(colour, sizeof colour, "gfx\\glow%03i.tga", i);
                std::snprintf(alpha, sizeof alpha, "gfx\\glow%03i.pcx", i);
                glow[static_cast<size_t>(i)] = loadPicture(colour, alpha, P_Material::BLEND_COPY);
            }
        }
        ++instances;
    }

    void release()
    {
        // Each call must pair with one successful acquire. The last one frees the pictures, and a
        // later acquire loads them anew.
        if (--instances == 0) {
            lens = {};
            glow = {};
        }
    }
};

LensPictures& lensPictures()
{
    static LensPictures pictures;
    return pictures;
}

void hide(P_BaseObject& object)
{
    object.setDrawn(false);
}

}  // namespace

LensReflection::LensReflection(const M_Vector3Template<float>& position, const G_Color&, int, P_ObjectContainer* container,
                               P_Camera* camera, float fadeDistance, int mode, float glowScale, const float* frameTime)
    : m_camera(camera), m_mode(mode), m_frameTime(frameTime), m_fadeDistance(fadeDistance)
{
    // The share is taken before the try block: a throw from acquire itself has added nothing to
    // the count, so there is nothing to give back.
    LensPictures& pictures = lensPictures();
    pictures.acquire();
    try {
        // Lens picture 0 is only a starting material, while the size below comes from the first
        // glow frame; executeAlways puts a glow frame on the bitmap before it shows it.
        m_glow = std::make_unique<P_Bitmap>(pictures.lens[0].material.get(), P_Sprite::REFERENCE_CENTRE);
        m_glow->setMode(SPRITE_MODE_EFFECT);
        hide(*m_glow);
        m_glow->addTo(this);
        sizeBitmap(*m_glow, *pictures.glow[0].map, glowScale);
        for (int i = 0; i < REFLECTIONS; ++i) {
            const Picture& lens = pictures.lens[static_cast<size_t>(i)];
            m_sprites[i] = std::make_unique<P_Sprite>(lens.material.get(), 0.0f, 0.0f, P_Sprite::REFERENCE_CENTRE);
            m_sprites[i]->setSize(static_cast<float>(lens.map->getWidth()), static_cast<float>(lens.map->getHeight()));
            m_sprites[i]->setMode(SPRITE_MODE_EFFECT);
            hide(*m_sprites[i]);
            m_sprites[i]->addTo(this);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the share is
        // returned here. The sprites go first because they point to materials that release may
        // free.
        m_glow.reset();
        for (auto& sprite : m_sprites)
            sprite.reset();
        pictures.release();
        throw;
    }
    addTo(container);
    setPosition(position);
    invalidateMatrices();
    setFlags((getFlags() & ~OBJECT_FLAGS_CLEARED) | OBJECT_FLAGS_SET);
    setBoundingFlags(getBoundingFlags() | BOUNDS_RECALCULATE);
}

LensReflection::~LensReflection()
{
    // The bitmap and the sprites use the shared materials, and this may be the last share, so they
    // must be gone before release.
    m_glow.reset();
    for (auto& sprite : m_sprites)
        sprite.reset();
    lensPictures().release();
    remove();
}

const char* LensReflection::getObjectType() const
{
    return "Lens reflection";
}

// Moves the animation on by real time: a frame of 0.1 seconds adds 2.5 glow frames. The loop
// brings the position back until its whole part is a valid picture index, even after a long frame.
// Without a frame time the glow stands still.
void LensReflection::advanceGlow()
{
    if (m_frameTime)
        m_glowFrame += *m_frameTime * GLOW_FPS;
    while (static_cast<int>(m_glowFrame) > GLOW_FRAMES - 1)
        m_glowFrame -= GLOW_FRAMES;
}

// Visibility is rebuilt from nothing on each run: the sprites are switched on first, and the mode,
// the fade and the depth test then hide what should not show. The order matters, since a later
// test overrides an earlier one.
int LensReflection::executeAlways()
{
    LensPictures& pictures = lensPictures();
    // Reads m_glowFrame at the moment of the call, so the material has to be fetched before
    // advanceGlow moves on to the next frame.
    const auto glowMaterial = [&] { return pictures.glow[static_cast<size_t>(m_glowFrame)].material.get(); };
    if (m_mode == GLOW_ON_SPRITE) {
        m_sprites[0]->setMaterial(glowMaterial());
        advanceGlow();
    }
    for (auto& sprite : m_sprites)
        sprite->setDrawn(true);
    hide(*m_glow);
    // Without a camera there is no projection, so the sprites keep the positions they had.
    if (!m_camera)
        return 1;
    const M_Vector3Template<float> screen = m_camera->getViewportCoordinate(getObjectToWorldMatrix().translation);
    for (int i = 0; i < REFLECTIONS; ++i) {
        const float f = PLACEMENT[i];
        // With the light at x 420, sprite 1 lands at 320 + 100 * 0.385 = 358.5 and sprite 6 at 320
        // - 100 * 0.486 = 271.4. Sprite 3 stays at the centre, and sprite 10 is the light's mirror
        // image at 220.
        const float x = i < LIGHT_SIDE_SPRITES ? (screen.x - CENTRE_X) * f + CENTRE_X : (CENTRE_X - screen.x) * f + CENTRE_X;
        const float y = i < LIGHT_SIDE_SPRITES ? (screen.y - CENTRE_Y) * f + CENTRE_Y : (CENTRE_Y - screen.y) * f + CENTRE_Y;
        m_sprites[i]->setPosition(x, y, 0.0f);
    }
    const float dx = screen.x - CENTRE_X, dy = screen.y - CENTRE_Y;
    const float squared = dx * dx + dy * dy;
    // A light exactly at the centre has distance 0 and skips the fast root, which works from an
    // inverse root.
    const float distance = squared > 0.0f ? M_fastSqrt(squared) : 0.0f;
    const float fade = m_fadeDistance > 0.0f ? std::min(distance / m_fadeDistance, 1.0f) : 1.0f;
    if (m_mode == GLOW_BITMAP) {
        hide(*m_sprites[0]);
        m_glow->setDrawn(true);
        // The bitmap is a child of this object, so a zero position puts it at the light itself.
        m_glow->setPosition(0.0f, 0.0f, 0.0f);
        m_glow->setMaterial(glowMaterial());
        advanceGlow();
    }
    // The fade acts as a switch here. With a fade distance of 200, a light 100 pixels from the
    // centre gives 127 and the sprites stay; at 200 or more it gives 0 and they are hidden. A fade
    // distance of 0 or less also counts as fully faded.
    const bool faded = (static_cast<int>((1.0f - fade) * 255.0f) & 0xFF) == 0;
    // In GLOW_ON_SPRITE mode sprite 0 carries the glow, so it is left out and stays visible when
    // the reflections fade.
    for (int i = m_mode == GLOW_ON_SPRITE ? 1 : 0; i < REFLECTIONS; ++i)
        if (faded)
            hide(*m_sprites[i]);
    // A negative depth means the light is behind the camera, where the projected position has no
    // use. This test comes last so that it also hides the glow switched on above.
    if (screen.z < 0.0f) {
        for (auto& sprite : m_sprites)
            hide(*sprite);
        hide(*m_glow);
    }
    return 1;
}

GlowReflection::~GlowReflection()
{
    release();
}

void GlowReflection::create(const char* bitmapName, float scale, P_ObjectContainer* container)
{
    // Makes a second create a replacement: the old bitmap leaves before its material and map are
    // overwritten.
    release();
    m_map = std::make_unique<P_Map>(bitmapName, nullptr);
    m_map->validate();
    m_map->addToTextureMemory();
    m_material = std::make_unique<P_Material>();
    m_material->init(1, 1, 0);
    m_material->addTextureLayer(0, 0, P_Material::BLEND_ADD, P_Material::FILTER_BILINEAR, P_Map::BITS_16_ALPHA, 0);
    m_material->addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
    m_material->setDiffuseObject(&glowColorCaster());
    m_material->setTexture(0, m_map.get());
    m_material->validate();
    m_bitmap = std::make_unique<P_Bitmap>(nullptr, P_Sprite::REFERENCE_CENTRE);
    m_bitmap->setMaterial(m_material.get());
    m_bitmap->addTo(container);
    sizeBitmap(*m_bitmap, *m_map, scale);
    m_bitmap->setMode(SPRITE_MODE_EFFECT);
}

void GlowReflection::setPosition(const M_Vector3Template<float>& position)
{
    if (m_bitmap)
        m_bitmap->setPosition(position);
}

// Goes from user to used, since the bitmap points to the material and the material to the map.
// Calling it with nothing created does no harm, as create and the destructor may both do.
void GlowReflection::release()
{
    m_bitmap.reset();
    m_material.reset();
    m_map.reset();
}

Glare::Glare() : P_Sprite(nullptr, 0.0f, 0.0f, REFERENCE_TOP_LEFT)
{
    // A fixed caster gives its target colour with no fade, so setColor takes effect without
    // startFade.
    m_caster.fixed = true;
    m_caster.to = G_FColor(0, 0, 0, 255);
    m_ownMaterial = makeMaterial(m_blend);
    setMaterial(m_ownMaterial.get());
    setPosition(0.0f, 0.0f, 0.0f);
    setSize(640.0f, 480.0f);
    setMode(SPRITE_MODE_SCREEN);
    // Over every other picture of the frame, lens reflections included.
    setLayer(OVERLAY_LAYER);
}

Glare::~Glare()
{
    remove();
}

const char* Glare::getObjectType() const
{
    return "Glare";
}

// The material takes its colour from m_caster, so it must not outlive this object. A blend word
// outside the three cases gets no shading layer.
std::unique_ptr<P_Material> Glare::makeMaterial(int blendWord)
{
    auto material = std::make_unique<P_Material>();
    material->init(0, 0, 1);
    switch (blendWord) {
    case BLEND_PLAIN: material->addShadingLayer(P_Material::SHADING_DIFFUSE, 0); break;
    case BLEND_ADD: material->addShadingLayer(P_Material::SHADING_DIFFUSE_ADD, 0); break;
    case BLEND_MUL: material->addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 0); break;
    default: break;
    }
    material->setDiffuseObject(&m_caster);
    material->validate();
    return material;
}

void Glare::setBlend(int blendWord)
{
    if (blendWord == m_blend)
        return;
    // The new material is built and attached while the old one still exists. If building throws,
    // the sprite keeps its material and m_blend still describes it.
    std::unique_ptr<P_Material> material = makeMaterial(blendWord);
    setMaterial(material.get());
    m_blend = blendWord;
    m_ownMaterial = std::move(material);
}

void Glare::setColor(const G_Color& colour)
{
    m_colour = colour;
    // The caster gets a fixed 255 for alpha whatever the colour carries; m_colour keeps the colour
    // as given.
    m_caster.to = G_FColor(colour.r, colour.g, colour.b, 255);
}

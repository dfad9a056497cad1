/*
 * Keeps a picture with its optional alpha and mip levels, and carries it to the current driver's
 * texture memory. Changes to the picture only set flags: m_pictureChanged asks for a new
 * conversion, m_shapeChanged for a new driver map. addToTextureMemory acts on them, calling
 * validate to choose format and size, then allocating, converting and binding as needed. The
 * driver map belongs to the map object and to the one driver that made it, so it is released when
 * either the shape or the driver changes.
 */
#include "qe_core/P_Map.h"

#include "qe_core/P_FrameObserver.h"

#include "qe_core/P_Driver.h"
#include "qe_core/P_DriverMap.h"

#include "yr_core/R_Exception.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Grey level of a pixel: weights summing to 256, so a grey pixel keeps its level exactly.
uint8_t greyOf(const G_Color& c)
{
    // The 128 rounds to nearest before the division by 256; white gives (255 * 256 + 128) >> 8 =
    // 255, so the result fits a byte.
    return static_cast<uint8_t>((c.r * 77u + c.g * 151u + c.b * 28u + 128u) >> 8);
}

// Makes the next smaller mip level by averaging blocks of 2 x 2 pixels. A side of 1 stays 1 and is
// read in steps of 1, so a 4 x 1 picture becomes 2 x 1. With an odd side above 1 the last row or
// column is left out: 5 pixels give 2.
G_Image halve(const G_Image& source)
{
    const unsigned w = std::max(1u, source.getWidth() / 2), h = std::max(1u, source.getHeight() / 2);
    const unsigned stepX = source.getWidth() > 1 ? 2 : 1, stepY = source.getHeight() > 1 ? 2 : 1;
    G_Image level(w, h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned sum[4] = {};
            for (unsigned dy = 0; dy < stepY; ++dy)
                for (unsigned dx = 0; dx < stepX; ++dx) {
                    const G_Color& c = source.pixel(x * stepX + dx, y * stepY + dy);
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    sum[3] += c.a;
                }
            const unsigned n = stepX * stepY;
            // Adding half the divisor rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 =
            // 3.
            level.pixel(x, y) = G_Color(static_cast<uint8_t>((sum[0] + n / 2) / n), static_cast<uint8_t>((sum[1] + n / 2) / n),
                                        static_cast<uint8_t>((sum[2] + n / 2) / n), static_cast<uint8_t>((sum[3] + n / 2) / n));
        }
    return level;
}

// Exponent of the power of two nearest to size, at most maxExponent; sizes 0 and 1 give 0. For 100
// the loop stops at 6 (64), and 128 is nearer (28 against 36), so the result is 7. For 48 both are
// 16 away and the lower one, 5, stays.
int nearestExponent(unsigned size, int maxExponent)
{
    int e = 0;
    if (size <= 1)
        return 0;
    while (e < maxExponent && (1u << (e + 1)) <= size)
        ++e;
    // size lies in [2^e, 2^(e+1)); take the upper one only when strictly nearer.
    if (e < maxExponent && (1u << (e + 1)) - size < size - (1u << e))
        ++e;
    return e;
}

// The picture at another size, each texel the nearest pixel of the picture.
G_Image resample(const G_Image& source, unsigned width, unsigned height)
{
    G_Image result(width, height);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            result.pixel(x, y) = source.pixel(static_cast<unsigned>(uint64_t{x} * source.getWidth() / width),
                                              static_cast<unsigned>(uint64_t{y} * source.getHeight() / height));
    return result;
}

// Largest e with 2^e <= size: 100 gives 6. The limit of 31 keeps the shift inside 32 bits.
int exponentBelow(unsigned size)
{
    int e = 0;
    while (e < 31 && (2u << e) <= size)
        ++e;
    return e;
}

// Smallest e with 2^e >= size: 100 gives 7, and 0 or 1 gives 0.
int exponentAbove(unsigned size)
{
    int e = 0;
    while (e < 31 && (1u << e) < size)
        ++e;
    return e;
}

}  // namespace

P_Map::P_Map(const char* colourFile, const char* alphaFile)
{
    const G_Image colour(colourFile);
    if (alphaFile) {
        const G_Image alpha(alphaFile);
        setPicture(colour, &alpha);
    } else {
        setPicture(colour, nullptr);
    }
}

P_Map::P_Map(const G_Image* image, const G_Image* alpha)
{
    use(image, alpha);
}

P_Map::P_Map(G_Image&& image, const G_Image* alpha)
{
    setPicture(std::move(image), alpha);
}

P_Map::P_Map(unsigned width, unsigned height) : m_image(width, height) {}

// The driver map and its allocation are left out: both destructors would otherwise delete the same
// m_driverMap. The copy gets its own when it first goes to texture memory.
P_Map::P_Map(const P_Map& other)
    : P_Registry<P_Map>(other), m_image(other.m_image), m_levels(other.m_levels), m_mipLevelCount(other.m_mipLevelCount),
      m_bitsPerTexel(other.m_bitsPerTexel), m_alphaChannel(other.m_alphaChannel), m_kind(other.m_kind)
{
}

P_Map::~P_Map()
{
    // An exception must not leave a destructor, as that would end the program.
    try {
        releaseDriverMap(true);
    } catch (R_Exception*) {
        // The device copy is the driver's to reclaim with its mode; nothing else is lost.
    }
}

void P_Map::use(const G_Image* image, const G_Image* alpha)
{
    if (!image) {
        R_raise("A map needs a picture");
    }
    setPicture(*image, alpha);
}

// Takes the picture by value, so a caller that moves one in pays for no pixel copy. The alpha
// picture must have the same size; its grey levels replace the picture's own alpha.
void P_Map::setPicture(G_Image picture, const G_Image* alpha)
{
    if (alpha && (alpha->getWidth() != picture.getWidth() || alpha->getHeight() != picture.getHeight())) {
        R_raise("The alpha picture (%u x %u) does not match its picture (%u x %u)", alpha->getWidth(),
                alpha->getHeight(), picture.getWidth(), picture.getHeight());
    }
    if (alpha) {
        const size_t count = size_t{picture.getWidth()} * picture.getHeight();
        for (size_t i = 0; i < count; ++i)
            picture.getPixels()[i].a = greyOf(alpha->getPixels()[i]);
    }
    // Has to compare before m_image is replaced, and keeps an earlier change that validate has not
    // dealt with yet.
    m_shapeChanged = m_shapeChanged || picture.getWidth() != m_image.getWidth() ||
                     picture.getHeight() != m_image.getHeight() || m_alphaChannel != (alpha != nullptr);
    m_image = std::move(picture);
    m_alphaChannel = alpha != nullptr;
    m_levels.clear();
    m_pictureChanged = true;
}

// The picture counts as changed from this call on. Writing later through a kept reference, after
// an upload has cleared the flag, goes unnoticed, so ask again before each round of edits.
G_Image& P_Map::accessImage()
{
    m_levels.clear();
    m_pictureChanged = true;
    return m_image;
}

// A count above what the picture can supply is lowered, not refused: 64 x 16 allows 7 levels, from
// 64 down to 1 along the longer side.
void P_Map::setMipLevelCount(int count)
{
    if (count < 1 || count > MAX_MIP_LEVELS) {
        R_raise("A map has 1 to %d mip levels, not %d", MAX_MIP_LEVELS, count);
    }
    // Levels end at 1 x 1.
    int available = 1;
    for (unsigned side = std::max(getWidth(), getHeight()); side > 1; side /= 2)
        ++available;
    m_mipLevelCount = std::min(count, available);
    m_levels.clear();
    m_shapeChanged = true;
}

// Builds levels on demand, each from the one before, and keeps them until the picture or level
// count changes. m_levels starts at level 1, hence the index level - 1. The returned reference may
// dangle once a deeper level is asked for, since the vector can move its elements.
const G_Image& P_Map::getMipLevel(int level)
{
    if (level < 0 || level >= m_mipLevelCount) {
        R_raise("Mip level %d of a map with %d levels", level, m_mipLevelCount);
    }
    if (level == 0)
        return m_image;
    while (static_cast<int>(m_levels.size()) < level)
        m_levels.push_back(halve(m_levels.empty() ? m_image : m_levels.back()));
    return m_levels[static_cast<size_t>(level - 1)];
}

void P_Map::getClosestTextureSize(unsigned width, unsigned height, int& xExponent, int& yExponent, int maxExponent)
{
    xExponent = nearestExponent(width, maxExponent);
    yExponent = nearestExponent(height, maxExponent);
}

// Makes sure a driver map exists for the current driver, then settles format, texture size and
// level count. It allocates nothing on the device; addToTextureMemory does that with the values
// left here.
void P_Map::validate()
{
    P_Driver* driver = P_Driver::m_initializedDriver;
    if (!driver)
        R_raise("P_Map::validate: no rendering driver is initialised");
    const P_TextureCaps* caps = driver->getTextureCaps();
    if (!caps)
        R_raise("P_Map::validate: the rendering driver has no texture capabilities");
    if (m_driverMap && (m_driver != driver || m_shapeChanged))
        releaseDriverMap(true);
    if (!m_driverMap) {
        m_driverMap = driver->DRV_createDriverMap();
        if (!m_driverMap)
            R_raise("P_Map::validate: the rendering driver keeps no maps");
        m_driver = driver;
    }
    m_shapeChanged = false;
    // The size or format may differ from the last upload, so the picture has to be converted
    // again.
    m_pictureChanged = true;

    const bool alpha = m_alphaChannel || m_bitsPerTexel == BITS_16_ALPHA;
    m_driverMap->m_format = driver->getTextureFormat(m_bitsPerTexel == BITS_32 ? 2 : 1, alpha);

    // The nearest powers of two within the device's limits, square or within its aspect ratio
    // when it asks for that.
    const int maxX = exponentBelow(std::max(caps->maxWidth, 1u)), maxY = exponentBelow(std::max(caps->maxHeight, 1u));
    // Capping the minimum at the maximum keeps the bounds in order, which std::clamp requires.
    const int minX = std::min(exponentAbove(caps->minWidth), maxX);
    const int minY = std::min(exponentAbove(caps->minHeight), maxY);
    int x = 0, y = 0;
    getClosestTextureSize(getWidth(), getHeight(), x, y, 31);
    x = std::clamp(x, minX, maxX);
    y = std::clamp(y, minY, maxY);
    if (caps->squareOnly)
        x = y = std::min(std::max(x, y), std::min(maxX, maxY));
    // The ratio is compared as a difference of exponents. With a limit of 8 (ratio 3), 1024 x 16
    // has x = 10 and y = 4, so y is raised to 7 and the texture becomes 1024 x 128. A limit of 0
    // means none.
    const int ratio = exponentBelow(std::max(caps->maxAspectRatio, 1u));
    if (caps->maxAspectRatio && x - y > ratio)
        y = std::min(x - ratio, maxY);
    if (caps->maxAspectRatio && y - x > ratio)
        x = std::min(y - ratio, maxX);
    m_textureWidth = 1u << x;
    m_textureHeight = 1u << y;
    // Levels halve both sides and end when the shorter one reaches 1.
    m_textureLevels = std::min(m_mipLevelCount, 1 + std::min(x, y));
}

// Lays all device levels end to end in a picture one pixel high, largest first. A 4 x 2 texture
// with two levels takes 8 + 2 = 10 texels. The level count from validate keeps both shifted sides
// at 1 or more.
G_Image P_Map::devicePicture() const
{
    size_t texels = 0;
    for (int level = 0; level < m_textureLevels; ++level)
        texels += size_t{m_textureWidth >> level} * (m_textureHeight >> level);
    G_Image result(static_cast<unsigned>(texels), 1);
    G_Image level = m_image.getWidth() == m_textureWidth && m_image.getHeight() == m_textureHeight
                        ? m_image
                        : resample(m_image, m_textureWidth, m_textureHeight);
    G_Color* out = result.getPixels();
    for (int l = 0; l < m_textureLevels; ++l) {
        if (l)
            level = halve(level);
        const size_t count = size_t{level.getWidth()} * level.getHeight();
        std::copy(level.getPixels(), level.getPixels() + count, out);
        out += count;
    }
    return result;
}

// Brings the map up to date on the device and binds it, doing only the steps that are due.
void P_Map::addToTextureMemory()
{
    if (!m_driverMap || m_shapeChanged || m_driver != P_Driver::m_initializedDriver)
        validate();
    if (!m_allocated) {
        m_allocatedBytes = m_driver->DRV_allocateMap(this);
        m_allocated = true;
        // Newly allocated memory holds no picture yet, even if the picture itself is unchanged.
        m_pictureChanged = true;
    }
    if (m_pictureChanged && m_kind != KIND_RENDER_TARGET) {
        G_Image picture = devicePicture();
        m_driver->DRV_convertMap(this, &picture);
    }
    // Cleared after the conversion, so one that raises is tried again next time.
    m_pictureChanged = false;
    m_driver->DRV_addToTextureMemory(this);
}

// Gives back the device memory but keeps the driver map and chosen size, so the next
// addToTextureMemory can allocate again without validate.
void P_Map::removeFromTextureMemory()
{
    if (!m_allocated)
        return;
    m_driver->DRV_removeFromTextureMemory(this);
    m_driver->DRV_deallocateMap(this);
    m_allocated = false;
    m_allocatedBytes = 0;
}

void P_Map::update(P_Camera* camera)
{
    if (m_kind != KIND_RENDER_TARGET)
        R_raise("P_Map::update: only a render-target map takes the rendered picture");
    if (!camera)
        R_raise("P_Map::update: no camera");
    // The device texture must exist before the driver can copy into it.
    addToTextureMemory();
    m_driver->DRV_updateRenderTarget(this, camera);
    if (P_FrameObserver* observer = P_FrameObserver::current())
        observer->copiedToTexture(*this, *camera);
}

// With a device that is gone, the driver is not called and the allocation is simply forgotten.
// Otherwise the memory goes back first, while m_driver still names its owner.
void P_Map::releaseDriverMap(bool deviceAlive)
{
    if (!m_driverMap)
        return;
    if (deviceAlive)
        removeFromTextureMemory();
    m_allocated = false;
    m_allocatedBytes = 0;
    delete m_driverMap;
    m_driverMap = nullptr;
    m_driver = nullptr;
}

void P_Map::releaseDriverMaps(P_Driver* driver, bool deviceAlive)
{
    for (P_Map* map = getFirstMap(); map; map = getNextMap(map))
        if (map->m_driver == driver)
            map->releaseDriverMap(deviceAlive);
}

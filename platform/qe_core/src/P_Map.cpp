#include "qe_core/P_Map.h"

#include "yr_core/R_Exception.h"

#include <algorithm>
#include <cmath>

namespace {

// Grey level of a pixel: weights summing to 256, so a grey pixel keeps its level exactly.
uint8_t greyOf(const G_Color& c)
{
    return static_cast<uint8_t>((c.r * 77u + c.g * 151u + c.b * 28u + 128u) >> 8);
}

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
            level.pixel(x, y) = G_Color(static_cast<uint8_t>((sum[0] + n / 2) / n), static_cast<uint8_t>((sum[1] + n / 2) / n),
                                        static_cast<uint8_t>((sum[2] + n / 2) / n), static_cast<uint8_t>((sum[3] + n / 2) / n));
        }
    return level;
}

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

P_Map::P_Map(unsigned width, unsigned height) : m_image(width, height) {}

P_Map::P_Map(const P_Map& other)
    : P_Registry<P_Map>(other), m_image(other.m_image), m_levels(other.m_levels), m_mipLevelCount(other.m_mipLevelCount),
      m_bitsPerTexel(other.m_bitsPerTexel), m_alphaChannel(other.m_alphaChannel), m_kind(other.m_kind)
{
}

P_Map::~P_Map() = default;

void P_Map::use(const G_Image* image, const G_Image* alpha)
{
    if (!image) {
        R_Exception e;
        e.setError("A map needs a picture");
        R_throw(e);
    }
    setPicture(*image, alpha);
}

void P_Map::setPicture(const G_Image& image, const G_Image* alpha)
{
    if (alpha && (alpha->getWidth() != image.getWidth() || alpha->getHeight() != image.getHeight())) {
        R_Exception e;
        e.setError("The alpha picture (%u x %u) does not match its picture (%u x %u)", alpha->getWidth(),
                   alpha->getHeight(), image.getWidth(), image.getHeight());
        R_throw(e);
    }
    G_Image picture = image;
    if (alpha) {
        const size_t count = size_t{picture.getWidth()} * picture.getHeight();
        for (size_t i = 0; i < count; ++i)
            picture.getPixels()[i].a = greyOf(alpha->getPixels()[i]);
    }
    m_image = std::move(picture);
    m_alphaChannel = alpha != nullptr;
    m_levels.clear();
}

G_Image& P_Map::accessImage()
{
    m_levels.clear();
    return m_image;
}

void P_Map::setMipLevelCount(int count)
{
    if (count < 1 || count > MAX_MIP_LEVELS) {
        R_Exception e;
        e.setError("A map has 1 to %d mip levels, not %d", MAX_MIP_LEVELS, count);
        R_throw(e);
    }
    // Levels end at 1 x 1.
    int available = 1;
    for (unsigned side = std::max(getWidth(), getHeight()); side > 1; side /= 2)
        ++available;
    m_mipLevelCount = std::min(count, available);
    m_levels.clear();
}

const G_Image& P_Map::getMipLevel(int level)
{
    if (level < 0 || level >= m_mipLevelCount) {
        R_Exception e;
        e.setError("Mip level %d of a map with %d levels", level, m_mipLevelCount);
        R_throw(e);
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

#pragma once
// The texture capability record of a rendering driver: the texture sizes its device takes, the
// texel formats it offers and the six formats the driver chose among them for the engine's maps.
// The driver builds it when it sets up a display mode and hands it to its P_Driver base, which
// owns it from then on.

#include "yr_core/R_DLList.h"

#include <cstdint>

struct G_Color;

// A texel format as its channel masks. Texels are little-endian words of 1 to 4 bytes.
class P_TextureFormat {
public:
    // bitsPerPixel 0 takes the bytes the masks reach; otherwise it must be 8, 16, 24 or 32 and
    // hold every mask (a padded format such as X8R8G8B8 has more bits than its masks reach).
    // Masks that are empty, overlap or do not fit throw R_Exception.
    P_TextureFormat(uint32_t alphaMask, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                    unsigned bitsPerPixel = 0);

    unsigned getBitsPerPixel() const { return m_bitsPerPixel; }
    unsigned getBytesPerPixel() const { return m_bitsPerPixel / 8; }
    unsigned getAlphaBits() const { return m_channels[kAlpha].bits; }
    unsigned getRedBits() const { return m_channels[kRed].bits; }
    unsigned getGreenBits() const { return m_channels[kGreen].bits; }
    unsigned getBlueBits() const { return m_channels[kBlue].bits; }
    uint32_t getAlphaMask() const { return m_channels[kAlpha].mask; }
    uint32_t getRedMask() const { return m_channels[kRed].mask; }
    uint32_t getGreenMask() const { return m_channels[kGreen].mask; }
    uint32_t getBlueMask() const { return m_channels[kBlue].mask; }
    bool hasAlpha() const { return m_channels[kAlpha].mask != 0; }
    bool isSameFormat(uint32_t alphaMask, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                      unsigned bitsPerPixel) const;

    // The texel of a colour: each channel rounded to its bits; alpha dropped when the format
    // has none.
    uint32_t pack(const G_Color& colour) const;

private:
    enum { kAlpha, kRed, kGreen, kBlue };
    struct Channel {
        uint32_t mask;
        unsigned shift;
        unsigned bits;
    };

    Channel m_channels[4];
    unsigned m_bitsPerPixel;
};

class P_TextureCaps {
public:
    // Mip levels a driver map holds at most.
    static constexpr unsigned kMaxMipLevels = 16;

    P_TextureCaps() = default;
    P_TextureCaps(const P_TextureCaps&) = delete;
    P_TextureCaps& operator=(const P_TextureCaps&) = delete;
    virtual ~P_TextureCaps();

    // Appends a texel format, or answers the one linked before with the same masks and size.
    // The record owns the formats. Bad masks throw R_Exception (see P_TextureFormat).
    P_TextureFormat* linkFormat(uint32_t alphaMask, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                                unsigned bitsPerPixel = 0);
    const R_DLList<P_TextureFormat*>& getFormats() const { return m_formats; }

    // The linked format of exactly bitsPerPixel whose alpha bit count is closest to alphaBits,
    // the first among equals; with alphaBits above 0 only formats with alpha take part. None
    // when nothing qualifies.
    P_TextureFormat* findFormat(unsigned bitsPerPixel, unsigned alphaBits) const;

    unsigned maxWidth = 0;
    unsigned maxHeight = 0;
    unsigned minWidth = 0;
    unsigned minHeight = 0;
    unsigned maxAspectRatio = 0;
    int squareOnly = 0;
    int renderToTexture = 0;
    // The formats chosen for the engine's maps; any of them may be none.
    P_TextureFormat* normalFormat = nullptr;        // closest to 16 bits, no alpha
    P_TextureFormat* normalAlphaFormat = nullptr;   // closest to 16 bits, with alpha
    P_TextureFormat* minimumFormat = nullptr;       // smallest, no alpha
    P_TextureFormat* minimumAlphaFormat = nullptr;  // smallest, with alpha
    P_TextureFormat* maximumFormat = nullptr;       // largest, no alpha
    P_TextureFormat* maximumAlphaFormat = nullptr;  // largest, with alpha

private:
    R_DLList<P_TextureFormat*> m_formats;
};

#pragma once
// A texture picture: 32-bit pixels (alpha from a separate alpha picture's grey levels when one
// is given), the number of mip levels to use, how many bits per texel the device copy is to
// have, and the levels themselves, each half the size of the one before (box filtered).
//
// The device copy lives on the initialised rendering driver: validate makes its driver map and
// chooses the texel format and the texture size (the nearest powers of two the device takes);
// addToTextureMemory allocates it and fills it with the picture fitted to that size. A change
// of the picture refills the copy at the next upload; a change of its format, levels or kind
// builds it anew. A driver's display mode going drops the device copies made on it.

#include "qe_core/P_Registry.h"
#include "px_core/G_Image.h"

#include <cstdint>
#include <vector>

class P_Camera;
class P_Driver;
class P_DriverMap;

class P_Map : public P_Registry<P_Map> {
public:
    // The texel format the device copy asks for.
    enum BitsPerTexel : int {
        BITS_16 = 1,        // 16 bits, colour only
        BITS_32 = 2,        // 32 bits
        BITS_16_ALPHA = 3,  // 16 bits with an alpha channel (blended effect pictures)
    };
    static constexpr int MAX_MIP_LEVELS = 8;

    // From a colour picture file and an optional alpha picture file (none: no alpha channel).
    // Unreadable files throw the picture's exceptions; pictures of different sizes throw
    // R_Exception.
    P_Map(const char* colourFile, const char* alphaFile);
    // From pictures in memory (copied); the alpha picture may be none.
    explicit P_Map(const G_Image* image, const G_Image* alpha = nullptr);
    // The same, taking the picture over instead of copying it.
    explicit P_Map(G_Image&& image, const G_Image* alpha = nullptr);
    // An empty (transparent black) map of a size, to render into.
    P_Map(unsigned width, unsigned height);
    P_Map(const P_Map& other);
    P_Map& operator=(const P_Map&) = delete;
    ~P_Map();

    static P_Map* getFirstMap() { return first(); }
    static P_Map* getNextMap(const P_Map* current) { return next(current); }

    // Replaces the picture (same rules as the constructor); the mip levels are rebuilt.
    void use(const G_Image* image, const G_Image* alpha);

    unsigned getWidth() const { return m_image.getWidth(); }
    unsigned getHeight() const { return m_image.getHeight(); }
    const G_Image& getImage() const { return m_image; }
    // For writing the picture in place (render targets); the mip levels are rebuilt on their
    // next use.
    G_Image& accessImage();

    // 1 to MAX_MIP_LEVELS, fewer when the picture runs out of size first (R_Exception
    // otherwise). A map starts with 1.
    void setMipLevelCount(int count);
    int getMipLevelCount() const { return m_mipLevelCount; }
    // Level 0 is the picture itself.
    const G_Image& getMipLevel(int level);

    void setBitsPerTexel(int bits)
    {
        m_bitsPerTexel = bits;
        m_shapeChanged = true;
    }
    int getBitsPerTexel() const { return m_bitsPerTexel; }
    bool hasAlphaChannel() const { return m_alphaChannel; }
    void setAlphaChannel(bool on)
    {
        m_alphaChannel = on;
        m_shapeChanged = true;
    }
    // How the device copy is kept.
    enum Kind : int {
        KIND_STATIC = 0,
        KIND_CHANGING = 1,       // rewritten while in use
        KIND_RENDER_TARGET = 2,  // filled from the rendered frame
    };
    void setKind(int kind)
    {
        m_kind = kind;
        m_shapeChanged = true;
    }
    int getKind() const { return m_kind; }

    // The power-of-two sizes nearest to width and height (the smaller on a tie), as exponents,
    // at most maxExponent.
    // Makes the driver map on the initialised driver and chooses its texel format (none when the
    // device offers none: the upload then refuses) and texture size. R_Exception without an
    // initialised driver or texture capabilities.
    void validate();
    // Validates when needed, allocates the device copy and fills it with the picture (render
    // targets are filled by update instead); nothing when the copy is up to date.
    void addToTextureMemory();
    // Frees the device copy (the driver map stays).
    void removeFromTextureMemory();
    // Render targets: copies the camera's area of the rendered frame into the device copy
    // (uploading first when needed). R_Exception for other kinds.
    void update(P_Camera* camera);

    // None before validate and after the driver's mode went.
    P_DriverMap* getDriverMap() const { return m_driverMap; }
    P_Driver* getDriver() const { return m_driver; }
    bool isInTextureMemory() const { return m_allocated; }
    // The device copy's size and level count (valid after validate).
    unsigned getTextureWidth() const { return m_textureWidth; }
    unsigned getTextureHeight() const { return m_textureHeight; }
    int getTextureLevelCount() const { return m_textureLevels; }
    int getAllocatedBytes() const { return m_allocatedBytes; }
    // How often a drawn pass bound the map.
    void addUse() { ++m_useCount; }
    unsigned getUseCount() const { return m_useCount; }

    // Frees the device copies and driver maps that maps hold on the driver. deviceAlive false:
    // the driver is going, its operations are not called.
    static void releaseDriverMaps(P_Driver* driver, bool deviceAlive);

    static void getClosestTextureSize(unsigned width, unsigned height, int& xExponent, int& yExponent,
                                      int maxExponent = 11);

private:
    void setPicture(G_Image picture, const G_Image* alpha);
    void releaseDriverMap(bool deviceAlive);
    // The picture's levels at the texture size, one after another, full size first.
    G_Image devicePicture() const;

    G_Image m_image;
    std::vector<G_Image> m_levels;  // levels 1 and up, built on demand
    int m_mipLevelCount = 1;
    int m_bitsPerTexel = BITS_16;
    bool m_alphaChannel = false;
    int m_kind = KIND_STATIC;

    P_Driver* m_driver = nullptr;
    P_DriverMap* m_driverMap = nullptr;
    bool m_shapeChanged = false;    // format, levels or kind changed since validate
    bool m_pictureChanged = false;  // the picture changed since the last fill
    bool m_allocated = false;
    int m_allocatedBytes = 0;
    unsigned m_textureWidth = 0;
    unsigned m_textureHeight = 0;
    int m_textureLevels = 0;
    unsigned m_useCount = 0;
};

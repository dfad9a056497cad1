#pragma once
// The texture speed test: how fast the accelerator renders a scene whose distinct textures add
// up to 2, 4, 8, 16 or 32 MB ("TX/1" to "TX/5"). The textures are generated at load time, each
// a tinted copy of one picture, one per cell of a floor that a camera circles; when they exceed
// the texture memory every frame forces uploads. The figure is the mean frame rate. The 32 MB
// variant is skipped with -3 on machines of 64 MB or less.

#include "quarzel_tests/MeasuringElement.h"

#include "px_core/G_Color.h"

#include <memory>
#include <vector>

class P_Map;
class P_Material;
class TextureGrid;

class Element_Texture : public MeasuringElement {
public:
    static constexpr unsigned MEMORY_SIZES = 5;
    static constexpr unsigned TEXTURE_SIDE = 256;
    static constexpr float SKIPPED = -3.0f;

    // Memory index 0 (2 MB) until the catalogue says otherwise.
    Element_Texture();
    ~Element_Texture() override;

    bool step() override;
    void restart() override;
    const char* getName() const override;
    const char* getCode() const override;

    // The machine's memory in megabytes, rounded up, as the system information gives it.
    static unsigned machineMegabytes();
    // Whether init found this variant too large for the machine (it then builds nothing and
    // finishes at its first step with SKIPPED).
    bool isSkipped() const { return m_skipped; }

    // The grid for a texture count: columns = ceil(sqrt(count)), rows = ceil(count / columns).
    static void gridFor(unsigned textureCount, unsigned& columns, unsigned& rows, unsigned& empty);
    // The tint of texture i of count at cell (column, row) of the grid.
    static G_Color tintOf(unsigned i, unsigned count, unsigned column, unsigned row, unsigned columns, unsigned rows);

    unsigned getTextureCount() const { return m_textureCount; }
    unsigned getBytesPerTexture() const { return m_bytesPerTexture; }

protected:
    void build() override;
    void freeScene() override;
    void computeResult() override;

private:
    void generateTextures();
    void lookAtOrigin();

    mutable char m_name[256] = {};
    mutable char m_code[256] = {};
    bool m_skipped = false;
    bool m_ownsTitleSurface = false;  // the loading bar's, from build to freeScene
    unsigned m_textureMemory = 0;
    unsigned m_bytesPerTexture = 0;
    unsigned m_textureCount = 0;
    unsigned m_gridColumns = 0;
    unsigned m_gridRows = 0;
    unsigned m_emptyCells = 0;
    std::vector<std::unique_ptr<P_Map>> m_maps;
    std::vector<std::unique_ptr<P_Material>> m_materials;
    std::unique_ptr<TextureGrid> m_grid;
};

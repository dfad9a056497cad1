#pragma once
// The polygon throughput test: how many small, pre-transformed, pre-lit, textured triangles per
// second the accelerator draws. A grid of right triangles of one of five sizes covers the screen
// and goes straight to the Direct3D device, as a triangle list ("/I") or one strip per grid row
// ("/S"). Before each frame the vertex colours and texture coordinates are animated: a plasma
// for the three small sizes, three magnifying lenses for the two large ones.
//
// Each timed frame gives one rate sample, triangles / seconds; the figure is the mean of the
// largest cluster of samples within 10 % of one another, so stalls and uploads drop out.

#include "quarzel_tests/MeasuringElement.h"

#include "dx6/Results.h"
#include "px_core/G_Color.h"

#include <cstdint>
#include <memory>
#include <vector>

class G_Image;
class P_Map;
class P_Material;

class Element_NPixel : public MeasuringElement {
public:
    // A lens moving over the grid in texture space.
    struct stBall {
        float angleX, angleY;  // radians
        float speedX, speedY;  // radians per second
        float swingX, swingY;
        float centreX, centreY;
        float radius;
        float tintRed, tintGreen, tintBlue;
    };

    // Direct3D's pre-transformed, pre-lit vertex with one coordinate set (format 0x1C4).
    struct DeviceVertex {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float tu, tv;
    };

    static constexpr unsigned SIZE_COUNT = 5;
    static constexpr unsigned PLASMA_SIDE = 128;
    static constexpr unsigned MAX_LIST_VERTICES = 60000;
    // A draw the device answers "still drawing" to is issued again at most this often.
    static constexpr unsigned STILL_DRAWING_RETRIES = 10000;

    // Size index 1 (25-pixel triangles), individual triangles, until the catalogue says more.
    Element_NPixel();
    ~Element_NPixel() override;

    bool step() override;
    void restart() override;
    const char* getName() const override;
    const char* getCode() const override;

    void setStrips(bool strips) { m_strips = strips; }
    bool isStrips() const { return m_strips; }

    // The mean of the first largest cluster: for each sample, the samples within 10 % of it.
    // 0 for no samples.
    static double clusterMeanRate(const R_DLList<double>& samples);

    unsigned getColumns() const { return m_columns; }
    unsigned getTriangleRows() const { return m_triangleRows; }
    unsigned getGridLeft() const { return m_gridLeft; }
    unsigned getGridTop() const { return m_gridTop; }
    unsigned getGridWidth() const { return m_gridWidth; }
    unsigned getGridHeight() const { return m_gridHeight; }
    unsigned getTrianglesPerFrame() const { return m_columns * m_triangleRows; }
    // Draw calls of the last frame (successful or not).
    unsigned getLastDrawCalls() const { return m_lastDrawCalls; }
    const std::vector<DeviceVertex>& getVertices() const { return m_vertices; }

protected:
    void build() override;
    void freeScene() override;
    void computeResult() override;
    // The device the grid is drawn on: the run driver's Direct3D device (tests put one of their
    // own in front of it).
    virtual IDirect3DDevice3* device() const { return getD3DDevice(); }

private:
    void layOutGrid();
    void buildListVertices();
    void buildStripVertices();
    void setUpDevice();
    void animatePlasma();
    void animateBalls();
    // Draws the grid; false when any draw call failed.
    bool drawGrid();
    // Issues the draw again while the device is still drawing; the last answer.
    template <class Draw>
    static HRESULT drawPatiently(Draw&& draw);

    bool m_strips = false;
    mutable char m_name[256] = {};
    mutable char m_code[256] = {};
    unsigned m_cellWidth = 0;
    unsigned m_cellHeight = 0;
    unsigned m_columns = 0;
    unsigned m_triangleRows = 0;
    unsigned m_gridLeft = 0;
    unsigned m_gridTop = 0;
    unsigned m_gridWidth = 0;
    unsigned m_gridHeight = 0;
    std::vector<DeviceVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    unsigned m_stripLength = 0;
    std::unique_ptr<P_Map> m_map;
    std::unique_ptr<P_Material> m_material;
    std::vector<G_Color> m_plasma;
    std::unique_ptr<G_Image> m_plasmaSource;
    std::vector<stBall> m_balls;
    unsigned m_lastDrawCalls = 0;
};

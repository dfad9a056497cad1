#pragma once
// The bump-mapping test's plate: a square of PlateTesselationX x PlateTesselationY cells (two
// triangles each) that carries the textures of the test's variant, the dU/dV surface of the
// environment-mapped variant and three texture coordinate sets: set 0 the one drawn, set 1 the
// plain mapping, set 2 recomputed every frame from the light (emboss offsets or environment
// coordinates). selectUVSet copies set 1 or 2 into set 0 for a pass.
//
// It reads the program-wide parameters (BumpParameters.h) and state (BumpMaterials.h): the
// variant, the device and DirectDraw object, and the current program, whose textures it sets.

#include "qe_core/P_VirtualObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class G_Image;
class P_Driver;
class P_Map;
class P_Material;
class P_PointLight;
struct IDirect3DTexture2;
struct IDirectDrawSurface4;
struct IUnknownShape;

class BumpPlate : public P_VirtualObject {
public:
    // Builds maps, material and geometry for the current variant (texelFormat: P_Map's bits per
    // texel). Throws AppException_FailedToCreateBumpSurface when the environment-mapped
    // variant's surface cannot be made; frees all it made on any failure.
    BumpPlate(P_Driver& driver, int texelFormat);
    ~BumpPlate() override;
    BumpPlate(const BumpPlate&) = delete;
    BumpPlate& operator=(const BumpPlate&) = delete;

    const char* getObjectType() const override;

    // The plate's size (1 x 1 at first); the vertices flatten to z = 0.
    void setSize(float width, float height);
    // Advances the wave clock and lays the vertices on the wave. A wave the plate already lies on
    // (the clock standing still, the same wave parameters) leaves the vertices, and with them
    // the normals, planes and bounds, as they are.
    void animateWaves(float step);
    // Set 2: set 1 moved towards the light along each vertex's tangent frame, by an amount that
    // falls off between the light's hotspot and falloff ranges.
    void computeEmbossOffsets(P_PointLight& light);
    // Set 2: the middle half of the environment map, moved against the light's x and y.
    void computeEnvironmentCoordinates(P_PointLight& light);
    // Copies coordinate set `set` into set 0.
    void selectUVSet(int set);

    // Makes a dU/dV texture of the picture's heights (its red bytes) on the program-wide
    // DirectDraw object: each texel the differences to its right and lower neighbours (0 at the
    // last column and row). False, with "=> <error>" logged and nothing kept, when DirectDraw
    // refuses; the picture's own failures throw.
    static bool createBumpSurface(const char* picture, IDirectDrawSurface4*& surface, IDirect3DTexture2*& texture);
    // The dU/dV pairs of a height picture, dU first, `pitch` bytes a row: each texel's steps
    // down to its right and lower neighbours, within a signed byte.
    static void writeSteps(const G_Image& heights, int8_t* rows, size_t pitch);

    P_Material* getMaterial() const { return m_material.get(); }
    unsigned getColumns() const { return m_columns; }
    unsigned getRows() const { return m_rows; }
    // The engine vertex of row r (0 at the top) and column c.
    int vertexAt(unsigned row, unsigned column) const;

private:
    struct Releaser {
        void operator()(IUnknownShape* object) const;
    };
    template <class T>
    using Reference = std::unique_ptr<T, Releaser>;

    void loadMaps(int texelFormat);
    void buildMaterial(int texelFormat);
    void setProgramTextures(P_Driver& driver);
    void buildGeometry();
    // Positions in the plane z = 0 of the plate's size.
    void layFlat();
    // Normals, planes and bounds follow the vertices again.
    void geometryMoved();

    // What the vertices were last laid on: the wave clock and the wave parameters.
    struct Wave {
        float time, speedX, speedY, amplitude;
        bool operator==(const Wave&) const = default;
    };

    unsigned m_columns, m_rows;
    std::unique_ptr<P_Material> m_material;
    std::unique_ptr<P_Map> m_heightMap, m_secondMap, m_baseMap;
    Reference<IDirectDrawSurface4> m_bumpSurface;
    Reference<IDirect3DTexture2> m_bumpTexture;
    float m_waveTime = 0.0f;
    std::optional<Wave> m_laidWave;  // none while the plate lies flat
    float m_plateWidth = 1.0f, m_plateHeight = 1.0f;
    int m_firstVertex = 0;
};

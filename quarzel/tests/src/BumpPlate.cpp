/*
 * Builds a rectangular grid of triangles with maps and a material for the variant named in the
 * shared bump state, and shifts texture coordinates to follow a light. The constructor runs
 * through maps, material, program textures and geometry in that order, because later stages use
 * pointers made by earlier ones. Coordinate set 1 holds the plain coordinates, set 2 the ones
 * shifted by the light, and set 0 receives a copy of one of them before a pass is rendered. In a
 * frame the waves are laid first, as the emboss shift is computed from the new positions and
 * normals.
 */
#include "quarzel_tests/BumpPlate.h"

#include "quarzel_tests/BumpMaterials.h"
#include "quarzel_tests/BumpParameters.h"

#include "quarzel/AppException.h"

#include <px_core/G_Image.h>
#include <px_display/G_DisplayDriverException.h>
#include <qe_core/P_Driver.h>
#include <qe_core/P_DriverCaps.h>
#include <qe_core/P_DriverMap.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <qe_core/P_PointLight.h>
#include <yr_core/R_System.h>

#include <dx6/Direct3D.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Vec3 = M_Vector3Template<float>;

constexpr uint32_t kBilinear = P_Material::FILTER_BILINEAR;
constexpr int kEnvironmentVariant = 4;

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The unit vector along v; the zero vector for a zero length.
Vec3 unit(const Vec3& v)
{
    const float length = std::sqrt(Vec3::dot(v, v));
    return length > 0.0f ? v * (1.0f / length) : Vec3();
}

std::unique_ptr<P_Map> loadMap(const char* picture, const char* alphaPicture, int texelFormat)
{
    auto map = std::make_unique<P_Map>(picture, alphaPicture);
    map->setBitsPerTexel(texelFormat);
    map->validate();
    return map;
}

// The device texture of a map's copy on a texture unit (uploaded first).
IDirect3DTexture2* deviceTexture(P_Map& map, unsigned unit)
{
    map.addToTextureMemory();
    const P_DriverMap* driverMap = map.getDriverMap();
    return driverMap ? driverMap->getDeviceTexture(unit) : nullptr;
}

// A height difference as a dU or dV byte: a step steeper than a byte holds keeps its sign.
int8_t signedByte(int difference)
{
    return static_cast<int8_t>(std::clamp(difference, -128, 127));
}

// A DirectDraw call's failure as the surface's maker reports it.
bool refused(HRESULT result)
{
    if (SUCCEEDED(result))
        return false;
    const G_DisplayDriverException_DirectDrawError error("Error", result);
    Sys->verbose("=> %s\n", error.getErrorMessage());
    return true;
}

}  // namespace

void BumpPlate::Releaser::operator()(IUnknownShape* object) const
{
    object->Release();
}

// The grid size is copied here, so parameters read later do not change the cell count of an
// existing plate, and vertexAt stays in step with the vertices allocated.
BumpPlate::BumpPlate(P_Driver& driver, int texelFormat)
    : m_columns(bumpParameters().plateTesselationX), m_rows(bumpParameters().plateTesselationY)
{
    loadMaps(texelFormat);
    buildMaterial(texelFormat);
    setProgramTextures(driver);
    buildGeometry();
}

BumpPlate::~BumpPlate() = default;

const char* BumpPlate::getObjectType() const
{
    return "BumpPlate";
}

void BumpPlate::loadMaps(int texelFormat)
{
    const int variant = bumpState().variant;
    if (variant == kEnvironmentVariant) {
        m_heightMap = loadMap("bump3.jpg", nullptr, texelFormat);
        IDirectDrawSurface4* surface = nullptr;
        IDirect3DTexture2* texture = nullptr;
        // On failure both pointers are null and there is nothing to release before raising; on
        // success each carries one reference, which the members take over at once.
        if (!createBumpSurface("bump3.jpg", surface, texture))
            AppException_FailedToCreateBumpSurface::raise();
        m_bumpSurface.reset(surface);
        m_bumpTexture.reset(texture);
        m_secondMap = loadMap("envmap.jpg", nullptr, texelFormat);
    } else if (variant == 3) {
        m_heightMap = loadMap("basetex.jpg", "bump1.jpg", texelFormat);
        m_secondMap = loadMap("bump1.jpg", nullptr, texelFormat);
    } else {
        m_heightMap = loadMap("bump1.jpg", nullptr, texelFormat);
        m_secondMap = loadMap("bump2.jpg", nullptr, texelFormat);
    }
    m_baseMap = loadMap("basetex.jpg", nullptr, texelFormat);
}

void BumpPlate::buildMaterial(int texelFormat)
{
    BumpMaterial* program = bumpState().currentBumpMaterial;
    // Each call replaces the material, so this must be finished before buildGeometry, which hands
    // the raw pointer to vertices and polygons.
    auto make = [&](int textureLayers, auto&& layers) {
        m_material = std::make_unique<P_Material>();
        m_material->init(textureLayers, 3, 0);
        layers(*m_material);
        m_material->setMaterialSwitchObjectBefore(program);
        m_material->setMaterialSwitchObjectAfter(&bumpMaterialReset());
        m_material->setDiffuseObject(nullptr);
    };
    auto texture = [texelFormat](P_Material& m, int layer, uint32_t blending) {
        m.addTextureLayer(layer, layer, blending, kBilinear, texelFormat, 0);
    };
    auto shade = [](P_Material& m) { m.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1); };
    const G_FColor white(255.0f, 255.0f, 255.0f, 255.0f);
    switch (bumpState().variant) {
    case 2:
    case 3:
        // The programs set the stages themselves; the material needs one pass of two textures.
        for (bool shadingLast : {false, true}) {
            // The first attempt puts the shading layer between the two textures, the second puts
            // it after them. The second is tried when the first validates to more than one pass,
            // and its result is kept either way, so the user of the plate still has to look at the
            // pass count.
            make(2, [&](P_Material& m) {
                texture(m, 0, P_Material::BLEND_COPY);
                if (!shadingLast)
                    shade(m);
                texture(m, 1, P_Material::BLEND_MULTIPLY);
                if (shadingLast)
                    shade(m);
            });
            m_material->setTexture(0, m_secondMap.get());
            m_material->setTexture(1, m_secondMap.get());
            m_material->setColor(white);
            m_material->validate();
            if (m_material->getMaterialInfo().passCount <= 1)
                break;
        }
        break;
    case kEnvironmentVariant:
        make(2, [&](P_Material& m) {
            texture(m, 0, P_Material::BLEND_COPY);
            texture(m, 1, P_Material::BLEND_ADD);
        });
        m_material->setTexture(0, m_heightMap.get());
        m_material->setTexture(1, m_secondMap.get());
        m_material->validate();
        break;
    default:
        make(1, [&](P_Material& m) {
            texture(m, 0, P_Material::BLEND_COPY);
            shade(m);
        });
        m_material->setTexture(0, m_baseMap.get());
        m_material->setColor(white);
        m_material->validate();
        break;
    }
}

void BumpPlate::setProgramTextures(P_Driver& driver)
{
    // The program borrows these device textures: no reference is added here, so its pointers have
    // to be cleared before the plate goes, as Element_BumpMap::freeScene does.
    BumpMaterial* program = bumpState().currentBumpMaterial;
    if (!program)
        return;
    switch (bumpState().variant) {
    case 1:
        program->first = deviceTexture(*m_heightMap, 0);
        program->second = deviceTexture(*m_secondMap, 0);
        program->third = deviceTexture(*m_baseMap, 0);
        break;
    case 2:
        // The second height map is sampled on stage 1: with separate texture memories it must
        // be in that unit's.
        program->first = deviceTexture(*m_heightMap, 0);
        program->second = deviceTexture(*m_secondMap, driver.getCaps()->separateTextureMemories ? 1 : 0);
        program->third = deviceTexture(*m_baseMap, 0);
        break;
    case 3:
        program->first = deviceTexture(*m_heightMap, 0);
        break;
    case kEnvironmentVariant:
        program->first = m_bumpTexture.get();
        program->second = deviceTexture(*m_secondMap, 0);
        program->third = deviceTexture(*m_baseMap, 0);
        break;
    default:
        break;
    }
}

// A row has one vertex more than it has cells: with 16 columns, row 2, column 3 lies 2 * 17 + 3 =
// 37 past the first vertex.
int BumpPlate::vertexAt(unsigned row, unsigned column) const
{
    return m_firstVertex + static_cast<int>(row * (m_columns + 1) + column);
}

void BumpPlate::buildGeometry()
{
    createSourceData();
    P_SourceData& source = *getSourceData();
    source.getVertexBuffer().reserve(static_cast<int>((m_columns + 1) * (m_rows + 1)));
    source.getPolygonBuffer().reserve(static_cast<int>(2 * m_columns * m_rows));
    m_firstVertex = source.allocateVertex(static_cast<int>((m_columns + 1) * (m_rows + 1)));
    P_VertexBuffer& vertices = source.getVertexBuffer();
    for (unsigned r = 0; r <= m_rows; ++r)
        for (unsigned c = 0; c <= m_columns; ++c) {
            const int v = vertexAt(r, c);
            vertices.setMaterial(v, m_material.get());
            // v runs from 1 in row 0 down to 0 in the last row, matching layFlat, where row 0 has
            // the highest y. Waves move positions and leave this set alone.
            vertices.setUV(v, 1,
                           P_VertexBuffer::UV(static_cast<float>(c) / static_cast<float>(m_columns),
                                              static_cast<float>(m_rows - r) / static_cast<float>(m_rows)));
        }
    for (unsigned r = 0; r < m_rows; ++r)
        for (unsigned c = 0; c < m_columns; ++c) {
            // Both triangles share the diagonal from the lower left to the upper right corner and
            // list their corners in the same turning sense, so their normals point to the same
            // side.
            const int cells[2][3] = {{vertexAt(r, c), vertexAt(r + 1, c), vertexAt(r, c + 1)},
                                     {vertexAt(r + 1, c), vertexAt(r + 1, c + 1), vertexAt(r, c + 1)}};
            for (const auto& corners : cells) {
                P_PolygonBuffer::Polygon* polygon = source.allocatePolygon(3, m_material.get(), 1);
                std::copy(std::begin(corners), std::end(corners), polygon->vertices);
            }
        }
    m_waveTime = 0.0f;
    layFlat();
    source.freeLocalMappings();
}

// Centres the plate on its own origin: for a width of 8 and 16 columns, column 0 is at x = -4,
// column 8 at 0 and column 16 at 4. Forgetting the laid wave makes the next animateWaves write the
// positions again even if the wave itself is unchanged.
void BumpPlate::layFlat()
{
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (unsigned r = 0; r <= m_rows; ++r)
        for (unsigned c = 0; c <= m_columns; ++c)
            vertices.getVertexStructure(vertexAt(r, c)).position =
                Vec3(static_cast<float>(c) / static_cast<float>(m_columns) * m_plateWidth - m_plateWidth / 2.0f,
                     m_plateHeight / 2.0f - static_cast<float>(r) / static_cast<float>(m_rows) * m_plateHeight, 0.0f);
    m_laidWave.reset();
    geometryMoved();
}

// Must follow each change of vertex positions. The flags for derived data are cleared before the
// normals are calculated, because what they vouch for belonged to the old positions.
void BumpPlate::geometryMoved()
{
    P_SourceData& source = *getSourceData();
    source.setFlags(source.getFlags() & ~P_SourceData::FLAGS_DERIVED);
    source.calculateNormals();
}

void BumpPlate::setSize(float width, float height)
{
    m_plateWidth = width;
    m_plateHeight = height;
    layFlat();
}

// Adds the step to the wave time and lays a sine wave whose phase grows along both directions of
// the grid. With a step of 0 and unchanged parameters the plate is laid once and then left alone.
void BumpPlate::animateWaves(float step)
{
    const BumpParameters& p = bumpParameters();
    m_waveTime += step;
    // The same wave gives the same positions: the normals, planes and bounds would be worked out
    // again for nothing.
    const Wave wave{m_waveTime, p.waveSpeedX, p.waveSpeedY, p.waveAmplitude};
    if (m_laidWave == wave)
        return;
    m_laidWave = wave;
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (unsigned r = 0; r <= m_rows; ++r) {
        // The phase offset stays just under 6 down the rows and just under 4 across the columns,
        // because the index is divided by the count plus one: with 16 rows the last row gets 96 /
        // 17, about 5.65.
        const float q = m_waveTime + static_cast<float>(r) * 6.0f / static_cast<float>(m_rows + 1);
        for (unsigned c = 0; c <= m_columns; ++c) {
            const float along = m_waveTime + static_cast<float>(c) * 4.0f / static_cast<float>(m_columns + 1);
            Vec3& position = vertices.getVertexStructure(vertexAt(r, c)).position;
            position.x = static_cast<float>(c) / static_cast<float>(m_columns) * m_plateWidth - m_plateWidth / 2.0f;
            position.y = m_plateHeight / 2.0f - static_cast<float>(r) / static_cast<float>(m_rows) * m_plateHeight;
            position.z = std::sin(p.waveSpeedX * along + p.waveSpeedY * q) * p.waveAmplitude;
        }
    }
    geometryMoved();
}

void BumpPlate::computeEmbossOffsets(P_PointLight& light)
{
    const BumpParameters& p = bumpParameters();
    const Vec3 lightWorld = light.getObjectToWorldMatrix().translation;
    const Vec3 lightHere = transformPoint(lightWorld, getWorldToObjectMatrix());
    const P_BaseObject::Matrix& toWorld = getObjectToWorldMatrix();
    const float falloff = light.getFalloffRange(), hotspot = light.getHotspotRange();
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (unsigned r = 0; r <= m_rows; ++r)
        for (unsigned c = 0; c <= m_columns; ++c) {
            const int v = vertexAt(r, c);
            const P_VertexBuffer::Vertex& vertex = vertices.getVertexStructure(v);
            // A normal along the y axis gives a zero cross product; unit then returns the zero
            // vector, and the vertex gets no shift instead of a division by zero.
            const Vec3 tangent = unit(cross(vertex.normal, Vec3(0.0f, 1.0f, 0.0f)));
            const Vec3 binormal = unit(cross(vertex.normal, tangent));
            const Vec3 towardLight = lightWorld - transformPoint(vertex.position, toWorld);
            // The offset to the light is not normalised, so from one unit along an axis onwards
            // the shift has its full size.
            const float su = -std::clamp(Vec3::dot(towardLight, tangent), -1.0f, 1.0f);
            const float sv = std::clamp(Vec3::dot(towardLight, binormal), -1.0f, 1.0f);
            // Full strength inside the hotspot, then a straight fall to bumpAmbient at the falloff
            // range. With falloff 4, hotspot 3, factor 0.008 and ambient 0.001, a distance of 3.5
            // gives 0.008 * 0.5 + 0.001 = 0.005. The cap on d stops the fall at the ambient part,
            // and with equal ranges d cannot exceed the hotspot, so the division by their
            // difference is not reached.
            const float d = std::min(Vec3::distance(vertex.position, lightHere), falloff);
            const float k = d > hotspot ? p.bumpFactor * (1.0f - (d - hotspot) / (falloff - hotspot)) + p.bumpAmbient
                                        : p.bumpFactor + p.bumpAmbient;
            const P_VertexBuffer::UV& plain = vertices.getUV(v, 1);
            vertices.setUV(v, 2, P_VertexBuffer::UV(plain.u + su * k, plain.v + sv * k));
        }
}

// Uses the middle half of the environment picture and slides it with the light: u from 0 to 1
// becomes 0.25 to 0.75, and a light at x = 1.5 moves that to 0.10 to 0.60. The slide is the same
// for the whole plate, so waves have no effect on it.
void BumpPlate::computeEnvironmentCoordinates(P_PointLight& light)
{
    const Vec3 lightWorld = light.getObjectToWorldMatrix().translation;
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    for (unsigned r = 0; r <= m_rows; ++r)
        for (unsigned c = 0; c <= m_columns; ++c) {
            const int v = vertexAt(r, c);
            const P_VertexBuffer::UV& plain = vertices.getUV(v, 1);
            vertices.setUV(v, 2,
                           P_VertexBuffer::UV(plain.u * 0.5f + 0.25f - lightWorld.x * 0.1f,
                                              plain.v * 0.5f + 0.25f + lightWorld.y * 0.1f));
        }
}

void BumpPlate::selectUVSet(int set)
{
    // Copied within the timed frame: one run over the plate's vertices, which lie in one block.
    P_VertexBuffer& vertices = getSourceData()->getVertexBuffer();
    const int end = vertexAt(m_rows, m_columns) + 1;
    for (int v = m_firstVertex; v < end; ++v)
        vertices.setUV(v, 0, vertices.getUV(v, set));
}

// A texel is two signed bytes: the height minus that of the right neighbour, then the height minus
// that of the one below. Heights 100 and 90 give 10; 200 and 20 give 180, held at 127. The last
// column and the last row lack a neighbour and give 0 in that direction. Height is read from the
// red channel.
void BumpPlate::writeSteps(const G_Image& heights, int8_t* rows, size_t pitch)
{
    const unsigned width = heights.getWidth(), height = heights.getHeight();
    auto h = [&heights](unsigned x, unsigned y) { return static_cast<int>(heights.pixel(x, y).r); };
    for (unsigned y = 0; y < height; ++y) {
        int8_t* row = rows + static_cast<size_t>(y) * pitch;
        for (unsigned x = 0; x < width; ++x) {
            const int here = h(x, y);
            row[2 * x] = signedByte(here - (x + 1 < width ? h(x + 1, y) : here));
            row[2 * x + 1] = signedByte(here - (y + 1 < height ? h(x, y + 1) : here));
        }
    }
}

// Makes a video memory texture of height steps and hands both interfaces to the caller, who then
// owns one reference to each. When it returns false both stay null, and the local references
// release whatever had been made.
bool BumpPlate::createBumpSurface(const char* picture, IDirectDrawSurface4*& surface, IDirect3DTexture2*& texture)
{
    surface = nullptr;
    texture = nullptr;
    const G_Image heights(picture);
    IDirectDraw4* directDraw = bumpState().bumpDirectDraw;
    if (!directDraw)
        return !refused(DDERR_INVALIDOBJECT);
    DDSURFACEDESC2 description;
    std::memset(&description, 0, sizeof(description));
    description.dwSize = sizeof(description);
    description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    description.dwWidth = heights.getWidth();
    description.dwHeight = heights.getHeight();
    description.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY;
    DDPIXELFORMAT& format = description.ddpfPixelFormat;
    format.dwSize = sizeof(format);
    // dU sits in the low byte and dV in the high byte, which on a little-endian machine is the
    // byte order writeSteps produces.
    format.dwFlags = DDPF_BUMPDUDV;
    format.dwBumpBitCount = 16;
    format.dwBumpDuBitMask = 0xFF;
    format.dwBumpDvBitMask = 0xFF00;
    format.dwBumpLuminanceBitMask = 0;

    Reference<IDirectDrawSurface4> made;
    Reference<IDirect3DTexture2> madeTexture;
    IDirectDrawSurface4* rawSurface = nullptr;
    const HRESULT created = directDraw->CreateSurface(&description, &rawSurface, nullptr);
    made.reset(rawSurface);
    if (refused(created) || !made)
        return false;
    void* rawTexture = nullptr;
    const HRESULT queried = made->QueryInterface(IID_IDirect3DTexture2, &rawTexture);
    madeTexture.reset(static_cast<IDirect3DTexture2*>(rawTexture));
    if (refused(queried) || !madeTexture)
        return false;
    DDSURFACEDESC2 locked;
    std::memset(&locked, 0, sizeof(locked));
    locked.dwSize = sizeof(locked);
    if (refused(made->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)))
        return false;
    // The pitch is the distance in bytes between rows of the locked surface and may exceed width *
    // 2, so rows are stepped by it.
    writeSteps(heights, static_cast<int8_t*>(locked.lpSurface), static_cast<size_t>(locked.lPitch));
    if (refused(made->Unlock(nullptr)))
        return false;
    surface = made.release();
    texture = madeTexture.release();
    return true;
}

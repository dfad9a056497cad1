// Rasterisation conventions: a grid of small pre-transformed triangles, drawn as a list, as
// indexed strips and from a vertex buffer, covers every pixel of the grid exactly once.
#include "Rig.h"

#include "dx6/DrawRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct Grid {
    unsigned cellWidth, cellHeight;
    unsigned columns, cellRows, left, top, width, height;

    Grid(unsigned screenWidth, unsigned screenHeight, unsigned cw, unsigned ch) : cellWidth(cw), cellHeight(ch)
    {
        columns = (screenWidth - 1) / cw;
        cellRows = (screenHeight - 1) / ch;
        cellRows -= cellRows & 1;
        width = columns * cw;
        height = cellRows * ch;
        left = (screenWidth - width - 1) / 2;
        top = (screenHeight - height - 1) / 2;
    }

    TLVertex vertex(unsigned x, unsigned y) const
    {
        // Additive 1/255 per hit: a pixel's value counts how often it was drawn.
        return {static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f, 0xFF010101u, 0, 0.0f, 0.0f};
    }

    std::vector<TLVertex> list() const
    {
        std::vector<TLVertex> v;
        for (unsigned r = 0; r < cellRows; ++r)
            for (unsigned c = 0; c < columns; ++c) {
                const unsigned x = left + c * cellWidth, y = top + r * cellHeight;
                for (auto [px, py] : {std::pair{x, y}, {x + cellWidth, y}, {x, y + cellHeight}, {x + cellWidth, y},
                                      {x, y + cellHeight}, {x + cellWidth, y + cellHeight}})
                    v.push_back(vertex(px, py));
            }
        return v;
    }

    std::vector<TLVertex> lattice() const
    {
        std::vector<TLVertex> v;
        for (unsigned r = 0; r <= cellRows; ++r)
            for (unsigned c = 0; c <= columns; ++c)
                v.push_back(vertex(left + c * cellWidth, top + r * cellHeight));
        return v;
    }

    std::vector<WORD> stripIndices() const
    {
        const WORD length = static_cast<WORD>(columns + 1);
        std::vector<WORD> indices;
        for (WORD j = 0; j < length; ++j) {
            indices.push_back(j);
            indices.push_back(static_cast<WORD>(j + length));
        }
        return indices;
    }
};

void prepare(Rig& rig)
{
    IDirect3DDevice3* d = rig.device;
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    ASSERT_EQ(rig.clear(0), D3D_OK);
}

void expectCoveredOnce(const std::vector<uint32_t>& pixels, const Rig& rig, const Grid& g)
{
    size_t wrong = 0;
    for (unsigned y = 0; y < rig.height; ++y)
        for (unsigned x = 0; x < rig.width; ++x) {
            const bool inGrid = x >= g.left && x < g.left + g.width && y >= g.top && y < g.top + g.height;
            const uint32_t expected = inGrid ? 0x010101u : 0u;
            if ((pixels[y * rig.width + x] & 0xFFFFFF) != expected && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " holds " << std::hex << pixels[y * rig.width + x];
        }
    EXPECT_EQ(wrong, 0u);
}

class GridTest : public testing::TestWithParam<std::pair<unsigned, unsigned>> {};

TEST_P(GridTest, ListsStripsAndVertexBuffersCoverEachPixelOnce)
{
    Rig rig(640, 480, 32);
    const Grid grid(640, 480, GetParam().first, GetParam().second);
    IDirect3DDevice3* d = rig.device;

    prepare(rig);
    std::vector<TLVertex> list = grid.list();
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (size_t done = 0; done < list.size(); done += 60000) {
        const DWORD n = static_cast<DWORD>(std::min<size_t>(60000, list.size() - done));
        ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, &list[done], n,
                                   D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS),
                  D3D_OK);
    }
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const auto listImage = rig.readBack();
    expectCoveredOnce(listImage, rig, grid);

    prepare(rig);
    std::vector<TLVertex> lattice = grid.lattice();
    std::vector<WORD> indices = grid.stripIndices();
    const unsigned length = grid.columns + 1;
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    for (unsigned s = 0; s < grid.cellRows; ++s)
        ASSERT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, &lattice[s * length], 2 * length,
                                          indices.data(), 2 * length, D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS),
                  D3D_OK);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    EXPECT_TRUE(rig.readBack() == listImage) << "strips differ from the list";

    prepare(rig);
    D3DVERTEXBUFFERDESC vbd{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY,
                            D3DFVF_TLVERTEX, static_cast<DWORD>(list.size())};
    IDirect3DVertexBuffer* vb = nullptr;
    ASSERT_EQ(rig.d3d->CreateVertexBuffer(&vbd, &vb, D3DDP_DONOTCLIPINFO, nullptr), D3D_OK);
    void* memory = nullptr;
    DWORD size = 0;
    ASSERT_EQ(vb->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &memory, &size), D3D_OK);
    ASSERT_EQ(size, list.size() * sizeof(TLVertex));
    std::memcpy(memory, list.data(), size);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    // The first two triangles through an index list, the rest straight from the buffer.
    WORD first[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_EQ(d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, first, 6, 0x1C), D3D_OK);
    ASSERT_EQ(d->DrawPrimitiveVB(D3DPT_TRIANGLELIST, vb, 6, static_cast<DWORD>(list.size() - 6), 0x1C), D3D_OK);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    EXPECT_TRUE(rig.readBack() == listImage) << "vertex buffer differs from the list";
    vb->Release();
}

// The polygon test's smallest and largest cells and a tall one.
INSTANTIATE_TEST_SUITE_P(Cells, GridTest, testing::Values(std::pair{3u, 3u}, std::pair{5u, 8u}, std::pair{50u, 40u}));

TEST(Draw, CullingJudgesWindingOnScreenWithYDown)
{
    Rig rig(640, 480, 32);
    // Clockwise on screen: right along the top, then down-left.
    TLVertex clockwise[3] = {{10, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                             {100, 10, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                             {10, 100, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
    IDirect3DDevice3* d = rig.device;
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    for (auto [cull, drawn] : {std::pair{D3DCULL_CCW, true}, {D3DCULL_CW, false}, {D3DCULL_NONE, true}}) {
        ASSERT_EQ(rig.clear(0), D3D_OK);
        d->SetRenderState(D3DRENDERSTATE_CULLMODE, cull);
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        ASSERT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, clockwise, 3, 0), D3D_OK);
        ASSERT_EQ(d->EndScene(), D3D_OK);
        EXPECT_EQ((rig.readBack()[20 * 640 + 20] & 0xFFFFFF) != 0, drawn) << "cull mode " << cull;
    }
}

// How a test draws a triangle list: from user memory or, indexed, from a vertex buffer. Each
// call records whether GL clamped depth for it.
struct ListDrawer {
    Rig& rig;
    bool fromBuffer;
    std::vector<bool> clamped;

    // Draws `indices` of `vertices` (all of them in order when empty) in one call.
    void draw(const std::vector<TLVertex>& vertices, std::vector<WORD> indices = {})
    {
        IDirect3DDevice3* d = rig.device;
        dx6::setDrawRecorder([this](dx6::RecordedDraw&& draw) { clamped.push_back(draw.depthClamp); });
        if (indices.empty())
            for (size_t i = 0; i < vertices.size(); ++i)
                indices.push_back(static_cast<WORD>(i));
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        if (fromBuffer) {
            D3DVERTEXBUFFERDESC description{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY, D3DFVF_TLVERTEX,
                                            static_cast<DWORD>(vertices.size())};
            IDirect3DVertexBuffer* vb = nullptr;
            ASSERT_EQ(rig.d3d->CreateVertexBuffer(&description, &vb, D3DDP_DONOTCLIPINFO, nullptr), D3D_OK);
            void* memory = nullptr;
            ASSERT_EQ(vb->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &memory, nullptr), D3D_OK);
            std::memcpy(memory, vertices.data(), vertices.size() * sizeof(TLVertex));
            ASSERT_EQ(vb->Unlock(), D3D_OK);
            EXPECT_EQ(d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, indices.data(),
                                                static_cast<DWORD>(indices.size()), 0),
                      D3D_OK);
            vb->Release();
        } else {
            std::vector<TLVertex> list;
            for (WORD i : indices)
                list.push_back(vertices[i]);
            EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, list.data(),
                                       static_cast<DWORD>(list.size()), D3DDP_DONOTCLIP),
                      D3D_OK);
        }
        ASSERT_EQ(d->EndScene(), D3D_OK);
        dx6::setDrawRecorder({});
    }
};

size_t differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t differing = a.size() != b.size() ? a.size() + b.size() : 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        differing += a[i] != b[i];
    return differing;
}

void prepareOpaque(Rig& rig, DWORD zFunction)
{
    IDirect3DDevice3* d = rig.device;
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRENDERSTATE_ZFUNC, zFunction);
}

// A depth outside [0, 1], at one corner or all three, is clamped, never clipped: the triangle
// covers what it covers at depths within, and where its depth passes 1 (or 0) it holds 1 (0).
TEST(Draw, DepthOutsideZeroToOneIsClampedNotClipped)
{
    Rig rig(640, 480, 32);
    constexpr uint32_t kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
    auto triangle = [](float z0, float z1, float z2, uint32_t colour) {
        return std::vector<TLVertex>{{10, 10, z0, 1, colour, 0, 0, 0}, {300, 10, z1, 1, colour, 0, 0, 0},
                                     {10, 300, z2, 1, colour, 0, 0, 0}};
    };
    // A probe over the whole target at one depth, drawn where the depth buffer holds it.
    auto probe = [&](ListDrawer& drawer, float z) {
        prepareOpaque(rig, D3DCMP_EQUAL);
        drawer.draw({{0, 0, z, 1, kBlue, 0, 0, 0}, {640, 0, z, 1, kBlue, 0, 0, 0}, {0, 480, z, 1, kBlue, 0, 0, 0},
                     {640, 0, z, 1, kBlue, 0, 0, 0}, {640, 480, z, 1, kBlue, 0, 0, 0}, {0, 480, z, 1, kBlue, 0, 0, 0}});
    };
    struct Case {
        float z[3];
        float clampedTo;  // the depth held at the first corner
    };
    for (bool fromBuffer : {false, true})
        for (const Case& c : {Case{{1.5f, 1.5f, 1.5f}, 1.0f}, Case{{3.0f, 0.5f, 0.5f}, 1.0f},
                              Case{{-2.0f, 0.5f, 0.5f}, 0.0f}}) {
            SCOPED_TRACE(testing::Message() << (fromBuffer ? "vertex buffer" : "user memory") << ", first corner z "
                                            << c.z[0]);
            ListDrawer drawer{rig, fromBuffer, {}};
            prepareOpaque(rig, D3DCMP_ALWAYS);
            ASSERT_EQ(rig.clear(0), D3D_OK);
            drawer.draw(triangle(0.5f, 0.5f, 0.5f, kGreen));
            const auto within = rig.readBack();
            ASSERT_EQ(rig.clear(0), D3D_OK);
            drawer.draw(triangle(c.z[0], c.z[1], c.z[2], kGreen));
            EXPECT_EQ(differingPixels(rig.readBack(), within), 0u);
            probe(drawer, c.clampedTo);
            const auto probed = rig.readBack();
            EXPECT_EQ(probed[15 * 640 + 15] & 0xFFFFFF, 0x0000FFu);
            // Past the middle of the far edge, the depth is well within (1.5 throughout: clamped).
            EXPECT_EQ(probed[150 * 640 + 150] & 0xFFFFFF, c.z[1] == 1.5f ? 0x0000FFu : 0x00FF00u);
            EXPECT_EQ(drawer.clamped, (std::vector<bool>{false, true, false}));
        }
}

// Depths within [0, 1] go without the clamp, which changes no pixel and no depth: the same
// triangles drawn with it (a draw with one more, empty triangle beyond 1) give the same picture,
// and then pass an equal-depth test drawn without it everywhere. The depths include 0 and 1,
// and the corners' w varies, so that perspective division rounds.
class InRangeDepthTest : public testing::TestWithParam<std::pair<unsigned, bool>> {};

TEST_P(InRangeDepthTest, DrawsTheSamePictureAndDepthsWithoutTheClamp)
{
    const auto [zBits, fromBuffer] = GetParam();
    Rig rig(640, 480, 32, nullptr, false, zBits);
    constexpr unsigned kColumns = 15, kRows = 11;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<TLVertex> lattice;
    for (unsigned r = 0; r <= kRows; ++r)
        for (unsigned c = 0; c <= kColumns; ++c) {
            const unsigned i = r * (kColumns + 1) + c;
            const float z = i % 7 == 0 ? 1.0f : i % 5 == 0 ? 0.0f : static_cast<float>(next() % 4097) / 4096.0f;
            const float rhw = 0.05f + static_cast<float>(next() % 1000) / 250.0f;
            lattice.push_back({20.0f + 40.0f * c, 20.0f + 40.0f * r, z, rhw, 0xFF000000u | next(), 0, 0, 0});
        }
    std::vector<WORD> indices;
    for (unsigned r = 0; r < kRows; ++r)
        for (unsigned c = 0; c < kColumns; ++c) {
            const auto corner = static_cast<WORD>(r * (kColumns + 1) + c), below = static_cast<WORD>(corner + kColumns + 1);
            indices.insert(indices.end(), {corner, static_cast<WORD>(corner + 1), below, static_cast<WORD>(corner + 1),
                                           static_cast<WORD>(below + 1), below});
        }
    // The empty triangle beyond 1 in a block of vertices of its own.
    const size_t beyond = (lattice.size() + 15) / 16 * 16;
    lattice.resize(beyond, lattice.back());
    lattice.insert(lattice.end(), 3, TLVertex{320, 240, 2.0f, 1, 0xFFFFFFFF, 0, 0, 0});
    std::vector<WORD> withEmpty = indices;
    for (size_t i = beyond; i < lattice.size(); ++i)
        withEmpty.push_back(static_cast<WORD>(i));

    ListDrawer drawer{rig, fromBuffer, {}};
    prepareOpaque(rig, D3DCMP_ALWAYS);
    ASSERT_EQ(rig.clear(0), D3D_OK);
    drawer.draw(lattice, indices);
    const auto unclamped = rig.readBack();
    ASSERT_EQ(rig.clear(0), D3D_OK);
    drawer.draw(lattice, withEmpty);
    EXPECT_EQ(differingPixels(rig.readBack(), unclamped), 0u);
    for (TLVertex& v : lattice)
        v.diffuse = 0xFFFFFFFF;
    prepareOpaque(rig, D3DCMP_EQUAL);
    drawer.draw(lattice, indices);
    const auto probed = rig.readBack();
    size_t differing = 0;
    for (unsigned y = 20; y < 20 + 40 * kRows; ++y)
        for (unsigned x = 20; x < 20 + 40 * kColumns; ++x)
            differing += (probed[y * 640 + x] & 0xFFFFFF) != 0xFFFFFFu;
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(drawer.clamped, (std::vector<bool>{false, true, false}));
}

INSTANTIATE_TEST_SUITE_P(ZBuffers, InRangeDepthTest,
                         testing::Values(std::pair{16u, false}, std::pair{24u, true}, std::pair{32u, false},
                                         std::pair{32u, true}));

// The rig prepared with blending off, and a vertex buffer of that many pre-transformed vertices.
void prepareUnblended(Rig& rig, DWORD vertices, IDirect3DVertexBuffer*& vb)
{
    prepare(rig);
    rig.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    D3DVERTEXBUFFERDESC description{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY, D3DFVF_TLVERTEX, vertices};
    ASSERT_EQ(rig.d3d->CreateVertexBuffer(&description, &vb, D3DDP_DONOTCLIPINFO, nullptr), D3D_OK);
}

// A vertex buffer goes to GL in the parts that draws read after a lock: whatever part a draw
// reads, it shows what the last lock wrote there.
TEST(VertexBuffers, EveryDrawShowsWhatTheLastLockWrote)
{
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    constexpr DWORD kVertices = 1024;
    IDirect3DVertexBuffer* vb = nullptr;
    ASSERT_NO_FATAL_FAILURE(prepareUnblended(rig, kVertices, vb));
    // Quad k: vertices 4k..4k+3, a 16-pixel square in cell k of a 32-pixel grid.
    auto write = [&](std::initializer_list<std::pair<unsigned, uint32_t>> quads) {
        void* memory = nullptr;
        ASSERT_EQ(vb->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &memory, nullptr), D3D_OK);
        for (auto [k, colour] : quads) {
            const float x = (k % 20) * 32.0f, y = (k / 20) * 32.0f;
            auto* v = static_cast<TLVertex*>(memory) + 4 * k;
            for (unsigned corner = 0; corner < 4; ++corner)
                v[corner] = {x + 16.0f * (corner & 1), y + 16.0f * (corner >> 1), 0.5f, 1.0f, colour, 0, 0.0f, 0.0f};
        }
        ASSERT_EQ(vb->Unlock(), D3D_OK);
    };
    auto drawIndexed = [&](unsigned k) {
        WORD indices[6] = {};
        for (unsigned i = 0; i < 6; ++i)
            indices[i] = static_cast<WORD>(4 * k + std::array<unsigned, 6>{0, 1, 3, 0, 3, 2}[i]);
        EXPECT_EQ(d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, indices, 6, 0), D3D_OK);
    };
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    write({{0, 0xFFFF0000}, {40, 0xFF00FF00}, {255, 0xFF808080}});
    drawIndexed(0);
    EXPECT_EQ(d->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, vb, 160, 4, 0), D3D_OK);
    write({{0, 0xFF0000FF}, {41, 0xFFFFFFFF}, {100, 0xFF00FFFF}, {200, 0xFFFFFF00}});  // quad 0 rewritten after it was drawn
    drawIndexed(0);
    drawIndexed(41);
    drawIndexed(255);  // the last vertices, written before the second lock
    // Twelve indices, two quads far apart: eight are compared at once, four one by one.
    WORD two[12] = {};
    for (unsigned i = 0; i < 12; ++i)
        two[i] = static_cast<WORD>(4 * (i < 6 ? 200 : 100) + std::array<unsigned, 6>{0, 1, 3, 0, 3, 2}[i % 6]);
    EXPECT_EQ(d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, two, 12, 0), D3D_OK);
    // Beyond the vertices, at the end of a short list or in the first eight of a longer one
    // (above 0x7FFF too).
    WORD beyond[3] = {0, 1, kVertices};
    EXPECT_EQ(d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, beyond, 3, 0), DDERR_INVALIDPARAMS);
    WORD beyondLong[9] = {0, 1, 2, 0x9C40, 1, 2, 0, 1, 2};
    EXPECT_EQ(d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, beyondLong, 9, 0), DDERR_INVALIDPARAMS);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const auto pixels = rig.readBack();
    auto cell = [&](unsigned k) { return pixels[((k / 20) * 32 + 8) * 640 + (k % 20) * 32 + 8] & 0xFFFFFF; };
    EXPECT_EQ(cell(0), 0x0000FFu);
    EXPECT_EQ(cell(40), 0x00FF00u);
    EXPECT_EQ(cell(41), 0xFFFFFFu);
    EXPECT_EQ(cell(255), 0x808080u);
    EXPECT_EQ(cell(100), 0x00FFFFu);
    EXPECT_EQ(cell(200), 0xFFFF00u);
    vb->Release();
}

// A draw reaching blocks on both sides of a 64-block boundary, some of them loaded since the last
// lock by an earlier draw, loads the others: every quad shows the last lock's colour.
TEST(VertexBuffers, ADrawAcrossLoadedAndStaleBlocksShowsTheLastLock)
{
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    IDirect3DVertexBuffer* vb = nullptr;
    ASSERT_NO_FATAL_FAILURE(prepareUnblended(rig, 2048, vb));
    // Quads 240 to 279 (vertices 960 to 1119, blocks 60 to 69 of 16 vertices), quad k in cell
    // k - 240 of a 32-pixel grid.
    constexpr unsigned kFirst = 240, kQuads = 40;
    auto write = [&](uint32_t colour) {
        void* memory = nullptr;
        ASSERT_EQ(vb->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &memory, nullptr), D3D_OK);
        for (unsigned k = kFirst; k < kFirst + kQuads; ++k) {
            const float x = ((k - kFirst) % 20) * 32.0f, y = ((k - kFirst) / 20) * 32.0f;
            auto* v = static_cast<TLVertex*>(memory) + 4 * k;
            for (unsigned corner = 0; corner < 4; ++corner)
                v[corner] = {x + 16.0f * (corner & 1), y + 16.0f * (corner >> 1), 0.5f, 1.0f, colour, 0, 0.0f, 0.0f};
        }
        ASSERT_EQ(vb->Unlock(), D3D_OK);
    };
    auto draw = [&](unsigned from, unsigned quads) {
        std::vector<WORD> indices;
        for (unsigned k = from; k < from + quads; ++k)
            for (unsigned corner : {0u, 1u, 3u, 0u, 3u, 2u})
                indices.push_back(static_cast<WORD>(4 * k + corner));
        EXPECT_EQ(d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, indices.data(), static_cast<DWORD>(indices.size()), 0),
                  D3D_OK);
    };
    struct Case {
        uint32_t colour;
        unsigned loadedFrom, loadedQuads;  // drawn first
    };
    // A block in the middle of the draw, the first block past the boundary and the first of the
    // draw; every block before the boundary, so that the stale ones all lie past it.
    for (const Case& c : {Case{0xFFFF0000u, 262, 1}, Case{0xFF00FF00u, 256, 1}, Case{0xFF0000FFu, 243, 1},
                          Case{0xFFFFFFFFu, 240, 16}}) {
        SCOPED_TRACE(testing::Message() << "quads " << c.loadedFrom << " to " << c.loadedFrom + c.loadedQuads - 1
                                        << " drawn first");
        const uint32_t colour = c.colour;
        write(colour);
        ASSERT_EQ(rig.clear(0), D3D_OK);
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        draw(c.loadedFrom, c.loadedQuads);
        draw(kFirst, kQuads);
        ASSERT_EQ(d->EndScene(), D3D_OK);
        const auto pixels = rig.readBack();
        for (unsigned cell = 0; cell < kQuads; ++cell)
            EXPECT_EQ(pixels[((cell / 20) * 32 + 8) * 640 + (cell % 20) * 32 + 8] & 0xFFFFFF, colour & 0xFFFFFF)
                << "quad " << kFirst + cell;
    }
    vb->Release();
}

// GL keeps a few index lists at once: lists drawn in turn, more of them than it keeps, each
// still draws its own triangles when it comes back, whether it was kept or evicted.
TEST(VertexBuffers, AlternatingIndexListsEachDrawTheirOwnTriangles)
{
    Rig rig(640, 480, 32);
    IDirect3DDevice3* d = rig.device;
    constexpr unsigned kLists = 7;
    IDirect3DVertexBuffer* vb = nullptr;
    ASSERT_NO_FATAL_FAILURE(prepareUnblended(rig, 4 * (kLists + 1), vb));
    // Quad k: vertices 4k..4k+3, a 16-pixel square in cell k of a 32-pixel row, coloured by round.
    auto write = [&](uint32_t round) {
        void* memory = nullptr;
        ASSERT_EQ(vb->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &memory, nullptr), D3D_OK);
        for (unsigned k = 0; k <= kLists; ++k)
            for (unsigned corner = 0; corner < 4; ++corner)
                static_cast<TLVertex*>(memory)[4 * k + corner] = {
                    k * 32.0f + 16.0f * (corner & 1), 16.0f * (corner >> 1), 0.5f, 1.0f, 0xFF000000u | round << 16 | k, 0,
                    0.0f, 0.0f};
        ASSERT_EQ(vb->Unlock(), D3D_OK);
    };
    // List k: quad 0 and quad k + 1, so that no two lists are alike after rebasing.
    auto draw = [&](unsigned k) {
        WORD indices[12] = {};
        for (unsigned i = 0; i < 12; ++i)
            indices[i] = static_cast<WORD>(4 * (i < 6 ? 0 : k + 1) + std::array<unsigned, 6>{0, 1, 3, 0, 3, 2}[i % 6]);
        EXPECT_EQ(d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb, indices, 12, 0), D3D_OK);
    };
    ASSERT_EQ(rig.clear(0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    write(1);
    for (unsigned k = 0; k < kLists; ++k)
        draw(k);
    write(2);
    for (unsigned k = kLists; k-- > 0;)
        draw(k);
    ASSERT_EQ(d->EndScene(), D3D_OK);
    const auto pixels = rig.readBack();
    for (unsigned k = 0; k <= kLists; ++k)
        EXPECT_EQ(pixels[8 * 640 + k * 32 + 8] & 0xFFFFFF, 2u << 16 | k) << "quad " << k;
    vb->Release();
}

TEST(Draw, RefusesCallsOutsideASceneAndIndicesBeyondTheVertices)
{
    Rig rig(640, 480, 16);
    TLVertex v[3] = {};
    WORD indices[3] = {0, 1, 3};
    IDirect3DDevice3* d = rig.device;
    EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(d->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    EXPECT_EQ(d->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, indices, 3, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, 0x002 /* untransformed */, v, 3, 0), D3DERR_INVALIDVERTEXTYPE);
    EXPECT_EQ(d->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(7), D3DFVF_TLVERTEX, v, 3, 0), D3DERR_INVALIDPRIMITIVETYPE);
    EXPECT_EQ(d->EndScene(), D3D_OK);
}

}  // namespace

#include "qe_core/P_Map.h"
#include "qe_core/P_Material.h"
#include "qe_core/P_VertexBuffer.h"
#include "yr_core/R_Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

std::vector<P_Material*> allMaterials()
{
    std::vector<P_Material*> list;
    for (P_Material* m = P_Material::getFirstMaterial(); m; m = P_Material::getNextMaterial(m))
        list.push_back(m);
    return list;
}

}  // namespace

TEST(MaterialLayers, KeepTheOrderTheyWereAddedIn)
{
    P_Map map(4, 4);
    P_Material material;
    material.init(2, 3, 1);
    material.addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_DEFAULT, P_Map::BITS_32, 0);
    material.addShadingLayer(P_Material::SHADING_DIFFUSE_MULTIPLY, 1);
    material.addTextureLayer(1, 2, P_Material::BLEND_MULTIPLY, P_Material::FILTER_TRILINEAR, P_Map::BITS_16, 1);
    material.addSolidLayer(0, P_Material::BLEND_ADD);
    material.setTexture(1, &map);
    material.setSolid(0, G_Color(10, 20, 30, 40));

    const auto& layers = material.getLayers();
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0].kind, P_Material::LAYER_TEXTURE);
    EXPECT_EQ(layers[0].filter, P_Material::m_defaultFilter);  // 0 takes the default
    EXPECT_EQ(layers[1].kind, P_Material::LAYER_SHADING);
    EXPECT_EQ(layers[1].shading, 0x40000u);
    EXPECT_EQ(layers[2].index, 1);
    EXPECT_EQ(layers[2].coordinateSet, 2);
    EXPECT_EQ(layers[2].blending, 0x400000u);
    EXPECT_EQ(layers[2].filter, 0x6000000u);
    EXPECT_EQ(layers[2].addressMode, 1u);
    EXPECT_EQ(layers[3].kind, P_Material::LAYER_SOLID);
    EXPECT_EQ(layers[3].blending, 0x200000u);
    EXPECT_EQ(material.getTexture(1), &map);
    EXPECT_EQ(material.getTexture(0), nullptr);
    EXPECT_EQ(material.getSolid(0), G_Color(10, 20, 30, 40));
    EXPECT_TRUE(material.hasTextureCoordinates());

    // A copy is a separate material with the same layers.
    P_Material copy(material);
    EXPECT_EQ(copy.getLayers().size(), 4u);
    EXPECT_EQ(copy.getTexture(1), &map);

    // init starts over.
    material.init(0, 0, 0);
    EXPECT_TRUE(material.getLayers().empty());
    EXPECT_FALSE(material.hasTextureCoordinates());
}

// A renderer fetches the records of materials it is about to draw, whatever state they are in:
// a layer without a map, a map without a device copy, no validation yet.
TEST(MaterialPrefetch, FollowsOnlyTheLinksAMaterialHas)
{
    P_Map map(4, 4);
    P_Material material;
    material.init(2, 2, 1);
    material.addTextureLayer(0, 0, P_Material::BLEND_COPY, P_Material::FILTER_DEFAULT, P_Map::BITS_32, 0);
    material.addTextureLayer(1, 1, P_Material::BLEND_MULTIPLY, P_Material::FILTER_DEFAULT, P_Map::BITS_32, 0);
    material.addSolidLayer(0, P_Material::BLEND_ADD);
    material.setTexture(1, &map);
    for (int link = 0; link < P_Material::PREFETCH_LINKS; ++link)
        material.prefetchForDraw(link);
    EXPECT_EQ(material.getTexture(0), nullptr);
    EXPECT_EQ(material.getTexture(1), &map);
    EXPECT_EQ(material.getDeviceMaterialInfo(), nullptr);
}

TEST(MaterialLayers, RefuseWhatInitDidNotDeclare)
{
    P_Material material;
    material.init(1, 1, 1);
    const std::function<void()> refused[] = {
        [&] { material.addTextureLayer(1, 0, 0, 0, 1, 0); },              // texture layer 1 of 1
        [&] { material.addTextureLayer(0, 1, 0, 0, 1, 0); },              // coordinate set 1 of 1
        [&] { material.addTextureLayer(0, 0, 0x300000, 0, 1, 0); },       // no such blending
        [&] { material.addTextureLayer(0, 0, 0, 0x8000000, 1, 0); },      // no such filter
        [&] { material.addSolidLayer(1, 0); },
        [&] { material.addShadingLayer(0x80000, 0); },
        [&] { material.setTexture(-1, nullptr); },
        [&] { material.setSolid(2, G_Color()); },
        [&] { material.init(9, 0, 0); },
    };
    for (const auto& call : refused)
        EXPECT_THROW(call(), R_Exception*);
    EXPECT_TRUE(material.getLayers().empty());
    // Every blending value the engine knows is taken.
    for (uint32_t blending : {0x0u, 0x200000u, 0x400000u, 0x600000u, 0x800000u, 0xA00000u})
        material.addTextureLayer(0, 0, blending, 0, 1, 0);
    EXPECT_EQ(material.getLayers().size(), 6u);

    // Up to eight sets may be declared, but a layer can only take one the vertices hold.
    P_Material manySets;
    manySets.init(1, 8, 0);
    manySets.addTextureLayer(0, P_VertexBuffer::MAX_UV_SETS - 1, 0, 0, 1, 0);
    EXPECT_THROW(manySets.addTextureLayer(0, P_VertexBuffer::MAX_UV_SETS, 0, 0, 1, 0), R_Exception*);
    EXPECT_EQ(manySets.getLayers().size(), 1u);
}

// No highlight until a specular colour is given; the power is the highlight formula's divisor
// near the pole, so only a positive number is taken.
TEST(MaterialSpecular, TakesOnlyPositivePowersAndIsCopied)
{
    P_Material material;
    EXPECT_EQ(material.getSpecularColor(), G_FColor(0, 0, 0, 0));
    material.setSpecularColor(G_FColor(255, 128, 0, 255));
    material.setSpecularPower(12.5f);
    for (float power : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_THROW(material.setSpecularPower(power), R_Exception*) << power;
    EXPECT_EQ(material.getSpecularPower(), 12.5f);

    P_Material copy(material);
    P_Material assigned;
    assigned = material;
    for (const P_Material* m : {&copy, &assigned}) {
        EXPECT_EQ(m->getSpecularColor(), G_FColor(255, 128, 0, 255));
        EXPECT_EQ(m->getSpecularPower(), 12.5f);
    }
}

TEST(MaterialRegistry, WalksLiveMaterialsInCreationOrder)
{
    const std::vector<P_Material*> before = allMaterials();
    auto a = std::make_unique<P_Material>();
    auto b = std::make_unique<P_Material>();
    auto c = std::make_unique<P_Material>(*a);
    std::vector<P_Material*> expected = before;
    expected.insert(expected.end(), {a.get(), b.get(), c.get()});
    EXPECT_EQ(allMaterials(), expected);

    b.reset();
    expected.erase(expected.end() - 2);
    EXPECT_EQ(allMaterials(), expected);
    c.reset();
    a.reset();
    EXPECT_EQ(allMaterials(), before);
}

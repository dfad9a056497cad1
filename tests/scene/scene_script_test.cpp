// Scene scripts over the box model's files on the null driver (with the geometry plug-in, so
// that items render): the parse walk, the configuration errors with their texts, and a scripted
// item checked at chosen frames (syncs, fades, flashes, hides, level of detail, transitions).
#include "BoxFiles.h"
#include "LevelContent.h"
#include "ParticleContent.h"
#include "RenderDevice.h"
#include "SceneFixtures.h"
#include "VertexPipeline.h"
#include "Writer3DS.h"
#include "PictureWriters.h"
#include "WriterQZS.h"

#include <scene/LensEffects.h>
#include <scene/ScriptBlocks.h>
#include <scene/ScriptLoader.h>
#include <scene/keyframe/KF_VirtualObject.h>
#include <scene/particles/PS_ParticleSystem.h>
#include <scene/portal/PortalWorld.h>

#include <qe_core/P_Camera.h>
#include <qe_core/P_Device.h>
#include <qe_core/P_Iterators.h>
#include <qe_core/P_Mesh.h>
#include <qe_core/P_PointLight.h>
#include <qe_core/P_Scene.h>
#include <yr_core/R_File.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// One [Animation] item with the given blocks after its [Properties], which take `properties`
// as extra key lines.
// One [Animation] item with the given blocks after its [Properties], which take `properties`
// as extra key lines (StartCamera is cam unless they name another).
std::string item(const std::string& blocks, const std::string& properties = "", const char* name = "animation_test")
{
    // The search is for the exact text "StartCamera =", so a StartCameraIndex line doesn't count
    // as naming a camera: with "StartCameraIndex = 5" the item still gets "StartCamera = cam". A
    // key written without the space before the equals sign would end up beside the default line
    // instead of replacing it.
    const std::string camera = properties.find("StartCamera =") == std::string::npos ? "StartCamera = cam\n" : "";
    // The result is a complete block, so it can itself be passed as `blocks` to make a child
    // animation, as item(item(...)) does in the refusal cases.
    return std::string("[") + name + "]\n{\n[properties]\n{\nObjectDirectory = objects\\box\n" + camera + properties
           + "}\n" + blocks + "}\n";
}

// Lens and glow pictures in gfx/, as the scene folder of a lit item holds them.
void writeLensPictures(const TempFolder& folder)
{
    G_Image picture(8, 8);
    for (unsigned i = 0; i < 64; ++i)
        picture.getPixels()[i] = G_Color(200, 180, 120);
    // One picture goes out in both formats, so each name written below exists as .tga and as .pcx
    // with the same content.
    const std::vector<uint8_t> tga = writeTga(picture, TgaLayout{.withAlpha = false}), pcx = writePcx24(picture);
    fs::create_directories(folder.path() + "/gfx");
    // Eleven lens pictures match the reflections numbered 0 to 10 in the lens test, and the four
    // glow pictures below match the glow frame that wraps at 4 there.
    for (int i = 0; i < 11; ++i) {
        folder.write("gfx/lens" + std::to_string(i) + ".tga", tga);
        folder.write("gfx/lens" + std::to_string(i) + ".pcx", pcx);
    }
    for (int i = 0; i < 4; ++i) {
        folder.write("gfx/glow00" + std::to_string(i) + ".tga", tga);
        folder.write("gfx/glow00" + std::to_string(i) + ".pcx", pcx);
    }
}

// The device and driver are opened once and shared by the suite, while the folder, overlay and
// loader are new for each test. Members are destroyed in reverse order, so m_loader goes first,
// while the overlay it points to and the folder still exist. Keep it declared last.
class SceneScript : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(openRenderDevice(QZ_DIST_DIR, device));
        // Every driver is visited without a break, so the last one with the null driver's ID is
        // kept. If there is none, the pointer stays null and the assertion below stops the setup
        // before it is used.
        for (P_Driver* d = device->getFirstDriver(); d; d = device->getNextDriver(d))
            if (d->getID() == P_Driver::NullDriver)
                driver = d;
        ASSERT_NE(driver, nullptr);
        driver->init();
        // The 640 by 480 mode matters to the results: the lens test expects its centre at 320,
        // 240. The mode is set after init, and the matching CPU driver is asked for only once the
        // mode stands.
        driver->setFullscreenMode(nullptr, 640, 480, 32, 2, 0, driver->DRV_getZBufferFormat(), 0);
        ASSERT_EQ(device->initMatchingCPUDriver(), 1);
    }

    static void TearDownTestSuite()
    {
        // Teardown undoes the setup backwards: display mode, driver, then the device that the
        // driver was obtained from.
        driver->restoreDisplayMode();
        driver->deinit();
        closeRenderDevice(device);
    }

    SceneScript()
    {
        // The box files are first written to the folder's root and then moved into objects/box,
        // the directory that item() names as ObjectDirectory. The target directory has to exist
        // before the renames, since a rename doesn't create it.
        writeBoxFiles(m_folder);
        const fs::path box = fs::path(m_folder.path()) / "objects" / "box";
        fs::create_directories(box);
        for (const char* name : {"box.3ds", "box.qzs", "box.vue", "textures"})
            fs::rename(fs::path(m_folder.path()) / name, box / name);
        // Three levels for the lid, named lvl_1 to lvl_3.
        SceneModel levels = boxModel();
        // Only the first mesh is kept, as the pattern for the levels. The loop appends three
        // renamed copies behind it, and the erase afterwards removes the pattern itself, leaving
        // exactly the three levels. Erasing it earlier would take away what front() copies from.
        levels.meshes.resize(1);
        for (int k = 1; k <= 3; ++k) {
            levels.meshes.push_back(levels.meshes.front());
            levels.meshes.back().name = "lvl_" + std::to_string(k);
        }
        levels.meshes.erase(levels.meshes.begin());
        m_folder.write("objects/box/lod.3ds", write3DS(levels));
        m_folder.write("objects/box/lod.qzs", writeQZS(levels));
        // Three animation slots play the same path at 10, 20 and 5 frames per second. Several
        // expected values rest on this: "7 out of 3" on the number of slots, 1.25 frames per
        // update on slot 0's rate, and the 2.5 frames of the late sync on slot 1's.
        const std::string slots = "[geometry] {\n3ds = box\n}\n"
                                  "[animation] {\nindex = 0\nvue = box\nfps = 10\nremovelights = FALSE\nremovecamera = FALSE\n}\n"
                                  "[animation] {\nindex = 1\nvue = box\nfps = 20\nremovecamera = FALSE\n}\n"
                                  "[animation] {\nindex = 2\nvue = box\nfps = 5\nremovecamera = FALSE\n}\n"
                                  "[materials] {\n[source] {\nqzs = box\ntextures = textures\\\n}\n[apply] {\nobject = *\n}\n}\n";
        // The objects cam, cam2 and boxes are built from the same slots, so each has its own Box
        // and Lid meshes. The fourth, lod_levels, has geometry and materials but no animation and
        // only supplies the level meshes.
        m_folder.write("objects/box/box.kf", "[cam] {\n" + slots + "}\n[cam2] {\n" + slots + "}\n[boxes] {\n" + slots
                                                 + "}\n[lod_levels] {\n[geometry] {\n3ds = lod\n}\n[materials] {\n"
                                                   "[source] {\nqzs = lod\ntextures = textures\\\n}\n"
                                                   "[apply] {\nobject = *\n}\n}\n}\n");
    }

    // A loader over the script text, its first item loaded.
    ScriptLoader& load(const std::string& text)
    {
        // Each call overwrites scene.txt and replaces the loader. A second call in one test
        // therefore leaves pointers and references from the first load dangling, including those
        // from first(), object() and mesh().
        m_folder.write("scene.txt", text);
        m_loader = std::make_unique<ScriptLoader>("scene.txt");
        // The overlay is handed over before the scene loads, and it belongs to the fixture, so
        // tests can still read its colour, blend and owner after the loader has taken it out of
        // the scene.
        m_loader->transitionOverlay = &m_overlay;
        m_loader->loadScene(first());
        return *m_loader;
    }

    // The script needs at least one item, because front() on an empty list is undefined. The
    // loader keeps ownership; the pointer is good only as long as m_loader holds this script.
    ScriptLoader::demoItem* first() { return m_loader->getItems().front().get(); }
    // The result of the lookup is dereferenced unchecked, so the name must be that of an object in
    // the loaded item.
    ScriptLoader::stObject& object(const char* name) { return *ScriptLoader::findObject(first(), name); }
    // Names are compared exactly here, so tests ask for "Lid" and "Box", while the scripts reach
    // the same meshes as "lid" and "box". A wrong name throws, which fails the test instead of
    // giving it a null reference.
    P_Mesh& mesh(const char* objectName, const char* meshName)
    {
        KF::KF_VirtualObject& o = *object(objectName).object;
        for (P_VirtualObject* m = o.getFirstMesh(); m; m = o.getNextMesh())
            if (std::string(m->getName()) == meshName)
                return dynamic_cast<P_Mesh&>(*m);
        throw std::runtime_error("no mesh");
    }
    // One default step is 0.125 s, which is 1.25 frames at slot 0's 10 frames per second, so
    // update 4 ends at frame 5 and update 8 at frame 10. Both numbers are exact in binary, so no
    // rounding builds up over many steps. Tests read the result as 0 while the item runs and 1
    // once it has ended.
    int step(float dt = 0.125f) { return m_loader->update(first(), dt, 0); }

    static inline P_Device* device = nullptr;
    static inline P_Driver* driver = nullptr;
    TempFolder m_folder;
    Glare m_overlay;
    std::unique_ptr<ScriptLoader> m_loader;
};

TEST_F(SceneScript, ParseWalkBuildsItemsInScriptOrder)
{
    m_folder.write("walk.txt", "[animation_a] {\n[properties] {\nObjectDirectory = x\nStartCamera = c\n}\n"
                               "[animation_child] {\n[sync] { }\n[sync] { }\n}\n"
                               "[misc] { }\n[flash1] { }\n[flash2] { }\n[flash3] { }\n"
                               "[light] {\nTarget = Omni01\n}\n}\n"
                               "[other] {\n[animation_b] {\n[sync] {\nFrame = 3\nTarget = t\n}\n[sync] {\nFrame = 9\n}\n}\n}\n");
    // Constructing the loader only parses; directories and cameras are looked up in loadScene.
    // That is why the made-up names x and c do no harm here.
    ScriptLoader loader("walk.txt");
    // The two entries are animation_a and animation_b. The nested animation_child is held in its
    // parent's children and does not appear in this list.
    ASSERT_EQ(loader.getItems().size(), 2u);
    ScriptLoader::demoItem& a = *loader.getItems()[0];
    EXPECT_EQ(a.name, "animation_a");
    EXPECT_TRUE(a.topLevel);
    ASSERT_EQ(a.children.size(), 1u);
    EXPECT_FALSE(a.children[0]->topLevel);
    EXPECT_EQ(a.children[0]->syncs.size(), 2u);
    // A key that the block leaves out keeps the NOT_SET marker, which tells it apart from a frame
    // of 0.
    EXPECT_EQ(a.children[0]->syncs[0].Frame, NOT_SET);
    ASSERT_TRUE(a.flash);
    // Blocks that differ only by the number after the kind are all taken as that kind, and the
    // three flashes end up as entries of one shared object.
    EXPECT_EQ(a.flash->entries().size(), 3u);
    ASSERT_EQ(a.lights.size(), 1u);
    EXPECT_EQ(a.lights[0].Falloff, 400.0f);
    EXPECT_EQ(a.lights[0].Hotspot, 100.0f);
    EXPECT_EQ(a.lights[0].Brightness, 1.0f);
    // The flags are unsigned, so one comparison of their sum with 0 checks that none of the three
    // reflections is on by default.
    EXPECT_EQ(a.lights[0].LensReflection + a.lights[0].GlowReflection + a.lights[0].FlareReflection, 0u);
    const ScriptLoader::stProperties& p = a.properties.at(0);
    EXPECT_EQ(p.Looping, 1u);
    EXPECT_EQ(p.EndFrame, NOT_SET);
    EXPECT_EQ(p.AmbientLight.x, 64.0f);
    EXPECT_EQ(p.MPLevel, "-");
    // An [Animation] inside a block of another kind is a top-level item; two same-named
    // siblings read the first one twice.
    ScriptLoader::demoItem& b = *loader.getItems()[1];
    EXPECT_EQ(b.name, "animation_b");
    EXPECT_TRUE(b.topLevel);
    ASSERT_EQ(b.syncs.size(), 2u);
    // The second sync reads 3, not the 9 written in its own block. Blocks that must each be read
    // need different names, as flash1 to flash3 above have.
    EXPECT_EQ(b.syncs[1].Frame, 3u);
}

// Same-named siblings nested `depth` deep: every level walks its first block twice.
std::string repeatedNesting(int depth, const std::string& name)
{
    std::string text;
    // Each round wraps the text so far in a first block and puts an empty sibling of the same name
    // after it. The text grows by two blocks a level, but the visits double: v(d) = 2 * (1 + v(d -
    // 1)), so 2, 6 and 14 for depths 1, 2 and 3.
    for (int level = 0; level < depth; ++level)
        text = "[" + name + "] {\n" + text + "}\n[" + name + "] { }\n";
    return text;
}

TEST_F(SceneScript, WalksRepeatedBySameNamedSiblingsAreBounded)
{
    // A few levels walk as before: every visit of an [Animation] block makes an item.
    m_folder.write("some.txt", repeatedNesting(3, "animation_x"));
    ScriptLoader some("some.txt");
    // Depth 3 gives 14 visits, far below the limit: two items, two children in each and two more
    // in each of those. Entry 1 is checked because it comes from the repeated visit and must be as
    // complete as entry 0.
    ASSERT_EQ(some.getItems().size(), 2u);
    EXPECT_EQ(some.getItems()[1]->children.size(), 2u);
    EXPECT_EQ(some.getItems()[1]->children[1]->children.size(), 2u);

    const std::string refusal = "Same-named sibling blocks repeat more than 4096 blocks of the script; the last is [";
    // Plain blocks and [Animation] blocks are both tried, since both count towards the limit. By
    // the doubling above, depth 40 would mean about 2.2 million million visits and depth 30 about
    // 2.1 thousand million, so without the bound neither walk would end in reasonable time.
    for (const auto& [depth, name] : {std::pair(40, "other"), std::pair(30, "animation_x")}) {
        m_folder.write("deep.txt", repeatedNesting(depth, name));
        const std::string message = thrownBy([] { ScriptLoader loader("deep.txt"); });
        // rfind with position 0 can match only at the start, so this is a prefix test. The message
        // goes on with the path of nested blocks, whose length at the refusal is left open.
        EXPECT_EQ(message.rfind(refusal + name + "] in deep.txt [" + name + "]", 0), 0u) << message;
    }
}

TEST_F(SceneScript, LongBlockNamesAreCut)
{
    // The name is 9 + 300 = 309 characters long, of which 255 are kept. The block is still
    // recognised as an [Animation], because the part that decides its kind is at the front.
    m_folder.write("long.txt", "[animation" + std::string(300, 'x') + "] { }\n");
    ScriptLoader loader("long.txt");
    EXPECT_EQ(loader.getItems().at(0)->name.size(), 255u);
}

// A script with one fault and the exact text it must be refused with. The comparison is for
// equality, so changing the wording of an error means changing it here too.
struct Faulty {
    std::string script;
    std::string message;
};

TEST_F(SceneScript, FaultyScriptsAreRefusedWithTheirMessage)
{
    const std::string box = "Target = boxes\n";
    // These faults show in the block structure alone, so the constructor already throws and no
    // item ever exists. The transition cases nest one item in another, because a transition is
    // accepted only in the outer one.
    const Faulty parseErrors[] = {
        {item("[properties2] {\nObjectDirectory = a\nStartCamera = b\n}\n"), "Only one [Properties] within [Animation] is allowed!"},
        {item("[transitionin] { }\n[transitionin2] { }\n"), "Only one [TransitionIn] within [Animation] is allowed!"},
        {item("[transitionout] { }\n[transitionout2] { }\n"), "Only one [TransitionOut] within [Animation] is allowed!"},
        {item(item("[transitionin] { }\n", "", "animation_child")),
         "[TransitionIn] can be declared only to the parent animation block!"},
        {item(item("[transitionout] { }\n", "", "animation_child")),
         "[TransitionOut] can be declared only to the parent animation block!"},
    };
    for (const Faulty& f : parseErrors) {
        m_folder.write("bad.txt", f.script);
        EXPECT_EQ(thrownBy([] { ScriptLoader loader("bad.txt"); }), f.message) << f.script;
    }

    // These scripts parse, and loadScene refuses them once the objects are known. In "n out of m",
    // m is a count, so the highest valid value is m - 1: frame 10 of 10 is refused. Defaults count
    // as well: Hotspot = 500 fails against the default falloff of 400. Names are echoed as the
    // script spells them, hence omni01 in one message.
    const Faulty loadErrors[] = {
        {item("[sync] {\nTarget = cam2\n}\n"), "Sync block needs a defined trigger, either by FrameSourceObject or Tag"},
        {item("[sync] {\nFrameSourceObject = cam\nTarget = nobody\n}\n"), "Target object \"nobody\" not declared in KF."},
        {item("[sync] {\nTag = go\nSoundFile = bang.wav\nAnimFrame = 2\n}\n"),
         "Sync without a target object cannot change animation indices or frames"},
        {item("[sync] {\nTag = go\nTarget = cam2\nAnimIndex = 7\n}\n"), "Sync animation index too high for object cam2 (7 out of 3)"},
        {item("[sync] {\nTag = go\nTarget = cam2\nAnimTextureIndex = 0\n}\n"),
         "Sync texture animation index too high for object cam2 (0 out of 0)"},
        {item("[sync] {\nTag = go\nTarget = cam2\nAnimFrame = 10\n}\n"), "Sync animation frame too high for object cam2 (10 out of 10)"},
        {item("[sync] {\nTag = go\nTarget = cam2\nAnimTextureFrame = 1\n}\n"),
         "Sync animation texture frame too high for object cam2 (1 out of 0)"},
        {item("[light] {\nTarget = nolight\n}\n"), "Light target nolight not found!"},
        {item("[light] {\nTarget = omni01\nBrightness = 1.5\n}\n"), "Light brightness omni01 not in valid range!"},
        {item("[light] {\nTarget = Omni01\nHotspot = 500\n}\n"), "Light hotspot is larger than falloff in Omni01!"},
        {item("[light] {\nTarget = Omni01\nLensReflection = TRUE\nFlareReflection = TRUE\n}\n"),
         "Only one glow/lens/flare reflection per light can be attached in Omni01!"},
        {item("[light] {\nTarget = Omni01\nGlowReflection = TRUE\n}\n"),
         "You must define GlowBitmap for Omni01 that uses GlowReflection"},
        {item("[fog] {\nTarget = nofog\n}\n"), "Fog target nofog not found!"},
        {item("[sound] {\nTarget = nosound\n}\n"), "Sound target nosound not found!"},
        {item("[sound] {\n" + box + "Hotspot = 900\n}\n"), "Sound hotspot is larger than falloff in boxes!"},
        {item("[fade] {\nTarget = nofade\n}\n"), "Fade target nofade not found!"},
        {item("[fade] {\n" + box + "StartFrame = 5\nEndFrame = 2\n}\n"),
         "Fade boxes end frame (2) must be higher or equal to start frame (5)"},
        {item("[fade] {\n" + box + "StartVertexAlpha = 1.5\n}\n"), "Fade boxes StartVertexAlpha (1.500000) must be in range of 0-1"},
        {item("[fade] {\n" + box + "EndVertexAlpha = -0.5\n}\n"), "Fade boxes EndVertexAlpha (-0.500000) must be in range of 0-1"},
        {item("", "StartCamera = nocam\n"), "Camera path \"nocam\" not declared in KF."},
        {item("", "StartCameraIndex = 5\n"), "Camera index too high for object cam (5 out of 3)"},
        {item("", "MPLevel = level.wld\n"), "World file level.wld cannot be read"},
        {"[animation_bare] { }\n", "[Animation] animation_bare has no [Properties] block"},
        {"[animation_x] {\n[properties] {\nObjectDirectory = objects\\none\nStartCamera = cam\n}\n}\n",
         "Object directory objects\\none not found"},
    };
    // Taken before any load as the value to return to. A refused load must restore the current
    // directory, or relative names such as bad.txt would no longer be found in the next round.
    const std::string folder = File->getCurrentDirectory();
    for (const Faulty& f : loadErrors) {
        const std::string& script = f.script;
        m_folder.write("bad.txt", script);
        ScriptLoader loader("bad.txt");
        ScriptLoader::demoItem* bad = loader.getItems().front().get();
        EXPECT_EQ(thrownBy([&] { loader.loadScene(bad); }), f.message) << script;
        EXPECT_EQ(File->getCurrentDirectory(), folder);
        // A refusal leaves the item as if never loaded: no flag, no scene and no objects. The next
        // test relies on this when it loads the same item again.
        EXPECT_FALSE(bad->loaded);
        EXPECT_FALSE(bad->scene);
        EXPECT_TRUE(bad->objects.empty());
    }
}

TEST_F(SceneScript, RefusedItemLoadsAgainOnceItsFilesAreThere)
{
    m_folder.write("scene.txt", item("[light] {\nTarget = Omni01\nLensReflection = TRUE\n}\n"));
    ScriptLoader loader("scene.txt");
    ScriptLoader::demoItem* it = loader.getItems().front().get();
    // The lens pictures are missing at first.
    EXPECT_NE(thrownBy([&] { loader.loadScene(it); }), "(nothing thrown)");
    EXPECT_FALSE(it->loaded);
    writeLensPictures(m_folder);
    // The same item is loaded a second time without parsing the script again, so whatever the
    // first attempt built must be gone while the parsed blocks are still there.
    loader.loadScene(it);
    ASSERT_TRUE(it->loaded);
    ASSERT_TRUE(it->lights.at(0).reflection);
    EXPECT_EQ(loader.update(it, 0.125f, 0), 0);
    // Unloading drops the scene but not the item, which can then be loaded again from its parsed
    // blocks.
    loader.unloadScene(it);
    EXPECT_FALSE(it->scene);
    loader.loadScene(it);
    EXPECT_TRUE(it->loaded);
}

TEST_F(SceneScript, RefusedLoadKeepsTheItemsBlocksForTheNextLoad)
{
    // The particle file has to be there before the loader is constructed, because it is read while
    // parsing. The lens pictures are needed only by loadScene, so their absence refuses the load
    // and not the parse.
    m_folder.write("smoke.rps", writeRPS(smokeParticles()));
    m_folder.write("scene.txt", item("[light] {\nTarget = Omni01\nLensReflection = TRUE\n}\n"
                                     "[flash] {\nStartFrame = 0\nEndFrame = 30\n}\n"
                                     "[particle] {\nFile = smoke.rps\nTarget = boxes\n}\n"
                                     "[uvanimation] {\nTarget = boxes\nMeshName = box\nUSpeed = 0.5\nLayer = 0\n}\n"
                                     "[hide] {\nFrame = 1\nTarget = boxes\nMeshName = lid\n}\n"));
    // The loader is set up by hand because load() would let the expected exception escape. Storing
    // it in m_loader keeps first(), mesh() and step() usable.
    m_loader = std::make_unique<ScriptLoader>("scene.txt");
    ScriptLoader::demoItem* it = first();
    EXPECT_NE(thrownBy([&] { m_loader->loadScene(it); }), "(nothing thrown)");  // no lens pictures yet
    ASSERT_TRUE(it->flash && it->particle && it->uvAnimator && it->hider);
    // The particle system outlives the refused scene, so it must have been taken out of it.
    // Otherwise it would still name a scene that is gone as its owner.
    EXPECT_EQ(it->particle->entries().at(0).system->getOwnerContainer(), nullptr);

    writeLensPictures(m_folder);
    m_loader->loadScene(it);
    ASSERT_TRUE(it->loaded);
    EXPECT_EQ(it->particle->entries().at(0).system->getOwnerContainer(), it->scene.get());
    P_Mesh& box = mesh("boxes", "Box");
    const P_VertexBuffer& buffer = box.getSourceData()->getVertexBuffer();
    // Read before the first step, because scrolling changes the coordinates in the buffer itself.
    // The step then adds 0.5 units per second * 0.125 s = 0.0625.
    const float u0 = buffer.getUV(box.getFirstVertex().getIndex(), 0).u;
    step();  // frame 1.25
    EXPECT_FLOAT_EQ(buffer.getUV(box.getFirstVertex().getIndex(), 0).u, u0 + 0.0625f);
    EXPECT_FALSE(mesh("boxes", "Lid").isDrawn());
    EXPECT_TRUE(it->flash->entries().at(0).active);
}

TEST_F(SceneScript, SyncsFireByFrameOddEvenRecycledAndLate)
{
    // A sync aimed at its own source sends the camera path back 5 frames, less the lateness.
    load(item("[sync_switch] {\nFrameSourceObject = cam\nFrame = 5\nTarget = cam2\n}\n"
              "[sync_back] {\nFrameSourceObject = cam\nFrame = 5\nTarget = cam\nAnimFrame = 0\nActivateCamera = FALSE\n"
              "UseOddEven = TRUE\nRecycle = TRUE\n}\n"));
    // Update 5 starts at frame 5.0, where the odd/even sync does not fire yet. Update 6 starts at
    // 6.25 and fires it 1.25 frames late: the path is set to 0 + 1.25 and the same update moves it
    // on by 1.25, giving 2.5. From there the four values repeat.
    const float expected[] = {1.25f, 2.5f, 3.75f, 5.0f, 6.25f, 2.5f, 3.75f, 5.0f, 6.25f, 2.5f};
    for (int k = 1; k <= 10; ++k) {
        step();
        EXPECT_FLOAT_EQ(object("cam").animFrame, expected[k - 1]) << "update " << k;
        // The plain sync fired once, at the first update that started at frame 5.
        EXPECT_EQ(first()->currentCamera, &object(k >= 5 ? "cam2" : "cam")) << "update " << k;
    }
    // The plain sync keeps its mark and does not fire again when the path passes frame 5 once
    // more. The recycled one has just fired in update 10, yet its mark is already clear, which
    // lets it fire on each round.
    EXPECT_EQ(first()->syncs[0].fired, 1u);
    EXPECT_EQ(first()->syncs[1].fired, 0u);
}

TEST_F(SceneScript, OddEvenSyncFiresOneFrameLateAndSetsTargetAhead)
{
    load(item("[sync] {\nFrameSourceObject = cam\nFrame = 5\nTarget = cam2\nAnimIndex = 1\nAnimFrame = 2\nUseOddEven = TRUE\n}\n"));
    for (int k = 1; k <= 5; ++k)
        step();
    // Update 5 began exactly at frame 5, which is enough for a plain sync. With UseOddEven it is
    // not, so the camera has not switched yet.
    EXPECT_EQ(first()->currentCamera, &object("cam"));
    step();
    // Fired when the update began at frame 6.25: 1.25 frames (0.125 s) late, so slot 1 at 20
    // frames per second starts 2.5 frames past frame 2 and the update moves it 2.5 more.
    EXPECT_EQ(first()->currentCamera, &object("cam2"));
    EXPECT_EQ(object("cam2").animIndex, 1u);
    EXPECT_FLOAT_EQ(object("cam2").animFrame, 7.0f);
}

TEST_F(SceneScript, FadesAndHidesShowAndHideMeshesAndActivateRestoresThem)
{
    // The three blocks overlap on purpose in time or target: the hide acts on a mesh that fade_out
    // later shows again, and fade_half ends at a visible alpha, so its meshes must stay drawn
    // where those of fade_out vanish.
    load(item("[hide_lid] {\nFrame = 1\nTarget = boxes\nMeshName = lid\n}\n"
              "[fade_out] {\nTarget = boxes\nStartFrame = 3\nEndFrame = 6\nStartVertexAlpha = 1.0\n}\n"
              "[fade_half] {\nTarget = cam2\nStartFrame = 0\nEndFrame = 2\nEndVertexAlpha = 0.5\n}\n"));
    P_Mesh &box = mesh("boxes", "Box"), &lid = mesh("boxes", "Lid");
    EXPECT_TRUE(lid.isDrawn());
    step();  // frame 1.25: the hide
    EXPECT_FALSE(lid.isDrawn());
    // Hiding clears the script's own shown flag as well as the drawn state. Level of detail uses
    // the two separately, so they have to be checked separately.
    EXPECT_FALSE(lid.getScriptFlags() & SCRIPT_SHOWN);
    step(), step();  // frame 3.75: the fade starts and shows every mesh with a material
    EXPECT_TRUE(lid.isDrawn());
    EXPECT_EQ(first()->fades[0].active, 1u);
    step();
    EXPECT_TRUE(box.isDrawn());
    step();  // frame 6.25: ended at alpha 0
    // An ended fade hides its meshes only when its last alpha is 0. This takes the lid along too,
    // although its own hide had been overridden by the start of the fade.
    EXPECT_FALSE(box.isDrawn());
    EXPECT_FALSE(lid.isDrawn());
    EXPECT_EQ(first()->fades[0].done, 1u);
    EXPECT_TRUE(mesh("cam2", "Box").isDrawn());  // ended at alpha 0.5
    // Activation undoes both effects: the meshes faded out and the one hidden are drawn again with
    // the shown flag set, and the hide is ready to act once more.
    m_loader->activate(first());
    EXPECT_TRUE(box.isDrawn());
    EXPECT_TRUE(lid.isDrawn());
    EXPECT_TRUE(lid.getScriptFlags() & SCRIPT_SHOWN);
    step();  // the hide acts again after the activation
    EXPECT_FALSE(lid.isDrawn());
}

TEST_F(SceneScript, FlashRisesAndFallsByCameraFrame)
{
    // No middle frame is given, so the peak lies halfway, at frame 20. The frames used here run to
    // 30 although the camera path has only 10, so flashes follow a count that goes on past the end
    // of the looping path.
    load(item("[flash] {\nStartFrame = 10\nEndFrame = 30\nColor = (200.0,100.0,50.0)\n}\n"
              "[flash_mul] {\nStartFrame = 10\nEndFrame = 12\nAlphaMode = mul\n}\n"));
    const auto& flashes = first()->flash->entries();
    for (int k = 1; k <= 7; ++k)
        step();
    // Seven updates reach frame 8.75, still short of 10. The eighth lands exactly on StartFrame,
    // which already counts as inside the flash.
    EXPECT_FALSE(flashes[0].active);
    step();  // frame 10
    ASSERT_TRUE(flashes[0].active);
    EXPECT_EQ(flashes[0].glare->getOwnerContainer(), first()->scene.get());
    EXPECT_EQ(flashes[0].glare->getBlend(), Glare::BLEND_ADD);
    // This has to be read now: the second flash starts at the same frame but ends at 12, before
    // the next group of steps is through.
    EXPECT_EQ(flashes[1].glare->getBlend(), Glare::BLEND_MUL);
    for (int k = 9; k <= 12; ++k)
        step();  // frame 15
    // Frame 15 is halfway from 10 to the peak at 20, so each channel is at half: 200, 100 and 50
    // become 100, 50 and 25, and alpha 255 becomes 127, rounded down.
    EXPECT_EQ(flashes[0].glare->getColor(), G_Color(100, 50, 25, 127));
    for (int k = 13; k <= 24; ++k)
        step();  // frame 30
    // Reaching EndFrame exactly finishes the flash, and its glare is released instead of staying
    // in the scene at zero brightness.
    EXPECT_TRUE(flashes[0].done);
    EXPECT_EQ(flashes[0].glare, nullptr);
}

TEST(FlashColour, StepsForRisesAndFallsOfNoLength)
{
    struct Case {
        float start, middle, end, frame;
        uint8_t red;
    };
    // Red peaks at 200. With 10, 30, 30 at frame 29 the rise is 19/20 done, giving 190. With the
    // middle at 40, beyond the end, frame 25 is 15/30 of the rise, giving 100. At the end frame
    // the result is 0 even where the rise would be at its full value.
    const Case cases[] = {
        {10, 20, 30, 15, 100}, {10, 20, 30, 20, 200}, {10, 20, 30, 25, 100}, {10, 20, 30, 30, 0},
        {10, 10, 30, 10, 200},  // no rise: full at once
        {10, 30, 30, 29, 190}, {10, 30, 30, 30, 0},  // no fall: gone at the end
        {10, 10, 10, 10, 0},    // no length at all
        {10, 40, 30, 25, 100},  // the middle beyond the end
        {10, 5, 30, 40, 0},     // past the end
    };
    for (const Case& c : cases) {
        ScriptFlash::stFlash flash;
        flash.StartFrame = c.start, flash.MiddleFrame = c.middle, flash.EndFrame = c.end;
        flash.colour = G_Color(200, 100, 50, 255);
        EXPECT_EQ(ScriptFlash::colourAt(flash, c.frame).r, c.red) << c.start << " " << c.middle << " " << c.end << " at " << c.frame;
    }
}

TEST_F(SceneScript, LevelOfDetailReplacesMatchingMeshesByDistance)
{
    // The pattern matches "Lid": the question mark stands for one character, and case is ignored.
    // SourceMesh = lvl gathers lvl_1 to lvl_3 by the start of their names.
    load(item("[lod] {\nTargetMesh = l?D\nSourceMesh = lvl\n}\n"));
    const ScriptLoader::stLod& lod = first()->lods.at(0);
    ASSERT_EQ(lod.meshSets.size(), 3u);  // the lids of cam, cam2 and boxes
    for (const ScriptLoader::stLodMesh& set : lod.meshSets) {
        EXPECT_EQ(set.count, 3u);
        EXPECT_FALSE(set.target->isDrawn());
        // The target is no longer drawn, yet its shown flag stays set. The flag records what the
        // script wants, and the levels follow it; the replaced flag says that levels are drawn in
        // the target's place.
        EXPECT_EQ(set.target->getScriptFlags() & (SCRIPT_LOD_REPLACED | SCRIPT_SHOWN), SCRIPT_LOD_REPLACED | SCRIPT_SHOWN);
    }
    step();
    for (const ScriptLoader::stLodMesh& set : lod.meshSets) {
        int drawn = 0;
        for (const auto& level : set.levels)
            drawn += level->isDrawn() ? 1 : 0;
        EXPECT_EQ(drawn, 1);
        EXPECT_TRUE(set.levels[set.current]->isDrawn());
    }
    // Only the current level is drawn, none while its target is hidden, and a shown one stands
    // where the moving target does: also a level shown again after the target moved on.
    const auto expectLevels = [&lod](bool shown) {
        for (const ScriptLoader::stLodMesh& set : lod.meshSets) {
            for (uint32_t k = 0; k < set.count; ++k)
                EXPECT_EQ(set.levels[k]->isDrawn(), shown && k == set.current) << k;
            if (shown) {
                // Comparing bytes demands an exact copy of the target's matrix, not one that is
                // merely close.
                EXPECT_EQ(std::memcmp(&set.levels[set.current]->getLocalMatrix(), &set.target->getLocalMatrix(),
                                      sizeof(P_BaseObject::Matrix)),
                          0);
            }
        }
    };
    const uint32_t nearLevel = lod.meshSets[0].current;
    // Going far and near twice makes the levels take turns, so one that was hidden while the
    // target moved is shown again. It would stand at its old place if only the drawn level were
    // moved and nothing were done on the change.
    for (float lodDistance : {1.0e6f, 0.0f, 1.0e6f, 0.0f}) {
        first()->lodDistance = lodDistance;
        // The level changes while the target stands still, then the target moves.
        for (float dt : {0.0f, 0.125f}) {
            // With a dt of 0 the camera path and the target stand still, but the update still
            // picks the level and places it. The second round then checks the same level on a
            // moving target.
            step(dt);
            EXPECT_EQ(lod.meshSets[0].current == nearLevel, lodDistance == 0.0f);
            expectLevels(true);
        }
    }
    for (bool shown : {false, true}) {
        // Hiding the target must hide its current level in the next update, and showing it must
        // bring back that one level and no other.
        for (const ScriptLoader::stLodMesh& set : lod.meshSets)
            showMesh(*set.target, shown);
        step();
        expectLevels(shown);
    }

    P_Camera camera;
    camera.setBackPlane(1500);
    // With the back plane at 1500 and three levels, the checked distances give one level per 500
    // units, capped at 2, the last index. With the plane at 400, even 5000 stays at level 0, as it
    // does without a camera.
    EXPECT_EQ(ScriptLoader::lodLevel(&camera, 0, 3), 0.0f);
    EXPECT_EQ(ScriptLoader::lodLevel(&camera, 500, 3), 1.0f);
    EXPECT_EQ(ScriptLoader::lodLevel(&camera, 1000, 3), 2.0f);
    EXPECT_EQ(ScriptLoader::lodLevel(&camera, 5000, 3), 2.0f);
    camera.setBackPlane(400);
    EXPECT_EQ(ScriptLoader::lodLevel(&camera, 5000, 3), 0.0f);
    EXPECT_EQ(ScriptLoader::lodLevel(nullptr, 5000, 3), 0.0f);
}

TEST_F(SceneScript, TransitionEffectsGiveBlendAndGrey)
{
    load(item(""));
    struct Case {
        uint32_t effect;
        int blend;
        uint8_t grey[3];  // at t = 0, 0.5, 1
    };
    // Effects 1 to 4 uncover the picture: multiplying by a rising grey starts from black, adding a
    // falling one starts from white. Effects 5 to 8 run the other way and cover it. The middle
    // values are not halves: 74 and 180 are what 255 * (1 - cos 45°) and 255 * cos 45° give when
    // cut to whole numbers.
    const Case cases[] = {{1, Glare::BLEND_MUL, {0, 74, 254}},   {3, Glare::BLEND_MUL, {0, 74, 254}},
                          {2, Glare::BLEND_ADD, {255, 180, 0}},  {4, Glare::BLEND_ADD, {255, 180, 0}},
                          {5, Glare::BLEND_MUL, {255, 180, 0}},  {7, Glare::BLEND_MUL, {255, 180, 0}},
                          {6, Glare::BLEND_ADD, {0, 74, 254}},   {8, Glare::BLEND_ADD, {0, 74, 254}}};
    for (const Case& c : cases)
        for (int i = 0; i < 3; ++i) {
            m_loader->drawTransition(c.effect, 0.5f * static_cast<float>(i));
            EXPECT_EQ(m_overlay.getBlend(), c.blend) << c.effect;
            EXPECT_EQ(m_overlay.getColor(), G_Color(c.grey[i], c.grey[i], c.grey[i], 255)) << c.effect << " at " << i;
        }
    // Any other effect leaves the overlay as it is.
    m_loader->drawTransition(9, 0.5f);
    // These are the values that effect 8 left at t = 1, the last call of the loop above.
    EXPECT_EQ(m_overlay.getBlend(), Glare::BLEND_ADD);
    EXPECT_EQ(m_overlay.getColor(), G_Color(254, 254, 254, 255));
}

TEST_F(SceneScript, ItemsEndAtTheirFrameAfterTheirTransitionOut)
{
    load(item("[transitionin] {\nDuration = 1.0\nEffect = 1\n}\n[transitionout] {\nDuration = 2.0\nEffect = 5\n}\n",
              "EndFrame = 40\n"));
    step();
    // The overlay is a member of the scene only while a transition runs, so its owner shows
    // whether one is active.
    EXPECT_EQ(m_overlay.getOwnerContainer(), first()->scene.get());
    for (int k = 2; k <= 8; ++k)
        step();  // 1 s: the transition in is over
    EXPECT_EQ(m_overlay.getOwnerContainer(), nullptr);
    // EndFrame 40 less 2 s at 10 frames per second: the transition out starts at frame 20
    // (update 16) and has run its 2 s in update 31.
    for (int k = 9; k <= 30; ++k)
        ASSERT_EQ(step(), 0) << "update " << k;
    EXPECT_EQ(m_overlay.getBlend(), Glare::BLEND_MUL);
    // The item ends with its transition, not at EndFrame itself. Updates 16 to 31 are 16 steps of
    // 0.125 s, the full 2 s, and the camera is then at frame 38.75, just short of 40.
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(m_overlay.getColor(), G_Color(0, 0, 0, 255));
    EXPECT_EQ(m_overlay.getOwnerContainer(), nullptr);
    // The ended state holds: further updates keep returning 1 and do not start the item over. Only
    // activate() resets it.
    EXPECT_EQ(step(), 1);  // until the next activation
    m_loader->activate(first());
    EXPECT_EQ(step(), 0);
}

TEST_F(SceneScript, LoopingItemsEndWithTheirCameraPathOrNever)
{
    load(item("", "Looping = 0\n"));
    for (int k = 1; k <= 7; ++k)
        ASSERT_EQ(step(), 0);
    // Without looping and without an EndFrame, the end of the camera path ends the item: 8 updates
    // * 1.25 = frame 10.
    EXPECT_EQ(step(), 1);  // frame 10 of 10
    load(item(""));
    // Looping is on by default. A hundred updates are 125 frames, more than twelve times the path,
    // and none of them may report an end.
    for (int k = 1; k <= 100; ++k)
        ASSERT_EQ(step(), 0);
}

TEST_F(SceneScript, UVAnimationScrollsAndWrapsByWholeUnits)
{
    // The first block scrolls one named mesh in one set. The second names neither mesh nor layer
    // and so acts on the meshes of cam2 in general, which the check on its lid below relies on.
    load(item("[uvanimation] {\nTarget = boxes\nMeshName = box\nUSpeed = 0.5\nLayer = 0\n}\n"
              "[uvanimation_all] {\nTarget = cam2\nVSpeed = -1.0\n}\n"));
    P_Mesh& box = mesh("boxes", "Box");
    const P_VertexBuffer& buffer = box.getSourceData()->getVertexBuffer();
    // Within this test the name hides the fixture's first() method, so the item can't be reached
    // through it here.
    const int first = box.getFirstVertex().getIndex();
    const float u0 = buffer.getUV(first, 0).u, v0 = buffer.getUV(first, 0).v;
    step();
    EXPECT_FLOAT_EQ(buffer.getUV(first, 0).u, u0 + 0.0625f);
    EXPECT_FLOAT_EQ(buffer.getUV(first, 0).v, v0);
    // The lid of boxes is compared with that of cam, which nothing scrolls. Equal values show that
    // the named mesh alone was moved.
    EXPECT_FLOAT_EQ(mesh("boxes", "Lid").getSourceData()->getVertexBuffer().getUV(mesh("boxes", "Lid").getFirstVertex().getIndex(), 0).u,
                    mesh("cam", "Lid").getSourceData()->getVertexBuffer().getUV(mesh("cam", "Lid").getFirstVertex().getIndex(), 0).u);
    // Whole units are taken off as the scrolling goes on, so the coordinates don't drift away and
    // lose precision in a long scene, and the picture looks the same because the texture repeats.
    for (int k = 0; k < 100; ++k)
        step();
    // 6.3 units scrolled; the coordinates stay within a unit of where they began.
    for (P_VertexIterator v = box.getFirstVertex(); v.isValid(); ++v) {
        EXPECT_GE(buffer.getUV(v.getIndex(), 0).u, -1.0f);
        EXPECT_LE(buffer.getUV(v.getIndex(), 0).u, 2.0f);
    }
    // Here v runs down at 1 unit per second, about 12.6 units over the 101 updates, so a value of
    // -1 or more proves that wrapping also works in the negative direction.
    P_Mesh& lid = mesh("cam2", "Lid");
    for (P_VertexIterator v = lid.getFirstVertex(); v.isValid(); ++v)
        EXPECT_GE(lid.getSourceData()->getVertexBuffer().getUV(v.getIndex(), 0).v, -1.0f);
}

// Three vertices: the first and last with two coordinate sets, the middle with one (or none).
// A set moves by whole units only when every vertex of the mesh lies beyond the same edge in it,
// so the second set, which the middle vertex lacks, never does.
TEST(UVScroll, ScrollsTheAskedSetsAndWrapsOnlyWhenEveryVertexIsBeyond)
{
    // Layer 0 asks for the first set, 1 for the second and 2 for both. The sets of the middle
    // vertex are given before and after the scroll, because scrolling can add one.
    struct Case {
        uint32_t layer;
        int middleSets;
        float first[3], second[2];  // u after the scroll; v stays
        int middleSetsAfter;
    };
    const float u0[3] = {0.75f, 0.875f, 0.625f}, u1[2] = {0.5f, 0.25f};
    // In the first case 1.25, 1.375 and 1.125 are all past 1 and drop to 0.25, 0.375 and 0.125. In
    // the fourth the middle vertex gets a set at 0 and moves to 0.5, which is not past 1, so the
    // others stay at 1.25 and 1.125. Wrapping them alone would tear the texture across the
    // triangle.
    const Case cases[] = {
        {0, 1, {0.25f, 0.375f, 0.125f}, {0.5f, 0.25f}, 1},  // all past 1: back by one
        {1, 1, {0.75f, 0.875f, 0.625f}, {1.0f, 0.75f}, 1},
        {2, 1, {0.25f, 0.375f, 0.125f}, {1.0f, 0.75f}, 1},
        {0, 0, {1.25f, 0.5f, 1.125f}, {0.5f, 0.25f}, 1},  // the middle vertex's new set starts at 0
        {1, 0, {0.75f, 0.0f, 0.625f}, {1.0f, 0.75f}, 0},  // a set not asked for keeps its values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << ", middle vertex sets " << c.middleSets);
        P_Mesh mesh;
        const int first = mesh.allocateVertex(3);
        P_VertexBuffer& vb = mesh.getSourceData()->getVertexBuffer();
        for (int k = 0; k < 3; ++k)
            if (k != 1 || c.middleSets > 0)
                vb.setUV(first + k, 0, P_VertexBuffer::UV(u0[k], 0.5f));
        vb.setUV(first, 1, P_VertexBuffer::UV(u1[0], -0.25f));
        vb.setUV(first + 2, 1, P_VertexBuffer::UV(u1[1], -0.25f));
        // The value is written through the pointer and the vertex's set count stays 0. That fixes
        // where a newly added set starts, so the expected 0 + 0.5 does not depend on old memory.
        if (c.middleSets == 0)  // a vertex without sets keeps whatever its records held
            vb.getUVPointer(first + 1)[0] = P_VertexBuffer::UV(0.0f, 0.5f);
        ScriptUVAnimator::scroll(mesh, c.layer, 0.5f, 0.0f);
        // A vertex that still has no set is skipped, so the 0.0 listed for the middle vertex in
        // the last case is never compared. The other values are exact binary fractions, which is
        // why plain equality works.
        for (int k = 0; k < 3; ++k)
            if (vb.m_pUVCount[static_cast<size_t>(first + k)] > 0) {
                EXPECT_EQ(vb.getUV(first + k, 0).u, c.first[k]) << "vertex " << k;
                EXPECT_EQ(vb.getUV(first + k, 0).v, 0.5f) << "vertex " << k;
            }
        EXPECT_EQ(vb.getUV(first, 1).u, c.second[0]);
        EXPECT_EQ(vb.getUV(first + 2, 1).u, c.second[1]);
        EXPECT_EQ(vb.getUV(first, 1).v, -0.25f);
        // Scrolling the first set gives it to a vertex that had none, while scrolling the second
        // adds nothing to a vertex that lacks it.
        EXPECT_EQ(vb.m_pUVCount[static_cast<size_t>(first + 1)], c.middleSetsAfter);
        EXPECT_EQ(vb.m_pUVCount[static_cast<size_t>(first)], 2);
    }
}

TEST_F(SceneScript, ParticlesWaitFollowTheirMeshAndStopAfterTheirRuns)
{
    m_folder.write("smoke.rps", writeRPS(smokeParticles()));
    // Delay = 0.25 covers two updates and ResetTimeOut = 0.5 makes each run four updates long.
    // Repeat = 2 allows two runs before the system leaves the scene.
    load(item("[particle] {\nFile = smoke.rps\nTarget = boxes\nMeshName = lid\nPosition = (0.0,1.0,0.0)\nDelay = 0.25\n"
              "ResetTimeOut = 0.5\nRepeat = 2\n}\n"));
    const ScriptParticle::stParticle& entry = first()->particle->entries().at(0);
    PS_ParticleSystem& system = *entry.system;
    EXPECT_EQ(system.getOwnerContainer(), first()->scene.get());
    step();
    EXPECT_TRUE(system.isPaused());  // still in its delay
    step();
    EXPECT_FALSE(system.isPaused());
    // The system stands at the lid's translation plus the script's Position turned by the lid's
    // rotation, so the offset of one unit follows the mesh when it turns and not only when it
    // moves.
    const P_Mesh& lid = mesh("boxes", "Lid");
    const M_Vector3Template<float> expected =
        lid.getLocalMatrix().translation + M_Matrix3Template<float>::transform({0, 1, 0}, lid.getLocalMatrix().row);
    EXPECT_NEAR(system.getLocalMatrix().translation.y, expected.y, 1e-4f);
    EXPECT_NEAR(system.getLocalMatrix().translation.x, expected.x, 1e-4f);
    for (int k = 3; k <= 10; ++k)
        step();
    // The delay and two runs add up to 0.25 + 2 * 0.5 = 1.25 s, which update 10 reaches exactly.
    // The entry is still active there, and the following update ends it.
    EXPECT_TRUE(entry.active);
    step();  // the second restart ends the second run
    EXPECT_FALSE(entry.active);
    // The finished system is taken out of the scene but not destroyed, so activate() can put the
    // same one back.
    EXPECT_EQ(system.getOwnerContainer(), nullptr);
    m_loader->activate(first());
    EXPECT_TRUE(entry.active);
    EXPECT_EQ(system.getOwnerContainer(), first()->scene.get());
}

TEST_F(SceneScript, RefusedParticleFileLeavesNoEntry)
{
    m_folder.write("bad.txt", item("[particle] {\nFile = missing.rps\n}\n"));
    // The exception comes from the constructor, so no loader and no half-built item remain. Any
    // error text will do here, as long as something is thrown.
    EXPECT_NE(thrownBy([] { ScriptLoader loader("bad.txt"); }), "(nothing thrown)");
    std::vector<uint8_t> cut = writeRPS(smokeParticles());
    // Half of a valid file still opens and begins correctly, so this reaches the reading of the
    // contents, which the missing file above does not.
    cut.resize(cut.size() / 2);
    m_folder.write("cut.rps", cut);
    m_folder.write("bad.txt", item("[particle_ok] {\nFile = cut.rps\n}\n"));
    EXPECT_NE(thrownBy([] { ScriptLoader loader("bad.txt"); }), "(nothing thrown)");
}

TEST_F(SceneScript, ItemsRenderThroughTheirWorld)
{
    // The world file must be in place before loading. The same MPLevel line without it is among
    // the refused scripts.
    m_folder.write("level.wld", writeWorld(levelWorld()));
    load(item("", "MPLevel = level.wld\n"));
    ASSERT_TRUE(first()->world);
    EXPECT_FALSE(first()->world->getRooms().empty());
    EXPECT_EQ(step(), 0);
    // The world belongs to the loaded state and goes with the scene, so no pointer to it may be
    // kept across an unload.
    m_loader->unloadScene(first());
    EXPECT_FALSE(first()->world);
}

TEST(ColorCasterTest, FixedFadingAndFadesOfNoLength)
{
    VertexPipeline pipeline({{0, 0, 0}, {1, 0, 0}});
    ColorCaster caster;
    // A fixed caster gives every vertex the `to` colour outright, with no fade having been
    // started. Alpha is not looked at, since the pipeline's diffuse value has three channels.
    caster.fixed = true;
    caster.to = G_FColor(10, 20, 30, 255);
    caster.execute(0, 2, pipeline);
    EXPECT_EQ(pipeline.diffuse[1], M_Vector3Template<float>(10, 20, 30));
    caster.fixed = false;
    // A fade of no length is finished at once, never 0 / 0.
    caster.startFade(G_FColor(200, 200, 200, 255), G_FColor(0, 100, 0, 255), 0.0f);
    caster.execute(0, 2, pipeline);
    EXPECT_EQ(pipeline.diffuse[0], M_Vector3Template<float>(0, 100, 0));
    // Progress is set to its end value even though there is no length to divide by, so the fade
    // counts as complete and gives exactly the target colour.
    EXPECT_EQ(caster.progress, 1.0f);
    // A long fade has hardly begun.
    caster.startFade(G_FColor(200, 200, 200, 255), G_FColor(0, 100, 0, 255), 1.0e6f);
    caster.execute(0, 2, pipeline);
    // Red would fall from 200 to 0 over the whole fade, so a tolerance of 0.01 allows only 0.005
    // percent of it to have passed.
    EXPECT_NEAR(pipeline.diffuse[1].x, 200.0f, 0.01f);
}

TEST_F(SceneScript, LightsAreDrivenOncePerPlacedObjectAndNegativeBrightnessFlipsAlphaEachTime)
{
    writeLensPictures(m_folder);
    // The box file's items place cam2 and boxes besides the camera; one more file places another.
    for (const bool extra : {false, true}) {
        SCOPED_TRACE(extra ? "three placed objects" : "two placed objects");
        // An additional .kf file in the object directory is picked up together with box.kf. It
        // raises the number of placed objects from two to three, which changes the parity that the
        // alpha check depends on.
        if (extra)
            m_folder.write("objects/box/more.kf", "[more] {\n[geometry] {\n3ds = box\n}\n"
                                                  "[animation] {\nindex = 0\nvue = box\nfps = 10\n}\n}\n");
        load(item("[light] {\nTarget = Omni01\nBrightness = -0.5\nLensReflection = TRUE\n}\n"));
        // The camera object is subtracted because it is not counted as placed. Of the objects in
        // box.kf, cam2 and boxes remain.
        const unsigned placed = static_cast<unsigned>(first()->objects.size()) - 1;
        ASSERT_EQ(placed, extra ? 3u : 2u);
        const ScriptLoader::stLight& l = first()->lights.at(0);
        const P_Scene& scene = *first()->scene;
        // Negated once when built, then once per placed object per update.
        float alpha = -P_PointLight().getColor().a;
        for (int k = 1; k <= 3; ++k) {
            step();
            // Two flips per update cancel out, so alpha stays as built. Three leave it flipped:
            // with a default of a, it starts at -a and reads a, -a and a after updates 1, 2 and 3.
            if (placed % 2)
                alpha = -alpha;
            // A separate light is driven to the same slot and frame to obtain the animated values
            // before the negation, so the expected numbers come from the path itself.
            P_PointLight driven;
            l.lightObject->object->driveLightFrame(&driven, static_cast<int>(l.lightIndex),
                                                   static_cast<int>(l.lightObject->animIndex), l.lightObject->animFrame);
            const G_FColor& c = l.light->getColor();
            // Red, green and blue come out negated once whatever the number of placed objects;
            // unlike alpha, they carry no sign over from one update to the next.
            EXPECT_EQ(c.r, -driven.getColor().r) << "update " << k;
            EXPECT_EQ(c.g, -driven.getColor().g) << "update " << k;
            EXPECT_EQ(c.b, -driven.getColor().b) << "update " << k;
            EXPECT_EQ(c.a, alpha) << "update " << k;
            EXPECT_EQ(l.light->getPosition(), driven.getPosition()) << "update " << k;
            // The reflection stands at the light, last in the scene.
            EXPECT_EQ(l.reflection->getPosition(), driven.getPosition()) << "update " << k;
            EXPECT_EQ(scene.getObject(scene.getObjectCount() - 1), l.reflection.get()) << "update " << k;
        }
    }
}

TEST_F(SceneScript, LensReflectionsFollowTheLightAndHide)
{
    writeLensPictures(m_folder);
    P_Scene scene;
    P_Camera camera;
    camera.addTo(&scene);
    // The lens gets the address and reads the time from it, so the variable must live as long as
    // the lens. Being declared earlier, it, the scene and the camera are destroyed after it.
    float frameTime = 0.1f;
    LensReflection lens({0, 0, 100}, G_Color(0, 0, 0, 255), 0, &scene, &camera, 200.0f, LensReflection::GLOW_BITMAP,
                        1.0f, &frameTime);
    EXPECT_EQ(lens.getOwnerContainer(), &scene);
    lens.executeAlways();
    // Straight ahead: every reflection at the centre, and faded out nowhere.
    for (int i = 0; i < LensReflection::REFLECTIONS; ++i) {
        EXPECT_NEAR(lens.reflection(i).getPosition().x, 320.0f, 0.01f);
        EXPECT_NEAR(lens.reflection(i).getPosition().y, 240.0f, 0.01f);
    }
    EXPECT_FALSE(lens.reflection(0).isDrawn());  // the glow bitmap stands in for it
    EXPECT_TRUE(lens.reflection(1).isDrawn());
    EXPECT_TRUE(lens.glow().isDrawn());
    // The frame advances by the time behind the pointer: 0.1 s * 25 = 2.5. The second call reaches
    // 5.0, and taking off the four glow pictures leaves 1.0.
    EXPECT_FLOAT_EQ(lens.getGlowFrame(), 2.5f);  // 25 frames per second
    lens.executeAlways();
    EXPECT_FLOAT_EQ(lens.getGlowFrame(), 1.0f);  // wrapped at 4
    // Beyond the fade distance: gone; behind the camera: gone.
    lens.setPosition(60, 0, 100);
    // Setting the position alone changes nothing on the screen; places and visibility are worked
    // out in executeAlways, so it has to follow each move.
    lens.executeAlways();
    // The light is now more than 200 pixels from the centre, 200 being the fade distance given to
    // the constructor. The reflections are still placed along the line through the centre, from
    // the light to its mirrored side, even though they are no longer drawn.
    EXPECT_GT(lens.reflection(0).getPosition().x, 320.0f + 200.0f);  // at the light
    EXPECT_NEAR(lens.reflection(3).getPosition().x, 320.0f, 0.01f);   // at the centre, always
    EXPECT_LT(lens.reflection(10).getPosition().x, 320.0f - 200.0f);  // mirrored
    EXPECT_FALSE(lens.reflection(1).isDrawn());
    lens.setPosition(0, 0, -100);
    lens.executeAlways();
    EXPECT_FALSE(lens.reflection(5).isDrawn());
    EXPECT_FALSE(lens.glow().isDrawn());
}

}  // namespace

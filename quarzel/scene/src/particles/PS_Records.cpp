/*
 * Reads particle records from a memory file into their objects, checking counts and sizes against
 * the bytes left before memory is reserved for them. The readers nest: a configuration reads its
 * system, the system reads pairs of particle and emitter, and a derived record starts with a whole
 * base record that carries its own id and version. Pictures named by a particle go through a
 * counted cache shared by the program, so a record only borrows its entries and must release them
 * before its animation list is dropped. The number of living PS_Particle objects decides when the
 * cache's template materials are freed.
 */
#include "scene/particles/PS_Records.h"

#include "RecordReading.h"

#include <px_core/G_Image.h>
#include <qe_core/P_Map.h>
#include <qe_core/P_Material.h>
#include <yr_core/R_MemoryFile.h>

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

PS_Exception::~PS_Exception() = default;
PS_FileFormatException::~PS_FileFormatException() = default;
PS_FileVersionException::~PS_FileVersionException() = default;
R_THROW_INSTANCE(PS_FileFormatException);
R_THROW_INSTANCE(PS_FileVersionException);

PS_Element::~PS_Element() = default;
PS_Emitter::~PS_Emitter() = default;

namespace {

constexpr RecordKind ELEMENT{"PS_Element", PS_Element::RECORD_ID, PS_Element::RECORD_VERSION, RecordKind::PARTICLE};
constexpr RecordKind PARTICLE{"PS_Particle", PS_Particle::RECORD_ID, PS_Particle::RECORD_VERSION,
                              RecordKind::PARTICLE};
constexpr RecordKind EMITTER{"PS_Emitter", PS_Emitter::RECORD_ID, PS_Emitter::RECORD_VERSION, RecordKind::PARTICLE};
constexpr RecordKind PARTICLE_EMITTER{"PS_ParticleEmitter", PS_ParticleEmitter::RECORD_ID,
                                      PS_ParticleEmitter::RECORD_VERSION, RecordKind::PARTICLE};
constexpr RecordKind SYSTEM{"PS_System", PS_System::RECORD_ID, PS_System::RECORD_VERSION, RecordKind::PARTICLE};
constexpr RecordKind CONFIGURATION{"PS_Configuration", PS_Configuration::RECORD_ID, PS_Configuration::RECORD_VERSION,
                                   RecordKind::PARTICLE};

// The fewest bytes the records can take: bounds for the counts before anything is allocated.
constexpr size_t MIN_EMISSION_BYTES = 300;
// A frame count of 4 bytes plus one texture of 8, since the reader demands at least one frame and
// one texture per frame.
constexpr size_t MIN_ANIMATION_BYTES = 12;
constexpr size_t MIN_TEXTURE_BYTES = 8;

// The program-wide textures of particle kinds, and the three materials their materials copy
// (one per texture mode), made with the first texture and freed with the last PS_Particle.
class TextureCache {
public:
    static TextureCache& get()
    {
        static TextureCache cache;
        return cache;
    }

    // Looks twice before decoding: first for the pair of names, then for a living map with the
    // same picture key. Two names with equal bytes and formats thus get separate entries and
    // materials but share one P_Map. The returned pointer stays valid while other entries come and
    // go, because std::map does not move its nodes. Each call must be matched by one release().
    PS_TextureEntry* acquire(const std::string& image, const std::string& alpha, int mode,
                             const std::vector<unsigned char>& imageData, const std::vector<unsigned char>& alphaData)
    {
        const auto key = std::make_pair(image, alpha);
        auto found = m_entries.find(key);
        if (found != m_entries.end()) {
            ++found->second.count;
            return &found->second;
        }
        PS_TextureEntry entry;
        entry.pictureKey = pictureKey(image, alpha, mode, imageData, alphaData);
        // The index operator creates the slot if the key is new, and m_pictures holds only a weak
        // reference, so the entries alone keep a map alive.
        std::weak_ptr<P_Map>& decoded = m_pictures[entry.pictureKey];
        entry.map = decoded.lock();
        if (!entry.map) {
            try {
                entry.map = decode(image, alpha, mode, imageData, alphaData);
            } catch (...) {
                // A picture that fails to decode must not leave its empty slot, and with it a key
                // as long as the picture's bytes, behind.
                m_pictures.erase(entry.pictureKey);
                throw;
            }
            decoded = entry.map;
        }
        // Each entry gets its own copy of the mode's template, since the next line sets a texture
        // that belongs to this entry alone.
        entry.material = std::make_unique<P_Material>(templateOf(mode));
        entry.material->setTexture(0, entry.map.get());
        entry.count = 1;
        return &m_entries.emplace(key, std::move(entry)).first->second;
    }

    // Gives back one use taken by acquire(); the last one destroys the entry, so the caller's
    // pointer is dead afterwards.
    void release(PS_TextureEntry* entry)
    {
        if (--entry->count > 0)
            return;
        // A use count of 1 means this entry is the map's sole owner. With two entries on one
        // picture the count is 2, and the slot stays for the other. This has to come before the
        // erase below, which destroys the entry and its key.
        if (entry->map.use_count() == 1)
            m_pictures.erase(entry->pictureKey);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (&it->second == entry) {
                // The entry does not store its pair of names, so it is found by address. The erase
                // invalidates the iterator, hence the immediate return.
                m_entries.erase(it);
                return;
            }
    }

    // The slots stay usable: templateOf() builds a material again when a later texture asks for
    // it.
    void freeTemplates()
    {
        for (std::unique_ptr<P_Material>& t : m_templates)
            t.reset();
    }

private:
    // The bytes and the formats their names give: what makes two maps the same.
    static std::string pictureKey(const std::string& image, const std::string& alpha, int mode,
                                  const std::vector<unsigned char>& imageData,
                                  const std::vector<unsigned char>& alphaData)
    {
        const bool withAlpha = mode == PS_Particle::TEXTURE_ALPHA;
        std::string key;
        key.reserve(imageData.size() + alphaData.size() + 24);
        // The length in front of the bytes marks where the image ends, so bytes cannot shift
        // between image and alpha and give an equal key. Five bytes in format 2 start the key with
        // "2:5:".
        key += std::to_string(G_Image::determineImageFormat(image.c_str())) + ':' + std::to_string(imageData.size()) + ':';
        key.append(imageData.begin(), imageData.end());
        // Without the alpha mode the alpha data has no part in the map, so the other modes can
        // share one decoded picture.
        if (withAlpha) {
            key += ':' + std::to_string(G_Image::determineImageFormat(alpha.c_str())) + ':';
            key.append(alphaData.begin(), alphaData.end());
        }
        return key;
    }

    static std::shared_ptr<P_Map> decode(const std::string& image, const std::string& alpha, int mode,
                                         const std::vector<unsigned char>& imageData,
                                         const std::vector<unsigned char>& alphaData)
    {
        G_Image picture;
        picture.loadBuffer(G_Image::determineImageFormat(image.c_str()), imageData.data(), imageData.size(),
                           image.c_str());
        std::unique_ptr<G_Image> alphaPicture;
        if (mode == PS_Particle::TEXTURE_ALPHA) {
            alphaPicture = std::make_unique<G_Image>();
            alphaPicture->loadBuffer(G_Image::determineImageFormat(alpha.c_str()), alphaData.data(), alphaData.size(),
                                     alpha.c_str());
        }
        auto map = std::make_shared<P_Map>(std::move(picture), alphaPicture.get());
        map->validate();
        return map;
    }

    // The mode indexes two arrays of three without a check here; the particle reader has refused
    // other values before it gets this far.
    const P_Material& templateOf(int mode)
    {
        static constexpr uint32_t BLENDING[3] = {0x800000, 0x200000, 0x400000};
        std::unique_ptr<P_Material>& slot = m_templates[mode];
        if (!slot) {
            auto material = std::make_unique<P_Material>();
            material->init(1, 1, 0);
            material->addTextureLayer(0, 0, BLENDING[mode], 0, 3, 0);
            material->validate();
            // The slot is filled only after validate() has returned, so a throw on the way leaves
            // it empty and the next call starts afresh.
            slot = std::move(material);
        }
        return *slot;
    }

    std::map<std::pair<std::string, std::string>, PS_TextureEntry> m_entries;
    std::unordered_map<std::string, std::weak_ptr<P_Map>> m_pictures;
    std::unique_ptr<P_Material> m_templates[3];
};

// Living PS_Particle objects: raised in the constructor, lowered in the destructor.
int g_particleRecords = 0;

// Reads a byte count and then that many bytes. A count of zero or below yields an empty vector and
// consumes nothing more.
std::vector<unsigned char> readData(R_MemoryFile& file, const RecordKind& kind)
{
    int size = 0;
    file >> size;
    // Checked before the vector is allocated: a count of 5000 with 1200 bytes left is refused
    // instead of reserving memory for it.
    if (size > 0 && static_cast<size_t>(size) > file.getRemaining())
        refuse(file, kind, "a picture of %d bytes", size);
    std::vector<unsigned char> data(size > 0 ? static_cast<size_t>(size) : 0);
    if (!data.empty())
        file.read(data.data(), data.size());
    return data;
}

// Derived readers call this by name, because the stream operator on a PS_Particle or PS_System
// would pick that type's own reader and recurse.
void readElementFields(R_MemoryFile& file, PS_Element& element)
{
    readRecord(file, ELEMENT, [&] { file >> element.weight >> element.speedMode >> element.sizeMode >> element.drag; });
}

void readEmitterFields(R_MemoryFile& file, PS_Emitter& e)
{
    readRecord(file, EMITTER, [&] {
        file >> e.rate >> e.speed >> e.particleLife >> e.baseVelocity >> e.velocitySpread >> e.offset >> e.kept0
            >> e.life >> e.lifeSpread >> e.kept1 >> e.kept2 >> e.kept3 >> e.kept4 >> e.kept5 >> e.kept6 >> e.kept7
            >> e.innerRadius >> e.outerRadius;
    });
}

}  // namespace

// ---- PS_Particle ----

PS_Particle::PS_Particle()
{
    ++g_particleRecords;
}

PS_Particle::~PS_Particle()
{
    // The entries go back before the count drops, so the templates are freed only after the last
    // record has released its textures.
    releaseTextures();
    if (--g_particleRecords == 0)
        TextureCache::get().freeTemplates();
}

void PS_Particle::releaseTextures()
{
    for (Animation& animation : animations)
        for (PS_TextureEntry* entry : animation.textures)
            if (entry)
                TextureCache::get().release(entry);
    animations.clear();
}

// ---- Readers ----

R_MemoryFile& operator>>(R_MemoryFile& file, PS_Element& element)
{
    readElementFields(file, element);
    return file;
}

R_MemoryFile& operator>>(R_MemoryFile& file, PS_Particle& p)
{
    // A record may be read into again. Resizing the old list without this would lose its pointers
    // while their uses stayed counted.
    p.releaseTextures();
    readRecord(file, PARTICLE, [&] {
        readElementFields(file, p);
        int animationCount = 0;
        file >> p.animationMode >> p.frameRate >> p.randomPhase >> p.kept >> p.angleMinimum >> p.angleMaximum
            >> p.size >> p.rotation >> p.texturesPerFrame >> p.textureMode >> animationCount;
        // This must precede the first acquire(), where the mode becomes an array index.
        if (p.textureMode < 0 || p.textureMode > PS_Particle::TEXTURE_MULTIPLY)
            refuse(file, PARTICLE, "texture mode %d", p.textureMode);
        // The sign is tested first, as a negative count cast to size_t would become huge. With 120
        // bytes left, at most 10 animations pass.
        if (animationCount < 0 || static_cast<size_t>(animationCount) > file.getRemaining() / MIN_ANIMATION_BYTES)
            refuse(file, PARTICLE, "%d animations", animationCount);
        if (animationCount > 0 && p.texturesPerFrame < 1)
            refuse(file, PARTICLE, "%d textures per frame", p.texturesPerFrame);
        p.animations.resize(static_cast<size_t>(animationCount));
        for (PS_Particle::Animation& animation : p.animations) {
            file >> animation.frameCount;
            // A negative frame count is taken as 0 here and refused just below. Four frames of two
            // textures make 8 entries, which need at least 64 more bytes.
            const size_t textures =
                static_cast<size_t>(animation.frameCount > 0 ? animation.frameCount : 0) * size_t(p.texturesPerFrame);
            if (animation.frameCount < 1 || textures > file.getRemaining() / MIN_TEXTURE_BYTES)
                refuse(file, PARTICLE, "%d frames", animation.frameCount);
            // Nulls go in first so that a throw between two textures leaves a list
            // releaseTextures() can walk.
            animation.textures.assign(textures, nullptr);
            for (PS_TextureEntry*& entry : animation.textures) {
                std::string image, alpha;
                file >> image;
                const std::vector<unsigned char> imageData = readData(file, PARTICLE);
                std::vector<unsigned char> alphaData;
                // The file carries an alpha name and picture only in this mode; otherwise both
                // stay empty and the entry is keyed by the image name and an empty one.
                if (p.textureMode == PS_Particle::TEXTURE_ALPHA) {
                    file >> alpha;
                    alphaData = readData(file, PARTICLE);
                }
                entry = TextureCache::get().acquire(image, alpha, p.textureMode, imageData, alphaData);
            }
        }
    });
    return file;
}

R_MemoryFile& operator>>(R_MemoryFile& file, PS_Emitter& emitter)
{
    readEmitterFields(file, emitter);
    return file;
}

R_MemoryFile& operator>>(R_MemoryFile& file, PS_ParticleEmitter& e)
{
    readRecord(file, PARTICLE_EMITTER, [&] {
        readEmitterFields(file, e);
        file >> e.sizeScale >> e.rotationScale >> e.light >> e.lightColour >> e.lightRange >> e.lightBrightness;
    });
    return file;
}

R_MemoryFile& operator>>(R_MemoryFile& file, PS_System& system)
{
    // Destroying the old emissions releases their textures before new ones are acquired.
    system.emissions.clear();
    readRecord(file, SYSTEM, [&] {
        readElementFields(file, system);
        int count = 0;
        file >> count;
        // 900 bytes left allow at most 3 emissions.
        if (count < 0 || static_cast<size_t>(count) > file.getRemaining() / MIN_EMISSION_BYTES)
            refuse(file, SYSTEM, "%d emissions", count);
        for (int i = 0; i < count; ++i) {
            // The pair joins the system only once both halves are read. If either read throws, the
            // pair destroys itself, while emissions completed earlier remain in the system.
            PS_Emission emission{std::make_unique<PS_Particle>(), std::make_unique<PS_ParticleEmitter>()};
            file >> *emission.particle >> *emission.emitter;
            system.emissions.push_back(std::move(emission));
        }
    });
    return file;
}

R_MemoryFile& operator>>(R_MemoryFile& file, PS_Configuration& c)
{
    readRecord(file, CONFIGURATION, [&] {
        file >> c.particleCount >> c.kept0 >> c.kept1 >> c.kept2 >> c.kept3 >> c.space >> c.creationType;
        // The count is unsigned, so only its upper limit needs a test.
        if (c.particleCount > PS_Configuration::MAX_PARTICLES)
            refuse(file, CONFIGURATION, "%u particles", c.particleCount);
        if (c.space != 0 && c.space != 1)
            refuse(file, CONFIGURATION, "space %d", c.space);
        if (c.creationType < 0 || c.creationType > 2)
            refuse(file, CONFIGURATION, "creation type %d", c.creationType);
        // The system comes last, after the checks above, so a bad configuration is refused before
        // any picture is decoded. The old system is then still in place, though the plain fields
        // have been overwritten.
        file >> c.system;
    });
    return file;
}

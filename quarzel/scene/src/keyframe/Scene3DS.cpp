/*
 * Turns a 3DS file held in memory into an st3DSScene of materials, meshes, lights and cameras. The
 * data is a tree of chunks: Reader keeps one cursor and checks each step against the enclosing
 * chunk, while Loader descends the tree and has one method for each kind of chunk it understands.
 * Faces get their materials while the file is being read, so a material must come before the mesh
 * that uses it. Malformed data ends the whole parse through refuse. The scene keeps the file's
 * axes until convert3DSAxes swaps them, and the remaining functions look things up in a finished
 * scene.
 */
#include "scene/keyframe/Scene3DS.h"

#include "FileBytes.h"
#include "scene/keyframe/KF_Exception.h"

#include <yr_core/R_System.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace KF {

namespace {

// A two-byte id and a four-byte length; the length counts these six bytes too.
constexpr size_t kHeaderSize = 6;
// Both field sizes include the terminating zero, so at most 255 characters of a name and 31 of a
// map's file name are kept.
constexpr size_t kNameField = 256;
constexpr size_t kMapNameField = 32;

// Offsets count from the start of the file, and `end` is one past the chunk's last byte.
struct Chunk {
    size_t start = 0;
    uint16_t id = 0;
    // header() makes sure that this is never beyond the parent's end, so a check against the
    // innermost chunk also covers the outer ones and the file.
    size_t end = 0;
};

// Walks the file chunk by chunk; every read is bounded by the chunk being read.
class Reader {
public:
    // Neither the data nor the file name is copied; both must outlive the Reader.
    Reader(const uint8_t* data, size_t size, const char* fileName) : m_data(data), m_size(size), m_file(fileName) {}

    [[noreturn]] void refuse(size_t offset, const char* reason, unsigned id) const
    {
        throwInvalidFileFormat(m_file, offset, reason, id);
    }

    // The chunk at the cursor, which must lie inside `parent`; the cursor moves behind its header.
    Chunk header(const Chunk& parent)
    {
        Chunk chunk;
        chunk.start = m_cursor;
        // The cursor must not be past parent.end here, or the unsigned subtraction would wrap to a
        // huge number and the check would pass.
        if (parent.end - m_cursor < kHeaderSize)
            refuse(m_cursor, "chunk header runs past chunk 0x%04X", parent.id);
        chunk.id = static_cast<uint16_t>(m_data[m_cursor] | m_data[m_cursor + 1] << 8);
        uint32_t length;
        // Copied rather than read through a pointer, because chunks can start at odd offsets.
        std::memcpy(&length, m_data + m_cursor + 2, 4);
        // A length of 0 would put the chunk's end back at its own start, and walk would read the
        // same header for ever.
        if (length < kHeaderSize)
            refuse(m_cursor, "chunk 0x%04X is shorter than its header", chunk.id);
        // Compared with the bytes that are left instead of adding the length to the cursor, so a
        // length near 4 GB cannot overflow a sum.
        if (length > parent.end - m_cursor)
            refuse(m_cursor, "chunk 0x%04X runs past its parent", chunk.id);
        chunk.end = m_cursor + length;
        m_cursor += kHeaderSize;
        return chunk;
    }

    // Calls handle(sub-chunk) for each sub-chunk from the cursor to the chunk's end, then moves
    // behind the sub-chunk whatever the handler read.
    template <class Handler>
    void walk(const Chunk& chunk, Handler handle)
    {
        // One to five bytes left at the end do not count as padding: header refuses them.
        while (m_cursor < chunk.end) {
            const Chunk sub = header(chunk);
            handle(sub);
            // This is what skips chunks with unknown ids, and the rest of a chunk whose handler
            // reads only its first fields.
            m_cursor = sub.end;
        }
    }

    // Relies on the cursor being at or before the chunk's end, which header, take and walk
    // maintain.
    void need(size_t bytes, const Chunk& chunk)
    {
        if (chunk.end - m_cursor < bytes)
            refuse(m_cursor, "data runs past the end of chunk 0x%04X", chunk.id);
    }
    // The next `bytes` of the chunk, checked once for a whole array, the cursor moved behind them.
    const uint8_t* take(size_t bytes, const Chunk& chunk)
    {
        need(bytes, chunk);
        const uint8_t* at = m_data + m_cursor;
        m_cursor += bytes;
        return at;
    }
    // The three ...At helpers check nothing; the bytes must come from a take that covered them.
    static uint16_t u16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
    static uint32_t u32At(const uint8_t* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    static float f32At(const uint8_t* p)
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint16_t u16(const Chunk& c) { return u16At(take(2, c)); }
    uint32_t u32(const Chunk& c) { return u32At(take(4, c)); }
    float f32(const Chunk& c) { return f32At(take(4, c)); }
    uint8_t byte(const Chunk& c)
    {
        need(1, c);
        return m_data[m_cursor++];
    }
    Vector3 vector(const Chunk& c)
    {
        // Three variables fix the reading order as x, y, z; arguments of a function call could be
        // evaluated in any order.
        const float x = f32(c), y = f32(c), z = f32(c);
        return {x, y, z};
    }
    // A zero-terminated string inside the chunk; over-long ones are logged and cut.
    std::string string(const Chunk& c, size_t field)
    {
        const uint8_t* begin = m_data + m_cursor;
        const void* zero = std::memchr(begin, 0, c.end - m_cursor);
        if (!zero)
            refuse(m_cursor, "string runs past the end of chunk 0x%04X", c.id);
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - begin);
        // Moves behind the whole string, even if the text is cut below, so that the fields after
        // it are still found.
        m_cursor += length + 1;
        std::string text(reinterpret_cast<const char*>(begin), length);
        // With a field of 32, a text of 31 characters stays whole and one of 32 is cut to 31.
        if (length >= field) {
            // Only names held to kNameField are logged; a map's file name is cut silently.
            if (field == kNameField)
                Sys->verbose("3DS Loader: String '%s' too long!\n", text.c_str());
            text.resize(field - 1);
        }
        return text;
    }

    size_t cursor() const { return m_cursor; }
    // Checks nothing; callers pass the end of a chunk that header has already accepted.
    void setCursor(size_t at) { m_cursor = at; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    const char* m_file;
    size_t m_cursor = 0;
};

// Fills the scene during the walk, each method starting with the cursor just behind its chunk's
// header. Methods may stop anywhere inside their chunk, since the walk that called them sets the
// cursor to its end.
class Loader {
public:
    Loader(Reader& reader, st3DSScene& scene) : r(reader), s(scene) {}

    void file()
    {
        Chunk whole;
        whole.end = r.size();
        whole.id = 0;
        const Chunk main = r.header(whole);
        if (main.id != 0x4D4D)
            r.refuse(main.start, "first chunk 0x%04X is not 0x4D4D", main.id);
        r.walk(main, [&](const Chunk& c) {
            if (c.id == 0x3D3D)
                editor(c);
            else if (c.id == 0xB000)
                keyframer(c);
        });
    }

private:
    void editor(const Chunk& chunk)
    {
        // Chunks are handled in file order, so a repeated background or ambient colour replaces
        // the one before it.
        r.walk(chunk, [&](const Chunk& c) {
            switch (c.id) {
            case 0x1200: s.background = firstColour(c); break;
            case 0x1201: s.solidBackground = 1; break;
            case 0x2100: s.ambient = firstColour(c); break;
            case 0x4000: namedObject(c); break;
            case 0xAFFF: material(c); break;
            default: break;
            }
        });
    }

    void keyframer(const Chunk& chunk)
    {
        r.walk(chunk, [&](const Chunk& c) {
            if (c.id == 0xB008) {
                s.frameRange.first = static_cast<int32_t>(r.u32(c));
                s.frameRange.last = static_cast<int32_t>(r.u32(c));
            }
        });
    }

    // The first sub-chunk as a colour (0x0010 floats, 0x0011 and 0x0012 bytes); none leaves black.
    st3DSColor firstColour(const Chunk& chunk)
    {
        st3DSColor colour;
        if (r.cursor() < chunk.end) {
            const Chunk c = r.header(chunk);
            readColour(c, colour.red, colour.green, colour.blue);
            // Leaves the cursor behind the colour, so a caller such as light can walk the
            // sub-chunks that follow.
            r.setCursor(c.end);
        }
        return colour;
    }

    // Any other id leaves the three values as they were, which lets materialColour pass every
    // sub-chunk it meets.
    void readColour(const Chunk& c, float& red, float& green, float& blue)
    {
        if (c.id == 0x0010) {
            red = r.f32(c);
            green = r.f32(c);
            blue = r.f32(c);
        } else if (c.id == 0x0011 || c.id == 0x0012) {
            // The factor is about 1/255: a byte of 255 becomes 1 and a byte of 128 about 0.502.
            red = r.byte(c) * 0.003921569f;
            green = r.byte(c) * 0.003921569f;
            blue = r.byte(c) * 0.003921569f;
        }
    }

    st3DSColor materialColour(const Chunk& chunk)
    {
        st3DSColor colour;
        r.walk(chunk, [&](const Chunk& c) {
            // A material can carry two versions of one colour. Id 0x0012 goes to the linear fields
            // and sets hasLinear, the others go to the plain fields, so neither overwrites the
            // other.
            if (c.id == 0x0012) {
                colour.hasLinear = 1;
                readColour(c, colour.linearRed, colour.linearGreen, colour.linearBlue);
            } else {
                readColour(c, colour.red, colour.green, colour.blue);
            }
        });
        return colour;
    }

    // Reads the first sub-chunk and moves behind it, whatever its id. The value is not scaled: an
    // integer 50 comes back as 50.0, not 0.5. An empty chunk or another id gives 0.
    float percentage(const Chunk& chunk)
    {
        if (r.cursor() >= chunk.end)
            return 0;
        const Chunk c = r.header(chunk);
        float value = 0;
        if (c.id == 0x0030)
            value = r.u16(c);
        else if (c.id == 0x0031)
            value = r.f32(c);
        r.setCursor(c.end);
        return value;
    }

    // A value equal to what a material without it reads as takes no room.
    template <class T>
    static void set(st3DSMaterial& m, T st3DSMaterialLook::*field, const T& value, bool isDefault)
    {
        // Once the material has a look, defaults are written as well, so that a later chunk can
        // reset an earlier one: shininess 40 followed by shininess 0 ends as 0.
        if (!isDefault || m.hasLook())
            m.setLook().*field = value;
    }
    static bool isDefault(const st3DSColor& c)
    {
        // hasLinear is compared too, so a black given as 0x0012 differs from no colour at all and
        // is stored.
        return c.red == 0 && c.green == 0 && c.blue == 0 && c.hasLinear == 0 && c.linearRed == 0 && c.linearGreen == 0
               && c.linearBlue == 0;
    }
    void colour(st3DSMaterial& m, st3DSColor st3DSMaterialLook::*field, const Chunk& c)
    {
        const st3DSColor value = materialColour(c);
        set(m, field, value, isDefault(value));
    }
    void share(st3DSMaterial& m, float st3DSMaterialLook::*field, const Chunk& c)
    {
        const float value = percentage(c);
        set(m, field, value, value == 0);
    }

    void map(const Chunk& chunk, st3DSMaterial& material, st3DSMaterial::MapSlot slot)
    {
        st3DSMap read;
        // Must come before the walk, which goes on from where percentage leaves the cursor.
        read.percentage = percentage(chunk);
        r.walk(chunk, [&](const Chunk& c) {
            if (c.id == 0xA300)
                read.fileName = r.string(c, kMapNameField);
        });
        // A map without strength and name is dropped only while its slot is empty; if the slot is
        // filled, the empty map replaces the earlier one.
        if (read.percentage == 0 && read.fileName.empty() && !material.look().maps[slot])
            return;
        std::unique_ptr<st3DSMap>& slotMap = material.setLook().maps[slot];
        if (!slotMap)
            slotMap = std::make_unique<st3DSMap>();
        *slotMap = std::move(read);
    }

    void material(const Chunk& chunk)
    {
        // Added before its chunks are read, so a material without any known sub-chunk still takes
        // its place in the list.
        st3DSMaterial& m = s.materials.emplace_back();
        r.walk(chunk, [&](const Chunk& c) {
            switch (c.id) {
            case 0xA000: {
                const std::string raw = r.string(c, kNameField);
                m.name = cleanName(raw.data(), raw.size());
                break;
            }
            case 0xA010: colour(m, &st3DSMaterialLook::ambient, c); break;
            case 0xA020: colour(m, &st3DSMaterialLook::diffuse, c); break;
            case 0xA030: colour(m, &st3DSMaterialLook::specular, c); break;
            case 0xA040: share(m, &st3DSMaterialLook::shininess, c); break;
            case 0xA041: share(m, &st3DSMaterialLook::shininessStrength, c); break;
            case 0xA050: share(m, &st3DSMaterialLook::transparency, c); break;
            case 0xA052: share(m, &st3DSMaterialLook::transparencyFalloff, c); break;
            case 0xA053: share(m, &st3DSMaterialLook::reflectionBlur, c); break;
            case 0xA084: share(m, &st3DSMaterialLook::selfIllumination, c); break;
            case 0xA200: map(c, m, st3DSMaterial::TEXTURE); break;
            case 0xA33A: map(c, m, st3DSMaterial::TEXTURE2); break;
            case 0xA210: map(c, m, st3DSMaterial::OPACITY); break;
            case 0xA230: map(c, m, st3DSMaterial::BUMP); break;
            case 0xA204: map(c, m, st3DSMaterial::SPECULAR); break;
            case 0xA33C: map(c, m, st3DSMaterial::SHININESS); break;
            case 0xA33D: map(c, m, st3DSMaterial::SELF_ILLUMINATION); break;
            case 0xA220: map(c, m, st3DSMaterial::REFLECTION); break;
            default: break;
            }
        });
    }

    // The last material of the name read so far. Materials join the index when a group first
    // looks after them (a file without groups pays nothing); the keys are the materials' own
    // names, which stay where they are.
    const st3DSMaterial* findMaterial(const std::string& name)
    {
        // Goes on where the last call stopped. If three materials are read before the first group,
        // that call indexes 0 to 2; if two more follow, the next call adds only 3 and 4.
        for (; m_indexedMaterials < s.materials.size(); ++m_indexedMaterials) {
            const st3DSMaterial& m = s.materials[m_indexedMaterials];
            // Assignment lets a later material of the same name win; emplace would keep the first.
            m_materialsByName[m.name] = &m;
        }
        const auto named = m_materialsByName.find(name);
        return named == m_materialsByName.end() ? nullptr : named->second;
    }

    void namedObject(const Chunk& chunk)
    {
        // The name stands in front of the sub-chunks, so it has to be read before the walk can
        // find a header.
        const std::string raw = r.string(chunk, kNameField);
        const std::string name = cleanName(raw.data(), raw.size());
        r.walk(chunk, [&](const Chunk& c) {
            if (c.id == 0x4100)
                mesh(c, name);
            else if (c.id == 0x4600)
                light(c, name);
            else if (c.id == 0x4700)
                camera(c, name);
        });
    }

    // The vertex array comes from the first of the vertex and mapping lists; the other must
    // agree with its count.
    void sizeVertices(st3DSMesh& m, bool& sized, unsigned count, const Chunk& c)
    {
        // A flag rather than a test for an empty array, because a count of 0 fixes the size as
        // well: a mapping list of 0 followed by 5 vertices is refused.
        if (!sized) {
            m.vertices.assign(count, st3DSVertex{});
            sized = true;
        } else if (count != m.vertices.size()) {
            r.refuse(c.start, "chunk 0x%04X's count differs from the mesh's vertex count", c.id);
        }
    }

    void mesh(const Chunk& chunk, const std::string& name)
    {
        auto record = std::make_unique<st3DSMesh>();
        st3DSMesh& m = *record;
        m.name = name;
        // The scene takes over the record at once; `m` stays valid because the object itself lives
        // on the heap and only its pointer moves.
        s.meshes.push_back(std::move(record));
        bool sized = false;
        // Zero can mean "no face list yet" because offset 0 holds the main chunk's header.
        size_t faceChunk = 0;
        r.walk(chunk, [&](const Chunk& c) {
            switch (c.id) {
            case 0x4110: {
                const unsigned n = r.u16(c);
                // Checks all n * 12 bytes before the array is sized, so a count that the chunk
                // cannot back allocates nothing.
                const uint8_t* p = r.take(size_t{n} * 12, c);
                sizeVertices(m, sized, n, c);
                for (st3DSVertex& v : m.vertices) {
                    v.x = Reader::f32At(p);
                    v.y = Reader::f32At(p + 4);
                    v.z = Reader::f32At(p + 8);
                    p += 12;
                }
                break;
            }
            case 0x4140: {
                const unsigned n = r.u16(c);
                const uint8_t* p = r.take(size_t{n} * 8, c);
                sizeVertices(m, sized, n, c);
                for (st3DSVertex& v : m.vertices) {
                    v.u = Reader::f32At(p);
                    v.v = Reader::f32At(p + 4);
                    p += 8;
                }
                break;
            }
            case 0x4120:
                // With a single face list per mesh, faceChunk is sure to name the chunk that a bad
                // corner came from.
                if (faceChunk)
                    r.refuse(c.start, "second face list 0x%04X in one mesh", c.id);
                faceChunk = c.start;
                faces(c, m);
                break;
            case 0x4160:
                for (Vector3& row : m.matrix.row)
                    row = r.vector(c);
                m.pivot = r.vector(c);
                break;
            default: break;
            }
        });
        // Checked only after the walk, since the vertex list may follow the faces. A mesh with
        // faces but no vertices is refused here as well.
        for (const st3DSFace& face : m.faces)
            for (int corner : face.corners)
                if (static_cast<size_t>(corner) >= m.vertices.size())
                    r.refuse(faceChunk, "face corner in chunk 0x%04X lies beyond the mesh's vertices", 0x4120);
        box(m);
    }

    void faces(const Chunk& chunk, st3DSMesh& m)
    {
        const unsigned n = r.u16(chunk);
        const uint8_t* p = r.take(size_t{n} * 8, chunk);
        // Sized before the sub-chunks are walked, because material groups and smoothing groups
        // both index this array.
        m.faces.assign(n, st3DSFace{});
        for (st3DSFace& face : m.faces) {
            for (int k = 0; k < 3; ++k)
                face.corners[k] = Reader::u16At(p + 2 * k);
            p += 8;  // the corners and a flags word
        }
        r.walk(chunk, [&](const Chunk& c) {
            if (c.id == 0x4130) {
                materialGroup(c, m);
            } else if (c.id == 0x4150) {
                // One 32-bit value per face without a count of its own, so the chunk must hold at
                // least four bytes for each face.
                const uint8_t* p = r.take(m.faces.size() * 4, c);
                for (st3DSFace& face : m.faces) {
                    face.smoothing = Reader::u32At(p);
                    p += 4;
                }
            }
        });
    }

    void materialGroup(const Chunk& c, st3DSMesh& m)
    {
        const std::string raw = r.string(c, kNameField);
        const std::string name = cleanName(raw.data(), raw.size());
        const st3DSMaterial* found = findMaterial(name);
        // An unknown material is not an error: the group is still read and its faces get a null
        // material.
        if (!found)
            Sys->verbose("3DS Loader: Trying to assign undefined material '%s'!\n", name.c_str());
        const unsigned n = r.u16(c);
        // Checks the whole index list first, so a short one is refused before any face has
        // changed.
        r.need(size_t{n} * 2, c);
        for (unsigned i = 0; i < n; ++i) {
            // Kept so that a refusal points at the bad index itself and not behind it.
            const size_t at = r.cursor();
            const unsigned face = r.u16(c);
            if (face >= m.faces.size())
                r.refuse(at, "material group face index in chunk 0x%04X lies beyond the faces", c.id);
            // A face listed in several groups ends up with the material of the last one.
            m.faces[face].material = found;
        }
    }

    // std::fmin and std::fmax without a call for two numbers, where the C library answers the
    // first when it is smaller (larger) and otherwise the second, so also for zeros of either
    // sign; a NaN still goes to the library.
    static float lower(float a, float b) { return std::isunordered(a, b) ? std::fmin(a, b) : a < b ? a : b; }
    static float higher(float a, float b) { return std::isunordered(a, b) ? std::fmax(a, b) : a > b ? a : b; }

    static void box(st3DSMesh& m)
    {
        // Starts inverted, so the first vertex replaces both bounds. A NaN coordinate leaves a
        // bound as it is, since fmin and fmax return the other operand.
        Vector3 low(FLT_MAX, FLT_MAX, FLT_MAX), high(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (const st3DSVertex& v : m.vertices) {
            low = {lower(low.x, v.x), lower(low.y, v.y), lower(low.z, v.z)};
            high = {higher(high.x, v.x), higher(high.y, v.y), higher(high.z, v.z)};
        }
        // Without vertices the inverted bounds mean nothing, so the box gets the largest finite
        // half extents instead.
        if (m.vertices.empty()) {
            m.centre = {};
            m.halfExtents = {FLT_MAX, FLT_MAX, FLT_MAX};
            return;
        }
        // For x from -1 to 3 this gives a centre of 1 and a half extent of 2.
        m.centre = (low + high) * 0.5f;
        const Vector3 d = high - low;
        // The absolute value matters on an axis where every coordinate is NaN: the bounds are then
        // still inverted and their difference is negative.
        m.halfExtents = Vector3(std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)) * 0.5f;
    }

    void light(const Chunk& chunk, const std::string& name)
    {
        auto record = std::make_unique<st3DSLight>();
        st3DSLight& l = *record;
        l.name = name;
        s.lights.push_back(std::move(record));
        // Position, colour and the remaining sub-chunks are read in file order, each step starting
        // where the one before it left the cursor.
        l.position = r.vector(chunk);
        l.colour = firstColour(chunk);
        bool spot = false;
        r.walk(chunk, [&](const Chunk& c) {
            if (c.id == 0x4610) {
                spot = true;
                l.spot = 1;
                l.target = r.vector(c);
                l.hotspot = r.f32(c);
                l.falloff = r.f32(c);
            } else if (c.id == 0x4620) {
                l.off = 1;
            }
        });
        if (spot) {
            // The negated comparison also catches NaN. Falloff is settled first because hotspot
            // may derive from it: if both are 0, they become 180 and 126.
            if (!(l.falloff > 0))
                l.falloff = 180.0f;
            if (!(l.hotspot > 0))
                l.hotspot = 0.7f * l.falloff;
        }
    }

    void camera(const Chunk& c, const std::string& name)
    {
        auto record = std::make_unique<st3DSCamera>();
        record->name = name;
        record->position = r.vector(c);
        record->target = r.vector(c);
        record->bank = r.f32(c);
        record->lens = r.f32(c);
        // Stored only once all 32 bytes have been read; any sub-chunks behind them are left to the
        // caller's walk to skip.
        s.cameras.push_back(std::move(record));
    }

    Reader& r;
    st3DSScene& s;
    // Keys and pointers refer to the scene's own materials, so these must neither move nor change
    // their names while the Loader is in use.
    std::unordered_map<std::string_view, const st3DSMaterial*> m_materialsByName;
    size_t m_indexedMaterials = 0;
};

// A mirroring, not a rotation, and its own inverse: (1, 2, 3) becomes (1, 3, 2) and back again.
Vector3 swapYZ(const Vector3& v)
{
    return {v.x, v.z, v.y};
}

} // namespace

// A material without a look shares one constant default object, so reading never allocates. A
// reference to that default does not follow a later setLook.
const st3DSMaterialLook& st3DSMaterial::look() const
{
    static const st3DSMaterialLook none;
    return m_look ? *m_look : none;
}

st3DSMaterialLook& st3DSMaterial::setLook()
{
    if (!m_look)
        m_look = std::make_unique<st3DSMaterialLook>();
    return *m_look;
}

const st3DSMap& st3DSMaterial::map(MapSlot slot) const
{
    static const st3DSMap none;
    const std::unique_ptr<st3DSMap>& found = look().maps[slot];
    return found ? *found : none;
}

// Strips spaces and quotes in front; at the end also control characters and every byte from 0x7F
// up, so a name ending in a non-ASCII letter loses it. Characters in between stay: ` "Box 01" `
// becomes `Box 01`. A text of nothing but quotes gives an empty name.
std::string cleanName(const char* text, size_t length)
{
    size_t begin = 0;
    while (begin < length && (text[begin] == ' ' || text[begin] == '"' || text[begin] == '\''))
        ++begin;
    size_t end = length;
    while (end > begin) {
        const unsigned char c = static_cast<unsigned char>(text[end - 1]);
        if (c > ' ' && c < 0x7F && c != '"' && c != '\'')
            break;
        --end;
    }
    return std::string(text + begin, end - begin);
}

// Returns the first exact match, case included, or -1. The loader stores names cleaned, so `name`
// should have been through cleanName too; it must not be null.
int st3DSScene::findMesh(const char* name) const
{
    for (size_t i = 0; i < meshes.size(); ++i)
        if (meshes[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

// The scene keeps ownership; the pointer is good only as long as the scene holds the light.
const st3DSLight* st3DSScene::findLight(const char* name) const
{
    for (const auto& light : lights)
        if (light->name == name)
            return light.get();
    return nullptr;
}

// The scene copies what it needs, so `data` and `fileName` can go after the call. If parsing
// throws, the partly filled scene is freed.
std::unique_ptr<st3DSScene> parse3DS(const void* data, size_t size, const char* fileName)
{
    auto scene = std::make_unique<st3DSScene>();
    Reader reader(static_cast<const uint8_t*>(data), size, fileName);
    Loader(reader, *scene).file();
    return scene;
}

std::unique_ptr<st3DSScene> read3DS(const char* fileName)
{
    return parseFile(fileName, parse3DS);
}

// Works in place and must run once per scene, as a second call would undo the first. Face corners
// keep their order, and matrix rows stay in place with only their components swapped.
void convert3DSAxes(st3DSScene& scene)
{
    for (auto& mesh : scene.meshes) {
        for (Vector3& row : mesh->matrix.row)
            row = swapYZ(row);
        mesh->pivot = swapYZ(mesh->pivot);
        // Swapping the box is enough; it equals the box recomputed from the swapped vertices.
        mesh->centre = swapYZ(mesh->centre);
        mesh->halfExtents = swapYZ(mesh->halfExtents);
        for (st3DSVertex& v : mesh->vertices)
            std::swap(v.y, v.z);
    }
    for (auto& light : scene.lights) {
        light->position = swapYZ(light->position);
        light->target = swapYZ(light->target);
    }
    for (auto& camera : scene.cameras) {
        camera->position = swapYZ(camera->position);
        camera->target = swapYZ(camera->target);
    }
}

} // namespace KF

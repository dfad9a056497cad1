// 3D Studio files shaped by the fuzzer's bytes (materials, some empty, some named alike; objects
// with meshes, lights and cameras; vertex, face, material-group and smoothing counts up to the
// format's 65535; face corners and group indexes in and out of range), read and converted; a
// refusal is the expected outcome, anything else (a crash, a read past the buffer, a leak, a
// hang) is a fault. An input that begins like a 3DS file is read as it stands.
#include "FuzzShapes.h"
#include "Writer3DS.h"

#include <scene/keyframe/Scene3DS.h>
#include <yr_core/R_Exception.h>

#include <cstddef>
#include <cstdint>

namespace {

// Largest count a 16-bit field can hold, so the casts of vertex, face and group counts below lose
// nothing. What count() returns is smaller still, as all counts of one file share a budget of
// 16384.
constexpr uint32_t MAX_COUNT = 65535;

// Count() looks at its limit only when that is above 15, so both limits here give 0 to 15.
Chunk3DS colour(FuzzShapes& in, uint16_t id)
{
    Chunk3DS chunk(id);
    for (uint32_t k = in.count(3); k-- > 0;) {
        const uint16_t kinds[] = {0x0010, 0x0011, 0x0012, 0x0013};
        Chunk3DS c(kinds[in.byte() % 4]);
        // The number of words doesn't depend on the kind picked above, so the payload may be too
        // short or too long for it.
        for (uint32_t b = in.count(12); b-- > 0;)
            c.u16(in.u16());
        chunk.add(c);
    }
    return chunk;
}

// Each name written is also appended to names, which mesh() later draws its group names from.
Chunk3DS material(FuzzShapes& in, std::vector<std::string>& names)
{
    Chunk3DS chunk(0xAFFF);
    for (uint32_t k = in.count(8); k-- > 0;) {
        switch (in.byte() % 5) {
        case 0: names.push_back(in.name()); chunk.add(Chunk3DS(0xA000).string(names.back())); break;
        case 1: chunk.add(colour(in, 0xA010 + 0x10 * (in.byte() % 3))); break;
        case 2: chunk.add(Chunk3DS(0xA040).add(Chunk3DS(in.flag() ? 0x0030 : 0x0031).u32(in.u32()))); break;
        case 3: {
            const uint16_t slots[] = {0xA200, 0xA33A, 0xA210, 0xA230, 0xA204, 0xA33C, 0xA33D, 0xA220};
            Chunk3DS map(slots[in.byte() % 8]);
            if (in.flag())
                map.add(Chunk3DS(0x0030).u16(in.u16()));
            if (in.flag())
                map.add(Chunk3DS(0xA300).string(in.name() + ".tga"));
            chunk.add(map);
            break;
        }
        // An empty chunk with any id, known to the reader or not.
        default: chunk.add(Chunk3DS(in.u16())); break;
        }
    }
    return chunk;
}

Chunk3DS mesh(FuzzShapes& in, const std::vector<std::string>& materials)
{
    Chunk3DS chunk(0x4100);
    // Drawn even if no vertex list follows, so the faces may refer to vertices the file doesn't
    // hold.
    const uint32_t vertices = in.count(MAX_COUNT);
    if (in.flag()) {
        Chunk3DS list(0x4110);
        list.u16(static_cast<uint16_t>(vertices));
        for (uint32_t v = 0; v < vertices * 3; ++v)
            list.f32(in.f32());
        chunk.add(list);
    }
    if (in.flag()) {
        const uint32_t n = in.flag() ? vertices : in.count(MAX_COUNT);
        Chunk3DS mapping(0x4140);
        mapping.u16(static_cast<uint16_t>(n));
        for (uint32_t v = 0; v < n * 2; ++v)
            mapping.f32(in.f32());
        chunk.add(mapping);
    }
    if (in.flag()) {
        // All faces around one vertex, or corners from the input.
        const uint32_t faces = in.count(MAX_COUNT);
        const bool fan = in.flag();
        Chunk3DS list(0x4120);
        list.u16(static_cast<uint16_t>(faces));
        for (uint32_t f = 0; f < faces; ++f) {
            // Face 0 gets corners 0, 1, 2 and face 1 gets 0, 2, 3, so every face shares vertex 0.
            // The vertex count isn't consulted, so these corners may lie past the list.
            if (fan)
                list.u16(0).u16(static_cast<uint16_t>(1 + f % 65534)).u16(static_cast<uint16_t>(2 + f % 65533));
            else
                list.u16(static_cast<uint16_t>(in.index(vertices))).u16(static_cast<uint16_t>(in.index(vertices)))
                    .u16(static_cast<uint16_t>(in.index(vertices)));
            list.u16(in.u16());
        }
        for (uint32_t g = in.count(MAX_COUNT); g-- > 0;) {
            Chunk3DS group(0x4130);
            group.string(in.nameFrom(materials));
            // The last few groups may take every face.
            const uint32_t n = in.flag() && g < 4 ? faces : in.count(MAX_COUNT);
            group.u16(static_cast<uint16_t>(n));
            for (uint32_t k = 0; k < n; ++k)
                group.u16(static_cast<uint16_t>(in.flag() ? k : static_cast<uint32_t>(in.index(faces))));
            list.add(group);
        }
        if (in.flag()) {
            Chunk3DS smoothing(0x4150);
            // One word per face with no count of its own: either a single bit or any mix of bits.
            for (uint32_t f = 0; f < faces; ++f)
                smoothing.u32(in.flag() ? 1u << (in.byte() % 32) : in.u32());
            list.add(smoothing);
        }
        chunk.add(list);
    }
    if (in.flag()) {
        Chunk3DS matrix(0x4160);
        for (int k = 0; k < 12; ++k)
            matrix.f32(in.f32());
        chunk.add(matrix);
    }
    return chunk;
}

Chunk3DS object(FuzzShapes& in, const std::vector<std::string>& materials)
{
    Chunk3DS chunk(0x4000);
    chunk.string(in.name());
    // Gives 0 to 15 parts, so an object may be empty or hold several meshes, lights and cameras at
    // once.
    for (uint32_t k = in.count(4); k-- > 0;) {
        switch (in.byte() % 3) {
        case 0: chunk.add(mesh(in, materials)); break;
        case 1: {
            Chunk3DS light(0x4600);
            light.f32(in.f32()).f32(in.f32()).f32(in.f32());
            if (in.flag())
                light.add(colour(in, 0x0010));
            if (in.flag()) {
                Chunk3DS spot(0x4610);
                for (int f = 0; f < 5; ++f)
                    spot.f32(in.f32());
                light.add(spot);
            }
            if (in.flag())
                light.add(Chunk3DS(0x4620));
            chunk.add(light);
            break;
        }
        default: {
            Chunk3DS camera(0x4700);
            // Often fewer or more floats than a camera needs.
            for (uint32_t f = in.count(8); f-- > 0;)
                camera.f32(in.f32());
            chunk.add(camera);
            break;
        }
        }
    }
    return chunk;
}

// Materials come before objects because the mesh groups pick from their names. They also draw on
// the count budget first: once it is spent, every later count is 0. An empty input gives a main
// chunk around an empty editor chunk.
std::vector<uint8_t> shape(FuzzShapes& in)
{
    Chunk3DS editor(0x3D3D);
    std::vector<std::string> materials;
    for (uint32_t k = in.count(1u << 16); k-- > 0;)
        editor.add(material(in, materials));
    for (uint32_t k = in.count(64); k-- > 0;)
        editor.add(object(in, materials));
    if (in.flag())
        editor.add(colour(in, 0x2100));
    Chunk3DS main(0x4D4D);
    main.add(editor);
    if (in.flag())
        main.add(Chunk3DS(0xB000).add(Chunk3DS(0xB008).u32(in.u32()).u32(in.u32())));
    std::vector<uint8_t> file = main.bytes();
    // Done on the finished bytes, so chunk sizes and counts can be hit as well, three bytes at
    // most.
    in.corrupt(file);
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Only R_Exception pointers count as a refusal; any other exception escapes and ends the run
    // as a fault.
    try {
        if (size >= 2 && data[0] == 0x4D && data[1] == 0x4D) {
            KF::convert3DSAxes(*KF::parse3DS(data, size, "fuzz.3ds"));
        } else {
            FuzzShapes in(data, size);
            const std::vector<uint8_t> file = shape(in);
            KF::convert3DSAxes(*KF::parse3DS(file.data(), file.size(), "fuzz.3ds"));
        }
    } catch (R_Exception*) {
    }
    return 0;
}

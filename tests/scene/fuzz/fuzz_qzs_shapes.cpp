// Scene libraries shaped by the fuzzer's bytes (every chunk kind and unknown ones; objects with
// parts of many vertices and polygons of 0 to 5 corners naming vertices in and out of their
// part; texts with quotes and escapes), read and prepared for face matching; a refusal is the
// expected outcome, anything else (a crash, a read past the buffer, a leak, a hang) is a fault.
// An input that begins like a scene library (a quote) is read as it stands.
#include "FuzzShapes.h"
#include "WriterQZS.h"

#include <scene/keyframe/QZSLibrary.h>
#include <yr_core/R_Exception.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr uint32_t MANY = 1u << 20;

void ints(FuzzShapes& in, QzsBytes& out, int n)
{
    for (int k = 0; k < n; ++k)
        out.i32(in.flag() ? static_cast<int32_t>(in.byte() % 4) : in.i32());
}

void records(FuzzShapes& in, QzsBytes& out, size_t each)
{
    const uint32_t n = in.count(MANY / 64);
    out.i32(in.flag() ? static_cast<int32_t>(n) : in.i32());
    std::vector<uint8_t> bytes(n * each);
    for (uint8_t& b : bytes)
        b = in.byte();
    out.raw(bytes.data(), bytes.size());
}

void part(FuzzShapes& in, QzsBytes& out)
{
    out.i32(in.i32());
    const uint32_t vertices = in.count(MANY);
    out.i32(static_cast<int32_t>(vertices));
    for (uint32_t v = 0; v < vertices * 3; ++v)
        out.f32(in.f32());
    const uint32_t polygons = in.count(MANY);
    out.i32(static_cast<int32_t>(polygons));
    for (uint32_t p = 0; p < polygons; ++p) {
        out.i32(static_cast<int32_t>(in.byte() % 3));  // material id, 0 for none
        const int32_t corners = in.byte() % 6;
        out.i32(corners);
        for (int32_t c = 0; c < corners && c < 4; ++c) {
            out.i32(in.index(vertices));
            ints(in, out, 3);
            out.f32(in.f32()).f32(in.f32());
        }
        out.i32(in.i32());
    }
    out.i32(in.i32());
}

std::vector<uint8_t> shape(FuzzShapes& in)
{
    QzsBytes out;
    out.header();
    for (uint32_t k = in.count(MANY); k-- > 0;) {
        switch (in.byte() % 9) {
        case 0: out.quoted("IMAGE").i32(in.i32()).counted(in.name()).i32(0).counted(in.name()); ints(in, out, 4); break;
        case 1: out.quoted("MATERIAL"); ints(in, out, 14); out.counted(in.name()); break;
        case 2: {
            out.quoted("OBJECT").i32(in.i32()).counted(in.name()).i32(in.i32());
            const uint32_t parts = in.count(MANY);
            out.i32(static_cast<int32_t>(parts));
            for (uint32_t p = 0; p < parts; ++p)
                part(in, out);
            records(in, out, 4);
            break;
        }
        case 3: out.quoted("PATH").i32(0).counted(in.name()).i32(0).i32(0); records(in, out, 64); break;
        case 4: out.quoted("INSTANCE").i32(0).i32(0).counted(in.name()); ints(in, out, 21); break;
        case 5: out.quoted("LIGHTING").i32(0).counted(in.name()); ints(in, out, 11); records(in, out, 60); break;
        case 6: out.quoted("CAMERA").i32(0).counted(in.name()); ints(in, out, 17); break;
        case 7: out.quoted("VIEW").i32(0).counted(in.name()); ints(in, out, 13); records(in, out, 4); break;
        default: out.quoted(in.name()); break;
        }
    }
    std::vector<uint8_t> file = out.bytes();
    in.corrupt(file);
    return file;
}

void read(const uint8_t* data, size_t size)
{
    auto library = KF::parseQZS(data, size, "fuzz.qzs");
    KF::keepMaterialTriangles(*library);
    KF::flipQZSWinding(*library);
    KF::normalizeQZSMapping(*library);
    KF::trimQZSNames(*library);
    for (KF::stQZSObject& object : library->objects)
        for (KF::stQZSPart& part : object.parts)
            KF::sortQZSPart(part);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        if (size >= 1 && data[0] == '"') {
            read(data, size);
        } else {
            FuzzShapes in(data, size);
            const std::vector<uint8_t> file = shape(in);
            read(file.data(), file.size());
        }
    } catch (R_Exception*) {
    }
    return 0;
}

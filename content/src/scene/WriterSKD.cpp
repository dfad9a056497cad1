/*
 * Serialises an SkdFile by appending the memory bytes of each value to one vector, so numbers keep
 * the host's byte order. Five counts stand at the front in a fixed order, since the names and
 * records after them carry no counts of their own.
 */
#include "WriterSKD.h"

#include <cstring>

namespace {

void put(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

void label(std::vector<uint8_t>& out, const char* text)
{
    put(out, text, std::strlen(text) + 1);
}

void names(std::vector<uint8_t>& out, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        char field[24] = {};
        // At most 23 bytes are copied, so the zeroed field keeps its final NUL; a 30-byte name
        // loses its last 7.
        std::memcpy(field, name.data(), name.size() < 23 ? name.size() : 23);
        put(out, field, sizeof field);
    }
}

void records(std::vector<uint8_t>& out, const char* title, const std::vector<SkdVertex>& vertices)
{
    // An empty group drops its title as well; its 0 in the header still announces it.
    if (vertices.empty())
        return;
    label(out, title);
    for (const SkdVertex& v : vertices) {
        // Written field by field, a record takes 2 + 1 + 4 = 7 bytes, without the struct's
        // padding.
        put(out, &v.vertex, 2);
        put(out, &v.bone, 1);
        put(out, &v.weight, 4);
    }
}

} // namespace

std::vector<uint8_t> writeSKD(const SkdFile& file)
{
    std::vector<uint8_t> out;
    label(out, "Vertex Animation Data");
    const int32_t zero = 0;
    put(out, &zero, 4);
    for (size_t count : {file.oneBone.size(), file.initWeight.size(), file.additionalWeight.size(),
                         file.skinNames.size(), file.boneNames.size()}) {
        const auto value = static_cast<int32_t>(count);
        put(out, &value, 4);
    }
    label(out, "Skin Object Names:");
    names(out, file.skinNames);
    label(out, "Bone Object Names:");
    names(out, file.boneNames);
    records(out, "Vertices with only one bone:", file.oneBone);
    records(out, "Vertices with init weight:", file.initWeight);
    records(out, "Vertices with additional weight:", file.additionalWeight);
    if (!file.offsets.empty()) {
        label(out, "Vertex Offsets:");
        put(out, file.offsets.data(), file.offsets.size() * 12);
    }
    return out;
}

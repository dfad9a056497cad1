/*
 * Reads a binary skin file that ties mesh vertices to named bones with weights. parseSkinData
 * takes the counts from a fixed header, then goes through the labelled sections strictly in order
 * and refuses the file at the first mismatch, including bytes left over at the end. Everything
 * read goes into an stSkinFile held by shared pointer, while the bone pointers and matrices belong
 * to each stSkinData. copySkinData therefore yields another instance on the same file data.
 */
#include "scene/keyframe/SkinData.h"

#include "FileBytes.h"
#include "scene/keyframe/KF_Exception.h"


#include <cstring>

namespace KF {

namespace {

constexpr char kTitle[] = "Vertex Animation Data";
constexpr char kSkinNames[] = "Skin Object Names:";
constexpr char kBoneNames[] = "Bone Object Names:";
constexpr char kOneBone[] = "Vertices with only one bone:";
constexpr char kInitWeight[] = "Vertices with init weight:";
constexpr char kAdditional[] = "Vertices with additional weight:";
constexpr char kOffsets[] = "Vertex Offsets:";
// Two bytes of vertex index, one of bone index and four of weight, without padding; this is why
// records are copied field by field.
constexpr size_t kRecordSize = 7;

// Only label and need check bounds. count, copy and skipTo trust the caller to have checked first,
// and the position must never pass m_size.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, const char* file) : m_data(data), m_size(size), m_file(file) {}

    [[noreturn]] void refuse(size_t at, const char* reason) const { throwInvalidFileFormat(m_file, at, "%s", reason); }

    size_t position() const { return m_position; }
    bool atEnd() const { return m_position == m_size; }

    // A label compared byte for byte with its zero byte.
    template <size_t N>
    void label(const char (&text)[N])
    {
        // N includes the terminating zero, so a longer text that merely starts with the label does
        // not match.
        if (m_size - m_position < N || std::memcmp(m_data + m_position, text, N) != 0)
            refuse(m_position, "section label missing");
        m_position += N;
    }
    // Reads at a fixed offset and leaves the position alone.
    int32_t count(size_t at)
    {
        int32_t value;
        std::memcpy(&value, m_data + at, 4);
        if (value < 0)
            refuse(at, "negative count");
        return value;
    }
    void need(uint64_t count, size_t each, const char* what) const
    {
        // Dividing avoids an overflow in count * each. With 100 bytes left and records of 7, 14
        // fit and 15 are refused.
        if (count > (m_size - m_position) / each)
            refuse(m_position, what);
    }
    void copy(void* out, size_t bytes)
    {
        std::memcpy(out, m_data + m_position, bytes);
        m_position += bytes;
    }
    void skipTo(size_t at) { m_position = at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    const char* m_file;
};

void names(Reader& r, std::vector<NameField>& out, int32_t count)
{
    // Comes before the resize, so a false count cannot ask for a huge allocation. VUE_NAME_FIELD
    // must equal the size of a NameField, which is what copy uses.
    r.need(static_cast<uint64_t>(count), VUE_NAME_FIELD, "names run past the end of the file");
    out.resize(static_cast<size_t>(count));
    for (NameField& name : out) {
        const size_t at = r.position();
        r.copy(name.data(), name.size());
        // Guarantees that each field can later be used as a C string.
        if (!std::memchr(name.data(), 0, name.size()))
            r.refuse(at, "name without terminating zero");
    }
}

void vertices(Reader& r, std::vector<stSkinVertex>& out, int32_t count, int32_t bones)
{
    r.need(static_cast<uint64_t>(count), kRecordSize, "vertex records run past the end of the file");
    out.resize(static_cast<size_t>(count));
    for (stSkinVertex& v : out) {
        const size_t at = r.position();
        int16_t vertex;
        int8_t bone;
        r.copy(&vertex, 2);
        r.copy(&bone, 1);
        r.copy(&v.weight, 4);
        v.vertex = vertex;
        v.bone = bone;
        if (v.vertex < 0)
            r.refuse(at, "negative vertex index");
        // The caller has already limited `bones` to SKIN_MAX_BONES, so an accepted index also fits
        // the arrays in stSkinData.
        if (v.bone < 0 || v.bone >= bones)
            r.refuse(at, "bone index outside the bone names");
    }
}

} // namespace

void stSkinData::resetBones()
{
    // Covers all slots, not just those the file names; the bone pointers are dropped without
    // deleting anything.
    for (int i = 0; i < SKIN_MAX_BONES; ++i) {
        bones[i] = nullptr;
        bindPositions[i] = Vector3();
        inverseBindRotations[i] = Matrix3::identityOrientation();
        boneMatrices[i] = M_Matrix4x3Template<float>::identity();
    }
}

std::unique_ptr<stSkinData> parseSkinData(const void* data, size_t size, const char* fileName)
{
    Reader r(static_cast<const uint8_t*>(data), size, fileName);
    r.label(kTitle);
    // Must precede the counts, which are read without a check; the last one ends at byte 46.
    if (size < 46)
        r.refuse(size, "header runs past the end of the file");
    const int32_t a = r.count(26), b = r.count(30), c = r.count(34), s = r.count(38), n = r.count(42);
    if (n > SKIN_MAX_BONES)
        r.refuse(42, "more than 32 bones");
    r.skipTo(46);
    auto skin = std::make_unique<stSkinData>();
    auto file = std::make_shared<stSkinFile>();
    r.label(kSkinNames);
    names(r, file->skinNames, s);
    r.label(kBoneNames);
    names(r, file->boneNames, n);
    // A group with a count of 0 has no label in the file either, unlike the two name sections,
    // whose labels are required.
    if (a > 0) {
        r.label(kOneBone);
        vertices(r, file->oneBone, a, n);
    }
    if (b > 0) {
        r.label(kInitWeight);
        vertices(r, file->initWeight, b, n);
    }
    if (c > 0) {
        r.label(kAdditional);
        vertices(r, file->additionalWeight, c, n);
    }
    // The offsets are optional: any bytes left at this point must be that section.
    if (!r.atEnd()) {
        r.label(kOffsets);
        // One offset for each record of the first two groups, added in 64 bits because two int32
        // counts can exceed the 32-bit range.
        const uint64_t count = uint64_t(a) + uint64_t(b);
        r.need(count, 12, "vertex offsets run past the end of the file");
        file->offsets.resize(static_cast<size_t>(count));
        // The data pointer of an empty vector may be null, which memcpy does not allow even for
        // zero bytes.
        if (count)
            r.copy(file->offsets.data(), static_cast<size_t>(count) * 12);
        file->hasOffsets = true;
        // Possible only here, as without offsets nothing in the file limits the vertex indices.
        for (const auto* group : {&file->oneBone, &file->initWeight, &file->additionalWeight})
            for (const stSkinVertex& v : *group)
                if (static_cast<uint64_t>(v.vertex) >= count)
                    r.refuse(r.position(), "a vertex index lies beyond the vertex offsets");
    }
    if (!r.atEnd())
        r.refuse(r.position(), "bytes after the last section");
    skin->file = std::move(file);
    return skin;
}

std::unique_ptr<stSkinData> readSkinData(const char* fileName)
{
    return parseFile(fileName, parseSkinData);
}

// The copy starts with fresh bone state, not the source's, and keeps the file data alive even if
// the source goes first.
std::unique_ptr<stSkinData> copySkinData(const stSkinData& source)
{
    auto copy = std::make_unique<stSkinData>();
    copy->file = source.file;
    return copy;
}

} // namespace KF

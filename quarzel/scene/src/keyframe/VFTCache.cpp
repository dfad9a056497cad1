// The VFT cache: the parsed tables of a VUE file, little-endian, field by field.
#include "scene/keyframe/VUEData.h"

#include "scene/keyframe/KF_Exception.h"

#include <yr_core/R_File.h>

#include <bit>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "the cache's numbers are read as they lie in memory");

namespace KF {

namespace {

// The fields of a record in the cache's order (a name is one 24-byte field).
template <class E, class Visit>
void fields(E& e, Visit&& v)
{
    using T = std::remove_const_t<E>;
    // E may be const or not, so this one list serves the writer, the reader and the size count,
    // and their field order cannot drift apart. Nested rows and vectors are walked down to single
    // numbers.
    if constexpr (std::is_same_v<T, stTransformEntry>) {
        v(e.rotation);
        v(e.position);
    } else if constexpr (std::is_same_v<T, stLightEntry>) {
        v(e.position);
        v(e.colour);
    } else if constexpr (std::is_same_v<T, stCameraEntry>) {
        v(e.position);
        v(e.target);
        v(e.roll);
        v(e.lens);
    } else if constexpr (std::is_same_v<T, Matrix3>) {
        for (auto& row : e.row)
            fields(row, v);
    } else if constexpr (std::is_same_v<T, Vector3>) {
        v(e.x);
        v(e.y);
        v(e.z);
    } else {
        // A record type without a branch above stops the build here instead of being copied whole
        // with its padding.
        static_assert(std::is_same_v<T, NameField>);
        v(e);
    }
}

// Bytes of a record in the cache.
template <class T>
size_t recordSize()
{
    // The visited fields are added up instead of taking sizeof(T), which would also count any
    // padding that is never written.
    T record{};
    size_t size = 0;
    fields(record, [&size](const auto& field) { size += sizeof field; });
    return size;
}

// Collects the cache image in memory; nothing touches the disk until writeVFT has all of it.
class Writer {
public:
    void word(uint32_t value) { bytes(&value, 4); }
    void bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + size);
    }
    template <class T>
    void all(const std::vector<T>& values)
    {
        for (const T& value : values)
            fields(value, [this](const auto& field) { bytes(&field, sizeof field); });
    }
    std::vector<uint8_t> take() { return std::move(m_out); }

private:
    std::vector<uint8_t> m_out;
};

// Borrows the buffer and the file name, so both must outlive it. Every read goes through bytes(),
// the one place that moves the position.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, const char* file) : m_data(data), m_size(size), m_file(file) {}

    [[noreturn]] void corrupted() const { throwVUELoader("VFT file \"%s\" corrupted", m_file); }

    uint32_t word()
    {
        uint32_t value;
        bytes(&value, 4);
        return value;
    }
    void bytes(void* out, size_t size)
    {
        // The position never passes the size, so this subtraction cannot wrap, while m_position +
        // size could.
        if (size > m_size - m_position)
            corrupted();
        std::memcpy(out, m_data + m_position, size);
        m_position += size;
    }
    // count values, after checking that the bytes are there (so a lying count allocates nothing).
    template <class T>
    void all(std::vector<T>& values, uint64_t count)
    {
        // Once this passes, the count is known to fit the buffer, so the cast to size_t loses
        // nothing and the reads below cannot run short.
        need(count, recordSize<T>());
        values.resize(static_cast<size_t>(count));
        for (T& value : values)
            fields(value, [this](auto& field) { bytes(&field, sizeof field); });
    }
    void need(uint64_t count, size_t each) const
    {
        // Dividing avoids the product count * each, which could wrap. With 100 bytes left and
        // 24-byte names, 100 / 24 is 4, so a count of 5 is refused.
        if (count > (m_size - m_position) / each)
            corrupted();
    }
    bool atEnd() const { return m_position == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    const char* m_file;
};

// The first record in list order wins. A name without a record gives nullptr and does not fail the
// load.
template <class T>
const T* byName(const std::vector<std::unique_ptr<T>>& records, const NameField& name)
{
    for (const auto& record : records)
        if (record->name == name.data())
            return record.get();
    return nullptr;
}

bool within(int32_t index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}

} // namespace

uint32_t vftOptions(int removeLights, int removeCamera)
{
    // Any nonzero argument counts as set: lights alone give 1, the camera alone 2, both 3.
    // decodeVFT compares the whole word, so a cache made with other flags is refused.
    return (removeLights ? 1u : 0u) | (removeCamera ? 2u : 0u);
}

std::vector<uint8_t> encodeVFT(const stVUEData& d, int removeLights, int removeCamera)
{
    Writer w;
    // These twelve words are read back by index in decodeVFT, from header[0] here to header[11],
    // the morph count. A change of order or number must be made on both sides.
    w.word(VFT_VERSION);
    w.word(vftOptions(removeLights, removeCamera));
    w.word(static_cast<uint32_t>(d.version));
    w.word(static_cast<uint32_t>(d.firstFrame));
    w.word(static_cast<uint32_t>(d.frameCount));
    w.word(static_cast<uint32_t>(d.rotations.size()));
    w.word(static_cast<uint32_t>(d.positions.size()));
    w.word(static_cast<uint32_t>(d.colours.size()));
    w.word(static_cast<uint32_t>(d.transformNames.size()));
    w.word(static_cast<uint32_t>(d.lightNames.size()));
    w.word(d.hasCamera() ? 1u : 0u);
    w.word(static_cast<uint32_t>(d.morphNames.size()));
    w.all(d.transformNames);
    w.all(d.lightNames);
    w.all(d.morphNames);
    // Entry counts are not stored, because the reader works them out as objects times frames. Spot
    // lights have no section, which loses nothing for readVUE: it writes a cache only with trOnly
    // set, and then the parser skips them.
    w.all(d.transforms);
    w.all(d.lights);
    // Morph entries are written by hand and must agree with VFT_MORPH_ENTRY_SIZE, by which the
    // reader checks the space. The target arrays go out whole, with the slots beyond targetCount.
    for (const stMorphEntry& e : d.morphs) {
        w.bytes(&e.targetCount, 1);
        for (int i = 0; i < 4; ++i)
            w.word(0);  // the target fields mean nothing in the file
        w.bytes(e.targetMesh, sizeof e.targetMesh);
        w.bytes(e.weights, sizeof e.weights);
        w.word(static_cast<uint32_t>(e.rotation));
        w.word(static_cast<uint32_t>(e.position));
    }
    w.all(d.rotations);
    w.all(d.positions);
    w.all(d.colours);
    if (d.hasCamera())
        w.all(d.camera);
    return w.take();
}

void writeVFT(const char* vftFile, const stVUEData& data, int removeLights, int removeCamera)
{
    const std::vector<uint8_t> bytes = encodeVFT(data, removeLights, removeCamera);
    // A failed save is no error for the caller, who already holds the data. Deleting the file
    // keeps a partial cache from being picked up by a later run.
    if (!File->save(vftFile, bytes.data(), bytes.size()))
        File->del(vftFile);
}

std::unique_ptr<stVUEData> decodeVFT(const st3DSScene& scene, const void* bytes, size_t size, const char* fileName,
                                     int removeLights, int removeCamera)
{
    Reader r(static_cast<const uint8_t*>(bytes), size, fileName);
    auto data = std::make_unique<stVUEData>();
    stVUEData& d = *data;
    uint32_t header[12];
    // A file shorter than the header is refused as corrupted before its version is looked at.
    r.bytes(header, sizeof header);
    d.cacheVersion = header[0];
    d.options = header[1];
    // Equality is required, so a newer version is refused as well as an older one.
    if (d.cacheVersion != VFT_VERSION)
        throwVUELoader("VFT file \"%s\" version too old", fileName);
    if (d.options != vftOptions(removeLights, removeCamera))
        throwVUELoader("VFT file \"%s\" options changed", fileName);
    d.version = static_cast<int32_t>(header[2]);
    d.firstFrame = static_cast<int32_t>(header[3]);
    const uint32_t frames = header[4], rotations = header[5], positions = header[6], colours = header[7];
    const uint32_t transforms = header[8], lights = header[9], morphs = header[11];
    d.cameraFlag = static_cast<int32_t>(header[10]);
    // These limits come before any use of the counts: they keep the casts to int32_t positive and
    // the products of objects and frames within 64 bits. The three value table sizes need no limit
    // here, since all() checks them against the bytes left.
    if (frames == 0 || frames > INT32_MAX || transforms > VUE_MAX_TRANSFORMS || lights > VUE_MAX_LIGHTS
        || morphs > VUE_MAX_MORPHS || header[10] > 1)
        r.corrupted();
    d.frameCount = static_cast<int32_t>(frames);

    r.all(d.transformNames, transforms);
    r.all(d.lightNames, lights);
    r.all(d.morphNames, morphs);
    // findMesh gets only a pointer, so a name with no zero in its field would be read past its
    // end.
    for (const std::vector<NameField>* names : {&d.transformNames, &d.lightNames, &d.morphNames})
        for (const NameField& name : *names)
            if (std::memchr(name.data(), 0, name.size()) == nullptr)
                r.corrupted();
    r.all(d.transforms, uint64_t{transforms} * frames);
    r.all(d.lights, uint64_t{lights} * frames);
    // Morph entries do not pass through all(), so the space is checked here before the resize.
    r.need(uint64_t{morphs} * frames, VFT_MORPH_ENTRY_SIZE);
    d.morphs.resize(size_t{morphs} * frames);
    for (stMorphEntry& e : d.morphs) {
        r.bytes(&e.targetCount, 1);
        // Steps over the four zero words that encodeVFT puts after the count.
        for (int i = 0; i < 4; ++i)
            r.word();
        r.bytes(e.targetMesh, sizeof e.targetMesh);
        r.bytes(e.weights, sizeof e.weights);
        e.rotation = static_cast<int32_t>(r.word());
        e.position = static_cast<int32_t>(r.word());
    }
    r.all(d.rotations, rotations);
    r.all(d.positions, positions);
    r.all(d.colours, colours);
    if (d.cameraFlag)
        r.all(d.camera, frames);
    // The sections must use up the file exactly; bytes left over count as damage too.
    if (!r.atEnd())
        r.corrupted();

    // Every index must name an element of its table before anything indexes with it.
    for (const stTransformEntry& e : d.transforms)
        if (!within(e.rotation, d.rotations.size()) || !within(e.position, d.positions.size()))
            r.corrupted();
    for (const stLightEntry& e : d.lights)
        if (!within(e.position, d.positions.size()) || !within(e.colour, d.colours.size()))
            r.corrupted();
    for (const stCameraEntry& e : d.camera)
        if (!within(e.position, d.positions.size()) || !within(e.target, d.positions.size()))
            r.corrupted();
    // targetCount is checked first because it bounds the loop over targetMesh. Mesh indices are
    // held against the scene passed in now, which may have fewer meshes than the one the cache was
    // made from.
    for (const stMorphEntry& e : d.morphs) {
        if (e.targetCount < 1 || e.targetCount > 4 || !within(e.rotation, d.rotations.size())
            || !within(e.position, d.positions.size()))
            r.corrupted();
        for (int t = 0; t < e.targetCount; ++t)
            if (!within(e.targetMesh[t], scene.meshes.size()))
                r.corrupted();
    }

    // The cache holds no pointers, so meshes are looked up again by name. A missing mesh still
    // gets a nullptr entry, which keeps transformMeshes in step with transformNames.
    for (const NameField& name : d.transformNames) {
        const int mesh = scene.findMesh(name.data());
        d.transformMeshes.push_back(mesh < 0 ? nullptr : scene.meshes[static_cast<size_t>(mesh)].get());
    }
    for (const NameField& name : d.morphNames) {
        const int mesh = scene.findMesh(name.data());
        d.morphMeshes.push_back(mesh < 0 ? nullptr : scene.meshes[static_cast<size_t>(mesh)].get());
    }
    for (const NameField& name : d.lightNames)
        d.lightRecords.push_back(byName(scene.lights, name));
    return data;
}

std::unique_ptr<stVUEData> readVFT(const st3DSScene& scene, const char* vftFile, int removeLights, int removeCamera)
{
    // Declared outside the try block so that the handler can free it, and can tell a failed load
    // (still null) from a file that loaded but was refused.
    void* bytes = nullptr;
    try {
        size_t size = 0;
        bytes = File->load(vftFile, &size);
        auto data = decodeVFT(scene, bytes, size, vftFile, removeLights, removeCamera);
        R_File::free(bytes);
        return data;
    } catch (R_Exception*) {
        if (bytes) {
            R_File::free(bytes);
            // Only a refused cache lying in a folder is deleted; one found elsewhere stays. The
            // nullptr below sends readVUE on to the text.
            if (File->where(vftFile) == R_File::InFolder)
                File->del(vftFile);
        }
        return nullptr;
    }
}

std::unique_ptr<stVUEData> newStaticVUE(const st3DSScene& scene)
{
    // One frame, one rotation and one position serve the whole scene, and entry i belongs to mesh
    // i. The names stay blank because each mesh is bound by pointer.
    auto data = std::make_unique<stVUEData>();
    data->frameCount = 1;
    data->rotations.push_back(Matrix3::identityOrientation());
    data->positions.push_back(Vector3());
    for (const auto& mesh : scene.meshes) {
        data->transformNames.push_back(NameField{});
        data->transformMeshes.push_back(mesh.get());
        data->transforms.push_back(stTransformEntry{});
    }
    return data;
}

void convertKeyframeAxes(stVUEData& data)
{
    // Works on the shared tables, not the entries, so each stored value is converted once and all
    // indices stay valid. Only y and z within a row change places, (1, 2, 3) becoming (1, 3, 2);
    // the rows keep their order. A second call undoes the first.
    for (Matrix3& rotation : data.rotations)
        for (Vector3& row : rotation.row)
            std::swap(row.y, row.z);
    for (Vector3& position : data.positions)
        std::swap(position.y, position.z);
}

void scaleKeyframePositions(stVUEData& data, float factor)
{
    // The table also holds light and camera positions and targets, so they scale along with the
    // objects. Unlike the axis swap, a repeated call scales again.
    for (Vector3& position : data.positions)
        position = position * factor;
}

} // namespace KF

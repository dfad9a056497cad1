/*
 * Turns the bytes of a library file into an stQZSLibrary and reworks the loaded library in place.
 * A Reader walks the bytes once from front to back, and readChunk picks the layout of each chunk
 * by its quoted name until the bytes run out. A polygon holds a pointer into its part's corner
 * store, so the later passes may drop or reorder polygons but must leave that store where it is.
 * Passes over polygons go part by part through parallelFor, which a pass can use because it
 * touches nothing outside its part.
 */
#include "scene/keyframe/QZSLibrary.h"

#include "FileBytes.h"
#include "scene/keyframe/KF_Exception.h"
#include "scene/keyframe/ParallelFor.h"


#include <algorithm>
#include <cmath>
#include <cstring>

namespace KF {

namespace {

// A forward cursor over bytes it does not own. m_position never passes m_size, so m_size -
// m_position cannot wrap; each method that moves the cursor has to check first.
class Reader {
public:
    Reader(const uint8_t* data, size_t size, const char* file) : m_data(data), m_size(size), m_file(file) {}

    [[noreturn]] void refuse(size_t at, const char* reason) const { throwInvalidFileFormat(m_file, at, "%s", reason); }

    bool atEnd() const { return m_position == m_size; }
    size_t position() const { return m_position; }
    size_t left() const { return m_size - m_position; }

    void bytes(void* out, size_t count)
    {
        // Compared with what is left, because m_position + count could overflow for a huge count.
        if (count > m_size - m_position)
            refuse(m_position, "data runs past the end of the file");
        std::memcpy(out, m_data + m_position, count);
        m_position += count;
    }
    // A record of 4-byte fields at once; one cut short is refused where its first missing field
    // starts, as reading it field by field would.
    void fields(void* out, size_t count)
    {
        if (count == 0)
            return;  // an empty record's store may have no address at all
        const size_t left = m_size - m_position;
        // With 10 bytes left of a 24-byte record, two whole fields fit and the refusal names
        // m_position + 8.
        if (count > left)
            refuse(m_position + left / 4 * 4, "data runs past the end of the file");
        std::memcpy(out, m_data + m_position, count);
        m_position += count;
    }
    int32_t i32()
    {
        int32_t value;
        bytes(&value, 4);
        return value;
    }
    float f32()
    {
        float value;
        bytes(&value, 4);
        return value;
    }
    // A count of records of at least `each` bytes that the rest of the file can hold.
    size_t count(size_t each)
    {
        // Taken before the number is read, so that a refusal points at the count itself.
        const size_t at = m_position;
        const int32_t n = i32();
        if (n < 0)
            refuse(at, "negative count");
        // Dividing avoids an overflowing product: with 100 bytes left and 12 per record, 8 passes
        // and 9 is refused. Callers resize their vectors by the result, so this also bounds what a
        // damaged count can allocate.
        if (static_cast<size_t>(n) > (m_size - m_position) / each)
            refuse(at, "count runs past the end of the file");
        return static_cast<size_t>(n);
    }

    // Knows no escapes: the text ends at the next quote, whatever precedes it. The cursor steps
    // over both quotes, so an empty text moves it by 2.
    std::string quoted()
    {
        if (m_position >= m_size || m_data[m_position] != '"')
            refuse(m_position, "quoted text expected");
        const auto* begin = m_data + m_position + 1;
        const void* close = std::memchr(begin, '"', m_size - m_position - 1);
        if (!close)
            refuse(m_position, "quoted text without its closing quote");
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(close) - begin);
        m_position += length + 2;
        return std::string(reinterpret_cast<const char*>(begin), length);
    }

    // Up to 63 characters; a backslash makes the next character part of the text.
    std::string counted()
    {
        const int32_t n = i32();
        // No quotes follow a count of zero or less, so the cursor stays right behind the number.
        if (n <= 0)
            return {};
        const size_t open = m_position;
        if (m_position >= m_size || m_data[m_position] != '"')
            refuse(open, "counted text without its opening quote");
        ++m_position;
        // The count is one more than the characters kept: 5 keeps at most 4. Longer text is still
        // read up to its closing quote, or the next field would start in the middle of it.
        const size_t keep = std::min<size_t>(static_cast<size_t>(n) - 1, QZS_TEXT_FIELD - 1);
        std::string text;
        for (;;) {
            if (m_position >= m_size)
                refuse(open, "counted text without its closing quote");
            char c = static_cast<char>(m_data[m_position++]);
            if (c == '"')
                return text;
            if (c == '\\') {
                if (m_position >= m_size)
                    refuse(open, "counted text without its closing quote");
                c = static_cast<char>(m_data[m_position++]);
            }
            if (text.size() < keep)
                text += c;
        }
    }

    template <size_t N>
    void records(std::vector<std::array<uint8_t, N>>& out, size_t n)
    {
        // n comes from count(), which has already held it against the rest of the file.
        out.resize(n);
        for (auto& record : out)
            bytes(record.data(), N);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    const char* m_file;
};

// Material, corner count and trailing value, for a polygon without corners: 3 * 4 bytes.
constexpr size_t kLeastPolygon = 12;
// Head, vertex count, polygon count and trailing value, for an empty part: 4 * 4 bytes.
constexpr size_t kLeastPart = 16;

static_assert(sizeof(Vector3) == 12 && sizeof(stQZSCorner) == 24, "records read as they lie in the file");

// The polygons of the result point into its own corner vector. Moving a vector hands over its
// buffer, so they stay good when the part is moved; a plain member-wise copy would still point
// into the source.
stQZSPart readPart(Reader& r)
{
    stQZSPart part;
    part.head = r.i32();
    part.vertices.resize(r.count(12));
    const size_t verticesAt = r.position();
    r.fields(part.vertices.data(), part.vertices.size() * sizeof(Vector3));
    // A NaN is unequal to everything and less than nothing, which would break the ordering
    // std::sort needs in sortQZSPart and the position comparisons of a face lookup.
    for (size_t i = 0; i < part.vertices.size(); ++i) {
        const Vector3& v = part.vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            r.refuse(verticesAt + i * sizeof(Vector3), "vertex coordinate that is not a finite number");
    }
    part.polygons.resize(r.count(kLeastPolygon));
    // Sized for triangles at once (grown by doubling, a large part's store would be copied about
    // once over into fresh memory), never beyond the corners the rest of the file can hold.
    part.corners.reserve(std::min(part.polygons.size() * 3, r.left() / sizeof(stQZSCorner)));
    // The store grows while it is read, so the polygons learn where their corners are after.
    std::vector<size_t> firstCorner(part.polygons.size());
    for (size_t i = 0; i < part.polygons.size(); ++i) {
        stQZSPolygon& p = part.polygons[i];
        p.material = r.i32();
        const size_t at = r.position();
        p.cornerCount = r.i32();
        if (p.cornerCount < 0 || p.cornerCount > QZS_MAX_CORNERS)
            r.refuse(at, "polygon corner count outside 0 to 4");
        // Polygons of 3, 4, 0 and 3 corners get the offsets 0, 3, 7 and 7. Quads can outgrow the
        // reserved space and move the store, which an offset survives and a pointer would not.
        firstCorner[i] = part.corners.size();
        for (int k = 0; k < p.cornerCount; ++k) {
            stQZSCorner& c = part.corners.emplace_back();
            const size_t cornerAt = r.position();
            r.fields(&c, sizeof c);
            // sortQZSPart and the face index use this number as an index without checking it
            // again.
            if (c.vertex < 0 || static_cast<size_t>(c.vertex) >= part.vertices.size())
                r.refuse(cornerAt, "corner names a vertex outside its part");
        }
        p.trailing = r.i32();
    }
    // From here on the corner store must not grow. A polygon without corners gets no pointer into
    // it.
    for (size_t i = 0; i < part.polygons.size(); ++i)
        if (part.polygons[i].cornerCount > 0)
            part.polygons[i].corners = part.corners.data() + firstCorner[i];
    part.trailing = r.i32();
    return part;
}

// Chunks carry no length, so one with an unknown name cannot be skipped and ends the parse. The
// order of the reads is the file's layout; moving one shifts everything after it.
void readChunk(Reader& r, stQZSLibrary& l)
{
    const size_t at = r.position();
    const std::string name = r.quoted();
    if (name == "IMAGE") {
        stQZSImage& image = l.images.emplace_back();
        image.id = r.i32();
        image.name = r.counted();
        image.unused = r.i32();
        image.text = r.counted();
        for (int32_t& value : image.ints)
            value = r.i32();
    } else if (name == "MATERIAL") {
        stQZSMaterial& material = l.materials.emplace_back();
        for (int32_t& value : material.ints)
            value = r.i32();
        material.name = r.counted();
    } else if (name == "OBJECT") {
        stQZSObject& object = l.objects.emplace_back();
        object.head = r.i32();
        object.name = r.counted();
        object.flags = r.i32();
        object.parts.resize(r.count(kLeastPart));
        for (stQZSPart& part : object.parts)
            part = readPart(r);
        object.list.resize(r.count(4));
        for (int32_t& value : object.list)
            value = r.i32();
    } else if (name == "PATH") {
        stQZSPath& path = l.paths.emplace_back();
        path.head = r.i32();
        path.name = r.counted();
        path.ints[0] = r.i32();
        path.ints[1] = r.i32();
        // The record count lies between the path's other numbers, with one more number before the
        // records start. It is kept in ints as well, in its place in the file.
        const size_t n = r.count(64);
        path.ints[2] = static_cast<int32_t>(n);
        path.ints[3] = r.i32();
        r.records(path.records, n);
    } else if (name == "INSTANCE") {
        stQZSInstance& instance = l.instances.emplace_back();
        instance.a = r.i32();
        instance.b = r.i32();
        instance.name = r.counted();
        r.bytes(instance.bytes.data(), instance.bytes.size());
    } else if (name == "LIGHTING") {
        stQZSLighting& lighting = l.lightings.emplace_back();
        lighting.head = r.i32();
        lighting.name = r.counted();
        // The twelfth number is the record count, read apart so that it is checked.
        for (int i = 0; i < 11; ++i)
            lighting.ints[i] = r.i32();
        const size_t n = r.count(60);
        lighting.ints[11] = static_cast<int32_t>(n);
        r.records(lighting.records, n);
    } else if (name == "CAMERA") {
        stQZSCamera& camera = l.cameras.emplace_back();
        camera.head = r.i32();
        camera.name = r.counted();
        r.bytes(camera.bytes.data(), camera.bytes.size());
    } else if (name == "VIEW") {
        stQZSView& view = l.views.emplace_back();
        view.head = r.i32();
        view.name = r.counted();
        r.bytes(view.bytes.data(), view.bytes.size());
        view.list.resize(r.count(4));
        for (int32_t& value : view.list)
            value = r.i32();
    } else {
        r.refuse(at, "unknown chunk name");
    }
}

// Each part's polygons and corners are its own, so the parts are done side by side.
template <class Visit>
void forEachPart(stQZSLibrary& library, Visit visit)
{
    // One flat list lets parts of all objects share a single loop. The pointers hold as long as
    // visit resizes no object's part list.
    std::vector<stQZSPart*> parts;
    for (stQZSObject& object : library.objects)
        for (stQZSPart& part : object.parts)
            parts.push_back(&part);
    // Fewer than eight parts stay on the calling thread. parallelFor returns after its last call
    // has ended, so capturing the locals by reference is enough.
    parallelFor(parts.size(), [&parts, &visit](size_t i) { visit(*parts[i]); });
}

} // namespace

// Everything is copied out of data, so the library does not need it afterwards. Chunks must end
// exactly at the end of the data: a stray byte there is taken for the start of another chunk and
// refused.
std::unique_ptr<stQZSLibrary> parseQZS(const void* data, size_t size, const char* fileName)
{
    Reader r(static_cast<const uint8_t*>(data), size, fileName);
    auto library = std::make_unique<stQZSLibrary>();
    library->headerTexts[0] = r.quoted().substr(0, QZS_TEXT_FIELD - 1);
    library->headerTexts[1] = r.quoted().substr(0, QZS_TEXT_FIELD - 1);
    r.bytes(library->headerBytes, sizeof library->headerBytes);
    library->headerTexts[2] = r.counted();
    while (!r.atEnd())
        readChunk(r, *library);
    return library;
}

std::unique_ptr<stQZSLibrary> readQZS(const char* fileName)
{
    return parseFile(fileName, parseQZS);
}

// The remaining polygons keep their order and their pointers. Corners of dropped polygons stay in
// the store, so afterwards corners have to be reached through the polygons. The face index reads
// three corners of every polygon and needs this pass first.
void keepMaterialTriangles(stQZSLibrary& library)
{
    forEachPart(library, [](stQZSPart& part) {
        std::erase_if(part.polygons, [](const stQZSPolygon& p) { return p.material == 0 || p.cornerCount != 3; });
    });
}

void flipQZSWinding(stQZSLibrary& library)
{
    forEachPart(library, [](stQZSPart& part) {
        // Whole corners are swapped, so mapping travels with its vertex. Corner 0 stays, which
        // keeps the polygon order made by sortQZSPart valid.
        for (stQZSPolygon& p : part.polygons)
            if (p.cornerCount == 3)
                std::swap(p.corners[1], p.corners[2]);
    });
}

void normalizeQZSMapping(stQZSLibrary& library)
{
    forEachPart(library, [](stQZSPart& part) {
        for (stQZSPolygon& p : part.polygons) {
            if (p.cornerCount == 0)
                continue;
            float maxU = p.corners[0].u, maxV = p.corners[0].v;
            for (int k = 1; k < p.cornerCount; ++k) {
                maxU = std::max(maxU, p.corners[k].u);
                maxV = std::max(maxV, p.corners[k].v);
            }
            // U values 2.25, 2.75 and 3.5 lose 3 and become -0.75, -0.25 and 0.5. One whole number
            // for all corners keeps their differences, so a repeating texture looks the same. A
            // largest value of exactly 1 becomes 0, turning 0 to 1 into -1 to 0.
            const float floorU = std::floor(maxU), floorV = std::floor(maxV);
            for (int k = 0; k < p.cornerCount; ++k) {
                p.corners[k].u -= floorU;
                p.corners[k].v -= floorV;
            }
        }
    });
}

// Orders vertices by ascending x, y, z, and polygons by descending first vertex, which is the
// order findSorted searches. Vertices at equal positions are not merged; they become neighbours
// with separate numbers.
void sortQZSPart(stQZSPart& part)
{
    // The positions sorted beside their indices rather than through them: the same
    // comparisons in the same order, so the same permutation, without a lookup per compare.
    struct Keyed {
        Vector3 position;
        int32_t index;
    };
    std::vector<Keyed> order(part.vertices.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = {part.vertices[i], static_cast<int32_t>(i)};
    std::sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) {
        const Vector3& p = a.position;
        const Vector3& q = b.position;
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        return p.z < q.z;
    });
    std::vector<Vector3> sorted(part.vertices.size());
    std::vector<int32_t> newIndex(part.vertices.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted[i] = order[i].position;
        // The inverse of the sort: x values 5, 1, 3 give the order 1, 2, 0 and the new numbers 2,
        // 0, 1.
        newIndex[static_cast<size_t>(order[i].index)] = static_cast<int32_t>(i);
    }
    part.vertices = std::move(sorted);
    // The polygons likewise, by first vertex beside their indices (one without corners
    // starts at vertex 0).
    struct FirstVertex {
        int32_t firstVertex;
        int32_t index;
    };
    std::vector<FirstVertex> polygonOrder(part.polygons.size());
    for (size_t i = 0; i < part.polygons.size(); ++i) {
        stQZSPolygon& p = part.polygons[i];
        for (int k = 0; k < p.cornerCount; ++k)
            p.corners[k].vertex = newIndex[static_cast<size_t>(p.corners[k].vertex)];
        polygonOrder[i].index = static_cast<int32_t>(i);
        polygonOrder[i].firstVertex = p.cornerCount > 0 ? p.corners[0].vertex : 0;
    }
    // First vertices 2, 7, 4 end up as 7, 4, 2. Ties fall as std::sort leaves them, and findSorted
    // picks between twins by that order, so another sorting algorithm could change which polygon a
    // face gets.
    std::sort(polygonOrder.begin(), polygonOrder.end(),
              [](const FirstVertex& a, const FirstVertex& b) { return a.firstVertex > b.firstVertex; });
    std::vector<stQZSPolygon> polygons(part.polygons.size());
    for (size_t i = 0; i < polygonOrder.size(); ++i)
        polygons[i] = part.polygons[static_cast<size_t>(polygonOrder[i].index)];
    part.polygons = std::move(polygons);
}

void trimQZSNames(stQZSLibrary& library)
{
    // Trailing spaces of object names alone go; a name of nothing but spaces ends up empty, which
    // the loop tests before calling back().
    for (stQZSObject& object : library.objects)
        while (!object.name.empty() && object.name.back() == ' ')
            object.name.pop_back();
}

} // namespace KF

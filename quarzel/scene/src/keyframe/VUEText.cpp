// The VUE text reader: two passes over the text, the first deciding the objects from the first
// frame, the second filling every frame's entries.
#include "scene/keyframe/VUEData.h"

#include "FileBytes.h"
#include "ValueTables.h"
#include "scene/keyframe/KF_Exception.h"

#include <yr_core/R_File.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string_view>

namespace KF {

namespace {

bool isSeparator(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// One line of the text, read field by field. Fields follow one separator each, so two spaces
// in a row give an empty field, which reads 0.
class Line {
public:
    Line(std::string_view text, int number, const char* file) : m_text(text), m_number(number), m_file(file)
    {
        // A line that starts with a space or tab gets an empty keyword, which matches nothing, so
        // both passes ignore it.
        while (m_position < m_text.size() && m_text[m_position] != ' ' && m_text[m_position] != '\t')
            ++m_position;
        m_keyword = m_text.substr(0, m_position);
        skipSeparator();
    }

    std::string_view keyword() const { return m_keyword; }
    int lineNumber() const { return m_number; }

    [[noreturn]] void refuse(const char* reason) const
    {
        throwVUELoader("%s line %d: %s", m_file, m_number, reason);
    }

    // A name, in double quotes or up to the next separator, cleaned, cut to 23 characters.
    NameField name()
    {
        // Only the end of the line counts as a missing name; two separators in a row give an empty
        // one.
        if (m_position >= m_text.size())
            refuse("a name is missing");
        size_t end;
        // A quoted name may hold spaces: in "Box 01" the closing quote is at offset 7 and end
        // becomes 8, so both quotes are part of what cleanName receives.
        if (m_text[m_position] == '"') {
            end = m_text.find('"', m_position + 1);
            if (end == std::string_view::npos)
                refuse("a name lacks its closing quote");
            ++end;
        } else {
            end = m_position;
            while (end < m_text.size() && !isSeparator(m_text[end]))
                ++end;
        }
        const std::string cleaned = cleanName(m_text.data() + m_position, end - m_position);
        m_position = end;
        skipSeparator();
        // Names are kept to their field's 23 characters; a longer one then names no mesh.
        NameField field{};
        // The field starts zeroed and at most 23 bytes are copied, so a terminating zero always
        // remains. findMesh and the whole-field comparison in scan() depend on that.
        std::memcpy(field.data(), cleaned.data(), std::min(cleaned.size(), VUE_NAME_FIELD - 1));
        return field;
    }

    float number()
    {
        const std::string_view text = field();
        const double value = readVUENumber(text.data(), text.size());
        // A double can be too large for a float: a number of 40 digits turns infinite here and is
        // refused, so no infinity or NaN reaches the value tables.
        const auto single = static_cast<float>(value);
        if (!std::isfinite(single))
            refuse("a number is out of range");
        return single;
    }

    // As sscanf "%d": an optional sign and digits; no digits read 0.
    int integer()
    {
        const std::string_view text = field();
        size_t i = 0;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negative = text[i++] == '-';
        long long value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
            // Tested after each digit, so value cannot grow far enough to overflow long long. The
            // test ignores the sign, which makes the range -2147483647 to 2147483647. Digits stop
            // at the first other character, so "12abc" reads 12.
            if (value > INT_MAX)
                refuse("an integer is out of range");
        }
        return static_cast<int>(negative ? -value : value);
    }

    Vector3 vector()
    {
        // Declarators in one declaration are evaluated left to right, so x, y and z take
        // successive fields.
        const float x = number(), y = number(), z = number();
        return {x, y, z};
    }

    Matrix3 matrix()
    {
        Matrix3 m;
        for (Vector3& row : m.row)
            row = vector();
        return m;
    }

private:
    std::string_view field()
    {
        // A field missing at the end of the line is an error, while an empty one between two
        // separators passes.
        if (m_position >= m_text.size())
            refuse("the line ends before its last field");
        size_t end = m_position;
        while (end < m_text.size() && !isSeparator(m_text[end]))
            ++end;
        const std::string_view text = m_text.substr(m_position, end - m_position);
        m_position = end;
        skipSeparator();
        return text;
    }

    void skipSeparator()
    {
        // Steps over exactly one character, which is what makes a doubled space yield an empty
        // field.
        if (m_position < m_text.size())
            ++m_position;
    }

    // A view into the caller's text, not a copy, so a line is valid only as long as that text.
    std::string_view m_text;
    int m_number;
    const char* m_file;
    size_t m_position = 0;
    std::string_view m_keyword;
};

// Calls visit(line) for every non-empty line up to "ENDOFFILE" or the end of the text.
template <class Visit>
void forEachLine(std::string_view text, const char* file, Visit visit)
{
    size_t position = 0;
    int number = 0;
    while (position < text.size()) {
        size_t end = position;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        // Empty lines are counted too, so the numbers in messages match the file as an editor
        // shows it.
        ++number;
        const std::string_view content = text.substr(position, end - position);
        position = end;
        // Takes "\r\n" as one line end, and a lone '\r' or '\n' as one as well.
        if (position < text.size() && text[position] == '\r')
            ++position;
        if (position < text.size() && text[position] == '\n')
            ++position;
        if (content.empty())
            continue;
        Line line(content, number, file);
        if (line.keyword() == "ENDOFFILE")
            return;
        // A visitor can end the walk early by returning false.
        if (!visit(line))
            return;
    }
}

// The order must match kKindNames. OTHER stands after the real kinds, so a loop up to it covers
// just the kinds that are counted.
enum Kind { TRANSFORM, MORPH, LIGHT, SPOTLIGHT, CAMERA, OTHER, KIND_COUNT };

const char* const kKindNames[KIND_COUNT] = {"transform", "morph", "light", "spotlight", "camera", ""};

class TextReader {
public:
    TextReader(const st3DSScene& scene, std::string_view text, const char* file, int trOnly, int removeLights,
               int removeCamera)
        : m_scene(scene), m_text(text), m_file(file), m_trOnly(trOnly), m_removeLights(removeLights),
          m_removeCamera(removeCamera)
    {
    }

    // scan() must run first: it sizes the entry arrays and works out the sorted places that fill()
    // writes through. The counts are not reset, so a reader serves for one call.
    std::unique_ptr<stVUEData> read()
    {
        m_data = std::make_unique<stVUEData>();
        scan();
        fill();
        return std::move(m_data);
    }

private:
    // Kinds the caller does not want become OTHER, and both passes then skip the same lines. Such
    // lines are not counted, so they may differ in number from frame to frame.
    Kind kindOf(std::string_view keyword) const
    {
        if (keyword == "transform")
            return TRANSFORM;
        if (keyword == "morph")
            return MORPH;
        if (keyword == "light")
            return m_removeLights ? OTHER : LIGHT;
        if (keyword == "spotlight")
            return m_trOnly ? OTHER : SPOTLIGHT;
        if (keyword == "camera")
            return m_removeCamera ? OTHER : CAMERA;
        return OTHER;
    }

    static bool isDataLine(std::string_view keyword)
    {
        // Looks at the keyword alone, so even a kind the caller has removed is refused before the
        // first frame.
        return keyword == "transform" || keyword == "morph" || keyword == "light" || keyword == "spotlight"
            || keyword == "camera";
    }

    // First pass: the frames, the objects of the first frame, and every later frame listing
    // the same lines (so that the entries sized here are exactly the lines the second pass reads).
    void scan()
    {
        stVUEData& d = *m_data;
        int frames = 0;
        int seen[KIND_COUNT] = {};
        std::vector<NameField> unsorted;
        forEachLine(m_text, m_file, [&](Line& line) {
            const std::string_view keyword = line.keyword();
            if (keyword == "frame") {
                // Only the first frame's number is read; later frames are taken in file order
                // whatever number they carry. The second "frame" line has nothing to check, since
                // the frame it closes sets the reference. The third closes frame 1 and checks it.
                if (frames == 0)
                    d.firstFrame = line.integer();
                else if (frames > 1)
                    checkFrameEnd(frames - 1, seen, line.lineNumber());
                std::fill(std::begin(seen), std::end(seen), 0);
                ++frames;
                return true;
            }
            if (frames == 0) {
                if (isDataLine(keyword))
                    line.refuse("data comes before the first frame");
                return true;
            }
            const Kind kind = kindOf(keyword);
            if (kind == OTHER)
                return true;
            if (frames > 1) {
                // Refusing surplus lines here keeps the object number in fill() below the count
                // its array was sized for.
                if (++seen[kind] > m_perFrame[kind])
                    throwVUELoader("%s line %d: frame %d has more \"%s\" lines than the first frame", m_file,
                                   line.lineNumber(), frames - 1, kKindNames[kind]);
                return true;
            }
            // Only the first frame reaches this point, and it fixes the objects. Names in later
            // frames are not compared: the nth line of a kind means the same object in every
            // frame.
            ++m_perFrame[kind];
            switch (kind) {
            case TRANSFORM:
                if (unsorted.size() == VUE_MAX_TRANSFORMS)
                    line.refuse("more than 256 transform objects");
                unsorted.push_back(line.name());
                break;
            case MORPH: {
                if (d.morphNames.size() == VUE_MAX_MORPHS)
                    line.refuse("more than 16 morph objects");
                const NameField name = line.name();
                // Morphs and lights stay in file order; only transforms are sorted below.
                d.morphNames.push_back(name);
                const int mesh = m_scene.findMesh(name.data());
                d.morphMeshes.push_back(mesh < 0 ? nullptr : m_scene.meshes[static_cast<size_t>(mesh)].get());
                break;
            }
            case LIGHT: {
                if (d.lightNames.size() == VUE_MAX_LIGHTS)
                    line.refuse("more than 64 lights");
                const NameField name = line.name();
                d.lightNames.push_back(name);
                d.lightRecords.push_back(m_scene.findLight(name.data()));
                break;
            }
            case SPOTLIGHT: {
                if (d.spotLightRecords.size() == VUE_MAX_SPOTLIGHTS)
                    line.refuse("more than 16 spot lights");
                const NameField name = line.name();
                // A spot light keeps only its record, so its name is not stored.
                d.spotLightRecords.push_back(m_scene.findLight(name.data()));
                break;
            }
            default:
                // Only CAMERA arrives here, as OTHER has already returned. The count was raised
                // above, so a second camera line finds 2.
                if (m_perFrame[CAMERA] > 1)
                    line.refuse("a frame has more than one camera line");
                break;
            }
            return true;
        });
        if (frames == 0)
            throwVUELoader("%s has no frame", m_file);
        // No "frame" line follows the last frame, so it is checked here. With a single frame there
        // is nothing to compare.
        if (frames > 1)
            checkFrameEnd(frames - 1, seen, 0);
        d.frameCount = frames;

        // Transform names sorted by byte order; each first-frame position keeps its sorted place.
        std::vector<int> order(unsorted.size());
        std::iota(order.begin(), order.end(), 0);
        // Indices are sorted instead of the names, which keeps the way back to the file order. The
        // sort is stable, so equal names stay in the order of their lines. Zero padding makes
        // comparing the whole field well defined.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return std::memcmp(unsorted[static_cast<size_t>(a)].data(), unsorted[static_cast<size_t>(b)].data(),
                               VUE_NAME_FIELD) < 0;
        });
        m_sortedPlace.assign(order.size(), 0);
        for (size_t i = 0; i < order.size(); ++i) {
            // For names C, A, B the order is {1, 2, 0} and the sorted places come out as {2, 0,
            // 1}: the first line's entries go to block 2.
            m_sortedPlace[static_cast<size_t>(order[i])] = static_cast<int>(i);
            d.transformNames.push_back(unsorted[static_cast<size_t>(order[i])]);
            const int mesh = m_scene.findMesh(d.transformNames.back().data());
            d.transformMeshes.push_back(mesh < 0 ? nullptr : m_scene.meshes[static_cast<size_t>(mesh)].get());
        }
        // Each object owns a run of consecutive entries, one per frame, so object k at frame f
        // lies at k * frames + f.
        const auto entries = [&](size_t objects) { return objects * static_cast<size_t>(frames); };
        d.transforms.resize(entries(d.transformNames.size()));
        d.morphs.resize(entries(d.morphNames.size()));
        d.lights.resize(entries(d.lightNames.size()));
        d.spotLights.resize(entries(d.spotLightRecords.size()));
        if (m_perFrame[CAMERA])
            d.camera.resize(static_cast<size_t>(frames));
    }

    // A later frame that ended (at the line given, 0 for the end of the text) listing fewer lines.
    void checkFrameEnd(int frame, const int (&seen)[KIND_COUNT], int lineNumber) const
    {
        // Surplus lines were refused as they were met, so a difference here means too few. The
        // first kind that differs is reported.
        for (int kind = TRANSFORM; kind < OTHER; ++kind)
            if (seen[kind] != m_perFrame[kind]) {
                if (lineNumber)
                    throwVUELoader("%s line %d: frame %d lists %d \"%s\" lines, the first frame %d", m_file,
                                   lineNumber, frame, seen[kind], kKindNames[kind], m_perFrame[kind]);
                throwVUELoader("%s: its last frame lists %d \"%s\" lines, the first frame %d", m_file, seen[kind],
                               kKindNames[kind], m_perFrame[kind]);
            }
    }

    // Second pass: every frame's entries, values interned.
    void fill()
    {
        stVUEData& d = *m_data;
        const size_t frames = static_cast<size_t>(d.frameCount);
        int frame = -1;
        int seen[KIND_COUNT] = {};
        forEachLine(m_text, m_file, [&](Line& line) {
            const std::string_view keyword = line.keyword();
            // May stand before or between frames; if there are several, the last one counts. The
            // first pass skips this keyword.
            if (keyword == "VERSION") {
                d.version = line.integer();
                return true;
            }
            if (keyword == "frame") {
                ++frame;
                std::fill(std::begin(seen), std::end(seen), 0);
                return true;
            }
            const Kind kind = kindOf(keyword);
            if (kind == OTHER)
                return true;
            // n is the line's place among its kind within this frame, and so its object. With 3
            // frames, object 2 at frame 1 goes to 2 * 3 + 1 = 7. The frame is never -1 here,
            // because scan() refused data before the first one.
            const int n = seen[kind]++;
            const size_t at = static_cast<size_t>(n) * frames + static_cast<size_t>(frame);
            switch (kind) {
            case TRANSFORM: {
                // Read only to move past it; the object is known from its place in the frame.
                line.name();
                // Uses the sorted place, not at, because the transform names were reordered.
                stTransformEntry& e = d.transforms[static_cast<size_t>(m_sortedPlace[static_cast<size_t>(n)]) * frames
                                                   + static_cast<size_t>(frame)];
                // Separate statements keep the reads in the line's order: the matrix, then the
                // position.
                e.rotation = m_rotations.intern(line.matrix());
                e.position = m_positions.intern(line.vector());
                break;
            }
            case MORPH: morph(line, d.morphs[at]); break;
            case LIGHT: {
                line.name();
                stLightEntry& e = d.lights[at];
                // Positions and targets of all kinds share one table, so a light standing where an
                // object stands gets the same index.
                e.position = m_positions.intern(line.vector());
                e.colour = m_colours.intern(line.vector());
                break;
            }
            case SPOTLIGHT: {
                line.name();
                stSpotLightEntry& e = d.spotLights[at];
                e.position = m_positions.intern(line.vector());
                e.target = m_positions.intern(line.vector());
                e.colour = m_colours.intern(line.vector());
                e.hotspot = line.number();
                e.falloff = line.number();
                e.flag = static_cast<uint8_t>(line.integer());
                break;
            }
            case CAMERA: {
                stCameraEntry& e = d.camera[static_cast<size_t>(frame)];
                e.position = m_positions.intern(line.vector());
                e.target = m_positions.intern(line.vector());
                e.roll = line.number();
                e.lens = line.number();
                break;
            }
            default: break;
            }
            return true;
        });
        // The tables move out only after the last line, when no more values can be interned.
        // Indices already given out remain valid, as values are only appended.
        d.rotations = m_rotations.take();
        d.positions = m_positions.take();
        d.colours = m_colours.take();
    }

    void morph(Line& line, stMorphEntry& e)
    {
        line.name();
        const int count = line.integer();
        // Checked before the count is cut to one byte and before it bounds the loop over the
        // targets.
        if (count < 1 || count > 4)
            line.refuse("a morph count lies outside 1 to 4");
        e.targetCount = static_cast<uint8_t>(count);
        for (int t = 0; t < count; ++t) {
            const NameField target = line.name();
            const int mesh = m_scene.findMesh(target.data());
            // A target not found becomes index 0, so the stored index is never negative.
            e.targetMesh[t] = mesh < 0 ? 0 : mesh;
            e.weights[t] = line.number();
        }
        e.rotation = m_rotations.intern(line.matrix());
        e.position = m_positions.intern(line.vector());
    }

    const st3DSScene& m_scene;
    std::string_view m_text;
    const char* m_file;
    int m_trOnly, m_removeLights, m_removeCamera;
    std::unique_ptr<stVUEData> m_data;
    // Lines of each kind in the first frame, the measure for all later ones.
    int m_perFrame[KIND_COUNT] = {};
    // Indexed by a transform's place in the frame; gives its place among the sorted names.
    std::vector<int> m_sortedPlace;
    // Equality is by bits, so 0.0 and -0.0 get separate entries.
    ValueTable<Matrix3> m_rotations;
    ValueTable<Vector3> m_positions;
    ValueTable<Vector3> m_colours;
};

} // namespace

double readVUENumber(const char* field, size_t length)
{
    // A fraction of 0 means no point has been seen yet; afterwards it is the weight of the next
    // digit. "-2.5" sets the sign, makes value 2, then adds 5 * 0.1 to give -2.5.
    double value = 0, fraction = 0;
    bool negative = false;
    for (size_t i = 0; i < length && !isSeparator(field[i]); ++i) {
        const char c = field[i];
        if (c == '-') {
            // A minus sign counts wherever it stands, and a second one cancels the first.
            negative = !negative;
        } else if (c == '.') {
            // A second point changes nothing.
            if (fraction == 0)
                fraction = 0.1;
        } else if (c >= '0' && c <= '9') {
            if (fraction == 0) {
                value = value * 10 + (c - '0');
            } else {
                value += (c - '0') * fraction;
                fraction *= 0.1;
            }
        }
    }
    return negative ? -value : value;
}

std::unique_ptr<stVUEData> parseVUE(const st3DSScene& scene, const char* text, size_t length, const char* fileName,
                                    int trOnly, int removeLights, int removeCamera)
{
    // The result copies its names and values, so the text may be freed after this returns.
    return TextReader(scene, std::string_view(text, length), fileName, trOnly, removeLights, removeCamera).read();
}

std::unique_ptr<stVUEData> readVUE(const st3DSScene& scene, const char* vueFile, int trOnly, int removeLights,
                                   int removeCamera)
{
    std::string vft(vueFile);
    // The last four characters are replaced without a look at what they are: "scene.vue" gives
    // "scene.vft". A name shorter than four characters is replaced entirely.
    vft.replace(vft.size() >= 4 ? vft.size() - 4 : 0, std::string::npos, ".vft");
    // Equal times count as up to date. Without trOnly the cache is neither read nor written, since
    // it cannot hold spot lights.
    if (trOnly && File->timeStamp(vft.c_str()) >= File->timeStamp(vueFile)) {
        if (File->where(vueFile) == R_File::Nowhere && File->where(vft.c_str()) == R_File::Nowhere)
            throwVUELoader("Can't find neither VUE file\n\"%s\" nor VFT file \"%s\".", vueFile, vft.c_str());
        // A cache that is missing, damaged or made with other options gives nullptr, and control
        // falls through to the text.
        if (auto cached = readVFT(scene, vft.c_str(), removeLights, removeCamera))
            return cached;
    }
    auto data = parseFile(vueFile, [&](const void* text, size_t size, const char* name) {
        return parseVUE(scene, static_cast<const char*>(text), size, name, trOnly, removeLights, removeCamera);
    });
    // Reached only if the text parsed without an exception, so a faulty file leaves no cache
    // behind.
    if (trOnly)
        writeVFT(vft.c_str(), *data, removeLights, removeCamera);
    return data;
}

} // namespace KF

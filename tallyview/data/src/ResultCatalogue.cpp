/*
 * Keeps the fixed table of results, the charts that group those results by id, and the functions
 * that turn an item or a value into text. Ids tie the parts together: a chart names its items
 * through an id group, and valueTypeOf maps an id to a field of the results record.
 * SetUpCatalogueUnits has to run before titles or values are formatted, because it writes the unit
 * and scale that TestTitle and TestValueText read from the shared table.
 */
#include "tv_data/ResultCatalogue.h"

#include "tv_data/FormatFloat.h"

#include "projectfile/Struct_Results.h"

#include <cmath>

namespace {
const char* const kScore = "#,##0";
const char* const kFigure = "#,###,##0.0";
const char* const kTexture = "Texture Rendering Speed";
const char* const kFilter = "Texture Filtering Speed";
const char* const kOfBilinear = "of Bilinear";
}

// Row order is independent of the ids: id 8 stands second and id 28 comes after id 7. The lists
// built from this table keep the row order, so moving a row moves its position there, while
// lookups by id still work.
std::array<TResultItem, kResultItemCount> ResultCatalogue = {{
    {1, 1, "Quarzel Result", "", "", "", 0, 0, kScore, 0, 1},
    {8, 1, "Synthetic CPU 3D Speed", "", "", "", 0, 0, kScore, 0, 1},
    {30, 1, "Rasterizer Score", "", "", "", 0, 0, kScore, 0, 1},
    {2, 0, "Game", "1 - Race(Min)", "", "", 1, 0, kFigure, 0, 2},
    {3, 1, "Game", "1 - Race", "", "", 1, 0, kFigure, 1, 2},
    {4, 0, "Game", "1 - Race(Max)", "", "", 1, 0, kFigure, 0, 2},
    {5, 0, "Game", "2 - First Person(Min)", "", "", 1, 0, kFigure, 0, 2},
    {6, 1, "Game", "2 - First Person", "", "", 1, 0, kFigure, 1, 2},
    {7, 0, "Game", "2 - First Person(Max)", "", "", 1, 0, kFigure, 0, 2},
    {28, 1, "Fill Rate", "", "", "", 0, 0, kFigure, 0, 3},
    {29, 1, "Fill Rate With Multi-Texturing", "", "", "", 0, 0, kFigure, 0, 3},
    {13, 1, "2MB", kTexture, "", "", 0, 0, kFigure, 0, 4},
    {14, 1, "4MB", kTexture, "", "", 0, 0, kFigure, 0, 4},
    {15, 1, "8MB", kTexture, "", "", 0, 0, kFigure, 0, 4},
    {16, 1, "16MB", kTexture, "", "", 0, 0, kFigure, 0, 4},
    {17, 1, "32MB", kTexture, "", "", 0, 0, kFigure, 0, 4},
    {31, 1, "Bump Mapping", "Emboss, 3-pass", "", "", 1, 0, kFigure, 0, 3},
    {32, 1, "Bump Mapping", "Emboss, 2-pass", "", "", 1, 0, kFigure, 0, 3},
    {33, 1, "Bump Mapping", "Emboss, 1-pass", "", "", 1, 0, kFigure, 0, 3},
    {9, 1, "Point Sample", kFilter, "", kOfBilinear, 0, 0, kFigure, 0, 4},
    {10, 1, "Bilinear", kFilter, "", kOfBilinear, 0, 0, kFigure, 0, 4},
    {11, 1, "Trilinear", kFilter, "", kOfBilinear, 0, 0, kFigure, 0, 4},
    {12, 1, "Anisotropic", kFilter, "", kOfBilinear, 0, 0, kFigure, 0, 4},
    {18, 1, "6", "Pixel/individual", "", "", 0, 0, kFigure, 0, 3},
    {19, 1, "6", "Pixel/strips", "", "", 0, 0, kFigure, 0, 3},
    {20, 1, "25", "Pixel/individual", "", "", 0, 0, kFigure, 0, 3},
    {21, 1, "25", "Pixel/strips", "", "", 0, 0, kFigure, 0, 3},
    {22, 1, "50", "Pixel/individual", "", "", 0, 0, kFigure, 0, 3},
    {23, 1, "50", "Pixel/strips", "", "", 0, 0, kFigure, 0, 3},
    {24, 1, "250", "Pixel/individual", "", "", 0, 0, kFigure, 0, 3},
    {25, 1, "250", "Pixel/strips", "", "", 0, 0, kFigure, 0, 3},
    {26, 1, "1000", "Pixel/individual", "", "", 0, 0, kFigure, 0, 3},
    {27, 1, "1000", "Pixel/strips", "", "", 0, 0, kFigure, 0, 3},
}};

namespace IdGroups {
const TIdGroup overall = {1, 8, 30};
const TIdGroup gameScenes = {3, 6};
const TIdGroup filtering = {9, 10, 11, 12};
const TIdGroup textureSizes = {13, 14, 15, 16, 17};
const TIdGroup smallPolygons = {18, 19, 20, 21, 22, 23};
const TIdGroup largePolygons = {24, 25, 26, 27};
// The polygon ids alternate: even ones are drawn individually, odd ones as strips. Each group has
// five ids in the order of PolygonSizeLabels, so id 22, the third here, belongs to the label 50.
const TIdGroup individualPolygons = {18, 20, 22, 24, 26};
const TIdGroup polygonStrips = {19, 21, 23, 25, 27};
const TIdGroup bumpMapping = {31, 32, 33};
const TIdGroup fillRate = {28, 29};
}
// Labels pair with the ids of a chart's group by place: 2 with id 13, up to 32 with id 17. A size
// added to one list needs its partner in the other.
const std::vector<int> TextureSizeLabels = {2, 4, 8, 16, 32};
const std::vector<int> PolygonSizeLabels = {6, 25, 50, 250, 1000};

// Entries point to the groups and label lists instead of owning them. SetUpCatalogueUnits reaches
// the texture size chart by its index 3, so inserting a row before it means changing that index
// too.
std::vector<TResultChartEntry> ResultChartTable = {
    {&IdGroups::overall, "Overall Score", "", "Test", nullptr, 0},
    {&IdGroups::gameScenes, "Game Scenes", "2", "", nullptr, 0},
    {&IdGroups::fillRate, "Texture Usage", "4", "", nullptr, 0},
    {&IdGroups::textureSizes, "Fill Rate", "Texture Size(MB)", "", &TextureSizeLabels, 0},
    {&IdGroups::bumpMapping, "Bump Mapping", "", "", nullptr, 0},
    {&IdGroups::filtering, "Filtering", "3", "", nullptr, 0},
    {&IdGroups::individualPolygons, "n Pixel Polygons - Individial", "Pixels/Polygon", "Polygons/s",
     &PolygonSizeLabels, 1},
    {&IdGroups::polygonStrips, "n Pixel Polygons - Strips", "Pixels/Polygon", "Polygons/s", &PolygonSizeLabels, 1},
};

namespace {
// The value type of the figure each item shows, as the results record types it.
uint32_t valueTypeOf(int id, const Struct_Results& r)
{
    // The ids of a family are consecutive, so subtracting the first one gives the array index: id
    // 23 reads polygonRates[5].
    if (id >= 18 && id <= 27)
        return r.polygonRates[static_cast<size_t>(id - 18)].type;
    // Both fill rates share the type of the low one, just as all six game rows below share that of
    // game1Result.
    if (id == 28 || id == 29)
        return r.fillRateLow.type;
    if (id >= 2 && id <= 7)
        return r.game1Result.type;
    if (id == 8)
        return r.cpuScore.type;
    if (id >= 9 && id <= 12)
        return r.filterPercents[static_cast<size_t>(id - 9)].type;
    if (id >= 13 && id <= 17)
        return r.textureRates[static_cast<size_t>(id - 13)].type;
    if (id == 1)
        return r.overallScore.type;
    if (id == 30)
        return r.rasterScore.type;
    // Whatever is left is taken to be 31 to 33, giving bumpRates 0 to 2. An item with a new id
    // needs its own branch above, or it would index this array out of range.
    return r.bumpRates[static_cast<size_t>(id - 31)].type;
}
}

void SetUpCatalogueUnits()
{
    // No measured results are needed here: a reset record is used just for the value types its
    // fields carry.
    Struct_Results results;
    results.reset();
    for (TResultItem& item : ResultCatalogue) {
        const ValueUnit& unit = valueUnitTable.at(valueTypeOf(item.id, results));
        item.unit = unit.unit;
        item.scale = unit.divisor;
    }
    // This chart's axis shows the same unit as the texture rate items, so the title comes from the
    // record too.
    ResultChartTable[3].leftAxisTitle = valueUnitTable.at(results.textureRates[0].type).unit;
}

// The low byte of form picks the layout and bit 0x100 adds the unit suffix inside the brackets.
// The bit changes nothing in layouts 0 and 1, which leave the unit out: form 0x100 gives the same
// text as form 0.
std::string TestTitle(const TResultItem& item, int form)
{
    std::string unitPart;
    if (!item.unit.empty()) {
        unitPart = " (" + item.unit;
        if ((form & 0x100) && !item.unitSuffix.empty())
            unitPart += " " + item.unitSuffix;
        unitPart += ")";
    }
    switch (form & 0xFF) {
    case 0: return item.name + " " + item.subName;
    // Layouts 1 and 2 complement each other: shortTitle decides which of name and subName goes
    // into 1, and 2 takes the other with the unit.
    case 1: return item.shortTitle ? item.subName : item.name;
    case 2: return (item.shortTitle ? item.name : item.subName) + unitPart;
    case 3: return item.name + " " + item.subName + unitPart;
    default: return {};
    }
}

std::string TestValueText(const TResultItem& item, double value)
{
    // Negative codes and zero are told apart on the raw value, before scaling, since dividing
    // would change the codes.
    if (value == -1)
        return "Not Supported";
    if (value == -2)
        return "Could Not Test - Bilinear Filtering Not Supported";
    if (value == -3)
        return "Could Not Test - Not Enough System Memory";
    if (value == 0)
        return "N/A";
    return FormatFloat(item.numberFormat.c_str(), value / item.scale) + " " + item.unit;
}

double NiceAxisMaximum(double x)
{
    // Written as a negated test so that NaN lands here together with zero and negative values.
    // Infinity has no finite axis top either.
    if (!(x > 0) || !std::isfinite(x))
        return 1;
    if (x <= 10)
        return 15;
    // The loop leaves x / power below 20. Thirty percent headroom is then added and rounded up to
    // a whole step: 250 gives power 100, 1.3 * 2.5 = 3.25, rounded to 4, so the axis ends at 400.
    double power = 1;
    while (x / power >= 20)
        power *= 10;
    return std::ceil(1.3 * x / power) * power;
}

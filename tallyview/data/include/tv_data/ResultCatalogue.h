#pragma once
// Tallyview's own catalogue of the 33 result items it shows (the three scores and the figures
// of every test), the groups of item ids the charts use, and the texts of titles and values.

#include <array>
#include <string>
#include <vector>

struct TResultItem {
    int id;
    int listed;  // shown in descriptions, comparison grids and reports
    std::string name;
    std::string subName;
    std::string unit;        // from the value types (SetUpCatalogueUnits)
    std::string unitSuffix;  // shown only on request
    int shortTitle;          // the sub-name is the distinctive part of the title
    float scale;             // a stored value is divided by it for display
    std::string numberFormat;
    int overall;             // the overall score needs this item
    int category;            // 1 scores, 2 game scenes, 3 rates and bump mapping, 4 textures
};

constexpr size_t kResultItemCount = 33;
// In table order, the order of every result list and grid.
extern std::array<TResultItem, kResultItemCount> ResultCatalogue;

// Copies unit text and scale from each item's value type into the catalogue.
void SetUpCatalogueUnits();

// Lists of item ids.
using TIdGroup = std::vector<int>;
namespace IdGroups {
extern const TIdGroup overall, gameScenes, filtering, textureSizes, smallPolygons, largePolygons,
    individualPolygons, polygonStrips, bumpMapping, fillRate;
}
extern const std::vector<int> TextureSizeLabels;
extern const std::vector<int> PolygonSizeLabels;

struct TResultChartEntry {
    const TIdGroup* group;
    std::string title;
    std::string bottomAxisTitle;
    std::string leftAxisTitle;
    const std::vector<int>* labels;  // none for bar charts
    int logarithmic;
};
// Chart kind 1024 + index draws bars of the group, 2048 + index a line over the labels.
extern std::vector<TResultChartEntry> ResultChartTable;

// Form in the low byte: 0 name and sub-name, 1 the distinctive part, 2 the other part with the
// unit, 3 name and sub-name with the unit. Flag 0x100 adds the unit suffix to the unit.
std::string TestTitle(const TResultItem& item, int form);
// The fixed texts of the codes -1, -2, -3 and of 0; otherwise the scaled value with its unit.
std::string TestValueText(const TResultItem& item, double value);
// The rounded-up maximum of a chart axis showing values up to x.
double NiceAxisMaximum(double x);

#pragma once
// The lists built on the result catalogue: the catalogue as the row list of every grid
// (settings rows first), one project's values, and one database's statistics.

#include "tv_data/ResultCatalogue.h"

#include <memory>
#include <vector>

// Settings-row kinds; 0 is a result item.
enum TSettingsRow {
    srResult = 0,
    srResolution = 1,
    srColorDepth = 2,
    srCpuOptimization = 3,
    srRenderingPlatform = 4,
    srRefreshRate = 5,
    srFrameBuffer = 6,
};

struct TTestEntry {
    int position;  // 1-based position in ResultCatalogue; -1 for a settings row
    int kind;
    TResultItem record;  // a settings row holds a copy of the first item, not read
};

class TTestList {
public:
    // Settings rows (platform, resolution, colour depth, frame buffer, refresh rate, CPU),
    // then the catalogue's items up to the first whose id is not positive.
    explicit TTestList(const std::array<TResultItem, kResultItemCount>& catalogue);
    int Count() const { return static_cast<int>(m_entries.size()); }
    const TTestEntry& operator[](int index) const { return m_entries[static_cast<size_t>(index)]; }

private:
    std::vector<TTestEntry> m_entries;
};

// The catalogue every list and grid is built on; created at start-up, lives to the end.
extern std::unique_ptr<TTestList> TestCatalogue;

struct TTestValue {
    double value = 0;
    int present = 0;
    int lowest = 0;   // marks of the database statistics
    int highest = 0;
    const TResultItem* item = nullptr;
};

class TTestValueList {
public:
    // One entry per result item of the catalogue, in its order.
    explicit TTestValueList(const TTestList& catalogue);
    int Count() const { return static_cast<int>(m_values.size()); }
    TTestValue* ValueAt(int position);  // 1-based; none outside
    TTestValue& operator[](int index) { return m_values[static_cast<size_t>(index)]; }
    const TTestValue& operator[](int index) const { return m_values[static_cast<size_t>(index)]; }

private:
    std::vector<TTestValue> m_values;
};

struct TTestStatistic {
    double highest = 0;
    const TResultItem* item = nullptr;
    double axisMaximum = 1.0;
};

class TDatabaseTestList {
public:
    // One entry per catalogue entry, settings rows included, so that positions match.
    explicit TDatabaseTestList(const TTestList& catalogue);
    int Count() const { return static_cast<int>(m_statistics.size()); }
    TTestStatistic* StatisticAt(int position);  // 1-based; none outside
    void ResetEntry(TTestStatistic& entry);
    const TTestList& Catalogue() const { return m_catalogue; }

private:
    const TTestList& m_catalogue;
    std::vector<TTestStatistic> m_statistics;
};

// 1-based position of the item's entry in the list (settings rows count); 0 when absent.
int CataloguePositionOf(const TTestList& list, int id);
const TResultItem* FindCatalogueRecord(const TTestList& list, int id);
const TTestEntry* CatalogueEntryAt(const TTestList& list, int position);
const TResultItem* CatalogueRecordAt(const TTestList& list, int position);
int IsListedRow(const TTestEntry& entry);
// Listed items among the first `count` result items of TestCatalogue.
int CountListedItems(int count);

TTestValue* FindTestValue(TTestValueList& list, int id);
TTestValue* FindValueByRecord(TTestValueList& list, const TResultItem* record);
double MeasuredValue(const TTestValue& entry);
std::string ValueEntryText(const TTestValue& entry);

TTestStatistic* FindTestStatistic(TDatabaseTestList& list, int id);
double AxisMaximumOf(const TTestStatistic& entry);
double NiceAxisMaximumOf(const TTestStatistic& entry);

// Row titles of the comparison grids: the item's title, or the settings row's name.
std::string ComparisonRowTitle(const TTestEntry& entry, int form);

/*
 * Turns the result catalogue into the row list for comparisons, and derives from it the values of
 * a project and the statistics of a database. Both derived lists point to records inside the
 * TTestList, which therefore has to outlive them and stay unchanged. Positions passed between
 * these functions start at 1, with 0 for "not found", while the index operators start at 0.
 */
#include "tv_data/TestLists.h"

std::unique_ptr<TTestList> TestCatalogue;

TTestList::TTestList(const std::array<TResultItem, kResultItemCount>& catalogue)
{
    // The six setup rows come before the results. They have no catalogue row of their own, hence
    // the -1, and the first record merely fills the field.
    for (int kind : {srRenderingPlatform, srResolution, srColorDepth, srFrameBuffer, srRefreshRate,
                     srCpuOptimization})
        m_entries.push_back({-1, kind, catalogue[0]});
    // An id of zero or less ends the catalogue early. The number stored is the 1-based catalogue
    // row, which differs from the position in this list because of the six rows before it.
    for (size_t i = 0; i < catalogue.size() && catalogue[i].id > 0; ++i)
        m_entries.push_back({static_cast<int>(i) + 1, srResult, catalogue[i]});
}

TTestValueList::TTestValueList(const TTestList& catalogue)
{
    // Every project holds a list: sized once, it is one allocation of the size it needs, not
    // a chain of growing ones that ends near twice that.
    size_t results = 0;
    for (int i = 0; i < catalogue.Count(); ++i)
        results += catalogue[i].kind == srResult ? 1 : 0;
    m_values.reserve(results);
    for (int i = 0; i < catalogue.Count(); ++i) {
        // Setup rows are skipped, so positions here do not match those of the catalogue list:
        // value 1 belongs to catalogue position 7.
        if (catalogue[i].kind == srResult)
            m_values.push_back({0, 0, 0, 0, &catalogue[i].record});
    }
}

TTestValue* TTestValueList::ValueAt(int position)
{
    return position >= 1 && position <= Count() ? &m_values[static_cast<size_t>(position - 1)] : nullptr;
}

TDatabaseTestList::TDatabaseTestList(const TTestList& catalogue) : m_catalogue(catalogue)
{
    // Unlike the value list, this one has an entry for every row, setup rows included.
    // FindTestStatistic depends on that when it uses a catalogue position directly.
    for (int i = 0; i < catalogue.Count(); ++i)
        m_statistics.push_back({0, &catalogue[i].record, 1.0});
}

TTestStatistic* TDatabaseTestList::StatisticAt(int position)
{
    return position >= 1 && position <= Count() ? &m_statistics[static_cast<size_t>(position - 1)] : nullptr;
}

void TDatabaseTestList::ResetEntry(TTestStatistic& entry)
{
    entry.highest = 0;
    // AxisMaximumOf takes a maximum of 1 or less as not set and computes one from the highest
    // value.
    entry.axisMaximum = 1.0;
}

int CataloguePositionOf(const TTestList& list, int id)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].kind == srResult && list[i].record.id == id)
            return i + 1;
    }
    return 0;
}

const TResultItem* FindCatalogueRecord(const TTestList& list, int id)
{
    const int position = CataloguePositionOf(list, id);
    return position ? &list[position - 1].record : nullptr;
}

const TTestEntry* CatalogueEntryAt(const TTestList& list, int position)
{
    return position >= 1 && position <= list.Count() ? &list[position - 1] : nullptr;
}

const TResultItem* CatalogueRecordAt(const TTestList& list, int position)
{
    const TTestEntry* entry = CatalogueEntryAt(list, position);
    return entry ? &entry->record : nullptr;
}

int IsListedRow(const TTestEntry& entry)
{
    return entry.kind != srResult ? 1 : entry.record.listed;
}

// Counts the listed rows among the first count results. Setup rows do not use up the count, and
// without a catalogue the answer is 0.
int CountListedItems(int count)
{
    int listed = 0;
    int seen = 0;
    for (int i = 0; TestCatalogue && i < TestCatalogue->Count() && seen < count; ++i) {
        const TTestEntry& entry = (*TestCatalogue)[i];
        if (entry.kind != srResult)
            continue;
        ++seen;
        listed += entry.record.listed ? 1 : 0;
    }
    return listed;
}

TTestValue* FindTestValue(TTestValueList& list, int id)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].item && list[i].item->id == id)
            return &list[i];
    }
    return nullptr;
}

// Compares addresses, not ids, so the record must come from the same list the values were built
// on; a copy of it is not found.
TTestValue* FindValueByRecord(TTestValueList& list, const TResultItem* record)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i].item == record)
            return &list[i];
    }
    return nullptr;
}

double MeasuredValue(const TTestValue& entry)
{
    // Negative values are codes for tests that gave no figure, so they count as 0 in calculations.
    return entry.value < 0 ? 0 : entry.value;
}

std::string ValueEntryText(const TTestValue& entry)
{
    return entry.item ? TestValueText(*entry.item, entry.value) : std::string();
}

TTestStatistic* FindTestStatistic(TDatabaseTestList& list, int id)
{
    // An unknown id gives position 0, which StatisticAt answers with null.
    return list.StatisticAt(CataloguePositionOf(list.Catalogue(), id));
}

double NiceAxisMaximumOf(const TTestStatistic& entry)
{
    return NiceAxisMaximum(entry.highest);
}

double AxisMaximumOf(const TTestStatistic& entry)
{
    // With no maximum set, a highest value of 250 gives an axis up to 400.
    return entry.axisMaximum > 1 ? entry.axisMaximum : NiceAxisMaximumOf(entry);
}

std::string ComparisonRowTitle(const TTestEntry& entry, int form)
{
    switch (entry.kind) {
    case srResult: return TestTitle(entry.record, form);
    case srResolution: return "Resolution";
    case srColorDepth: return "Color Depth";
    case srCpuOptimization: return "CPU Optimization";
    case srRenderingPlatform: return "Rendering Platform";
    case srRefreshRate: return "Refresh Rate";
    case srFrameBuffer: return "Frame Buffer";
    default: return {};
    }
}

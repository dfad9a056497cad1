/*
 * Lists the benchmark results in stored order and tells whether any were recorded. Rows marked 7
 * to 9 are skipped when an older record is read and keep the values they had.
 */
#include "projectfile/Struct_Results.h"

#include "RecordFields.h"

#include <algorithm>

template <class Fields>
void Struct_Results::fields(Fields& io)
{
    io(externalAccelerator);
    io(polygonRates);
    io(fillRateLow);
    io(fillRateHigh);
    io(game1Min);
    io(game1Result);
    io(game1Max);
    io(game2Min);
    io(game2Result);
    io(game2Max);
    io(cpuScore);
    io(filterPercents);
    io(textureRates);
    io(overallScore);
    // Unlike a whole table, only the counted entries are stored: a count of 2 is followed by
    // picture 0, thumbnail 0, picture 1, thumbnail 1.
    io.counted(pictureCount1, 7, pictures1, thumbnails1);
    io.counted(pictureCount2, 7, pictures2, thumbnails2);
    io(rasterScore, 8);
    io(bumpRates, 9);
}

DEFINE_RECORD_FIELD_IO(Struct_Results)

bool Struct_Results::isEmpty() const
{
    // Negative zero counts as zero, a NaN does not. externalAccelerator is left out of the test,
    // so setting it alone keeps the results empty.
    const auto zero = [](const auto& typed) { return typed.value == 0.0f; };
    const auto allZero = [&](const auto& values) { return std::all_of(values.begin(), values.end(), zero); };
    return allZero(polygonRates) && zero(fillRateLow) && zero(fillRateHigh) && zero(game1Min) &&
           zero(game1Result) && zero(game1Max) && zero(game2Min) && zero(game2Result) &&
           zero(game2Max) && zero(cpuScore) && allZero(filterPercents) && allZero(textureRates) &&
           zero(overallScore) && zero(rasterScore) && allZero(bumpRates) && pictureCount1 == 0 &&
           pictureCount2 == 0;
}

/*
 * Turns raw benchmark measurements into derived figures: a day-number date, two combined scores
 * and a set of relative percentages. The two score functions read their inputs from a
 * Struct_Results and write back into it, returning false with the score untouched when a needed
 * input is exactly zero.
 */
#include "quarzel/Scores.h"

namespace {
constexpr double kSecondsPerDay = 86400.0;
constexpr double kOleDateOf1970 = 25569.0;

float percentOf(float part, float whole)
{
    return whole == 0.0f ? 0.0f : part / whole * 100.0f;
}
}

// Zone minutes count west of UTC and are therefore subtracted: time 0 with 120 gives 25569 -
// 120/1440, about 25568.917.
double oleDate(int64_t utcSeconds, int zoneMinutesWest, bool daylightSaving)
{
    double date = static_cast<double>(utcSeconds) / kSecondsPerDay;
    if (daylightSaving)
        date += 1.0 / 24.0;
    return date - static_cast<double>(zoneMinutesWest) / 1440.0 + kOleDateOf1970;
}

bool computeOverallScore(Struct_Results& results)
{
    const float g1 = results.game1Result.value;
    const float g2 = results.game2Result.value;
    if (g1 == 0.0f || g2 == 0.0f)
        return false;
    // A hundred times the harmonic mean, so the slower game weighs more: 20 and 60 give 3000, not
    // the 4000 of a plain average.
    results.overallScore.value = static_cast<float>(100.0 / ((1.0 / g1 + 1.0 / g2) * 0.5));
    return true;
}

bool computeRasterScore(Struct_Results& results)
{
    const auto& t = results.textureRates;
    const float fl = results.fillRateLow.value;
    const float fh = results.fillRateHigh.value;
    for (const auto& rate : t)
        if (rate.value == 0.0f)
            return false;
    if (fl == 0.0f || fh == 0.0f)
        return false;
    // A negative fifth rate counts as 0 instead of pulling the sum down; the other four enter
    // unchanged.
    const float t5 = t[4].value >= 0.0f ? t[4].value : 0.0f;
    const float textures =
        0.05f * t[0].value + 0.1f * t[1].value + 0.5f * t[2].value + 0.25f * t[3].value + 0.1f * t5;
    const float fill = 0.4f * 0.000001f * fl + 0.6f * 0.000001f * fh;
    results.rasterScore.value = 3.0f * textures + 8.0f * fill;
    return true;
}

// Each percentage is r[1] divided by that mode's own value: r[1] = 40 against r[0] = 50 stores 80.
// A negative entry keeps its raw value.
void storeFilterPercents(Struct_Results& results, const float (&r)[4])
{
    auto& entries = results.filterPercents;
    for (int i = 0; i < 4; ++i)
        entries[i].value = r[i];
    // Comparisons with a value that is not a number fail, so such a result is left as it is.
    if (!(r[1] >= 0.0f))
        return;
    if (r[0] >= 0.0f)
        entries[0].value = percentOf(r[1], r[0]);
    entries[1].value = percentOf(r[1], r[1]);  // the reference mode: always 100 (or 0 for 0)
    if (r[2] >= 0.0f)
        entries[2].value = percentOf(r[1], r[2]);
    if (r[3] >= 0.0f)
        entries[3].value = percentOf(r[1], r[3]);
}

#pragma once
// The figures a finished run leaves in a project: the run date and the scores computed from the
// results. Old entries take part as they stand: results are cleared only by a load, a settings
// change or a batch combination, so a score may combine this run's figures with earlier ones.

#include "projectfile/Struct_Results.h"

#include <cstdint>

// OLE date (days since 30 December 1899, local time) of a moment given as seconds since 1970
// UTC, the time zone in minutes west of UTC and the daylight-saving flag; milliseconds are
// not part of it.
double oleDate(int64_t utcSeconds, int zoneMinutesWest, bool daylightSaving);

// 100 times the harmonic mean of the two game results, when both are non-zero; false (and the
// score unchanged) otherwise.
bool computeOverallScore(Struct_Results& results);
// The raster composite of the five texture rates and the two fill rates, when all seven are
// non-zero; a skipped 32 MB texture test (negative rate) counts as 0. False (and the score
// unchanged) otherwise.
bool computeRasterScore(Struct_Results& results);

// The filtering test's four results and, relative to the second (the reference mode), their
// percentages. A negative result marks a mode that was not measured and stays in its entry;
// a zero divisor gives 0 rather than an infinite or undefined percentage.
void storeFilterPercents(Struct_Results& results, const float (&filterResults)[4]);

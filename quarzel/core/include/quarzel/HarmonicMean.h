#pragma once

#include "yr_core/R_DLList.h"

// count / sum(1 / v), in list order and double precision. The tests keep frame times here and
// take 1 / result as their mean rate. An empty list gives 0 rather than a value that is not a
// number, so a test that measured nothing reports no rate instead of poisoning the scores.
double harmonicMean(const R_DLList<double>& values);

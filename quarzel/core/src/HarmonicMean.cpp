/*
 * Computes the harmonic mean of a list, or 0 for an empty one.
 */
#include "quarzel/HarmonicMean.h"

double harmonicMean(const R_DLList<double>& values)
{
    if (values.isEmpty())
        return 0.0;
    double sum = 0.0;
    for (const double value : values)
        sum += 1.0 / value;
    return 1.0 / (sum * (1.0 / values.count()));
}

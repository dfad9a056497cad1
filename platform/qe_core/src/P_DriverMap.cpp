/*
 * Defines the driver map's defaulted destructor outside its class definition.
 */
#include "qe_core/P_DriverMap.h"

P_DriverMap::~P_DriverMap() = default;

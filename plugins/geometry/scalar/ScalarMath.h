#pragma once
// The scalar code names the shared geometry pieces as its own.

#include "ReferenceMath.h"

namespace scalar_geometry {
using namespace geometry_common;
}

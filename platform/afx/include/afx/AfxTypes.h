#pragma once
// The framework's plain types, shared with the dx6 layer (both define them identically).

#include <cstdint>

typedef int32_t BOOL;
typedef unsigned int UINT;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

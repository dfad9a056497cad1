// The sequencer with parts and music of the tests' own.

#include "DemoTestSupport.h"

#include <gtest/gtest.h>

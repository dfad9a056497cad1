#pragma once
// The part factories the sequencer starts with, one per slot in playing order.

#include "quarzel_demo/DemoElement_Core.h"

#include <array>

std::array<DemoElement_Core::PartFactory, DemoElement_Core::SLOT_COUNT> demoPartFactories();

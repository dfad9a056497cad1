#pragma once
// The second game scene: a first-person walk through the portal level (data/gamescene2).

#include "SceneContent.h"

void addWalkScene(SceneOutput& out);

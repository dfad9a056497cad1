#pragma once
// The particle systems of the data set: the credits' blue glow (data/demo/particles/bluu1b.rps)
// and the smoke and sparks of the first game scene (data/gamescene1/particles).

#include "SceneContent.h"
#include "WriterRPS.h"

#include <vector>

RpsFile creditsParticles();
RpsFile smokeParticles();
RpsFile sparkParticles();

std::vector<SceneFile> particleContent();

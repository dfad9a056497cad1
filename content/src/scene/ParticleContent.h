#pragma once
// The particle systems of the data set: the credits' blue glow (data/demo/particles/bluu1b.rps)
// the smoke and sparks of the first game scene (data/gamescene1/particles), and the explosion's
// fireball and debris (data/intro/particles).

#include "SceneContent.h"
#include "WriterRPS.h"

#include <vector>

RpsFile creditsParticles();
RpsFile smokeParticles();
RpsFile sparkParticles();
RpsFile fireballParticles();
RpsFile debrisParticles();

std::vector<SceneFile> particleContent();

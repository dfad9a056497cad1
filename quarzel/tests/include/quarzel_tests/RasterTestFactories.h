#pragma once
// The catalogue's factories of the speed tests: fill rate, polygon throughput, texture speed,
// texture filtering and bump mapping. The program and the test harnesses install them at start-up.

void installRasterTestFactories();

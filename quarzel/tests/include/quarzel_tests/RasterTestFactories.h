#pragma once
// The catalogue's factories of the speed tests: fill rate, polygon throughput, texture speed and
// texture filtering. The program and the test harnesses install them at start-up.

void installRasterTestFactories();

// The race's circuit and cars as the content generator lays them out: a closed lap of about
// 1.2 km with corners both ways and a hairpin, and six cars that stay on the tarmac, face where
// they go, slow for the corners and never run through each other, from a rolling start and
// from the grid.
#include "GameScenes.h"
#include "RaceCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

double angleBetween(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 2 * PI);
    return std::min(d, 2 * PI - d);
}

TEST(RaceCircuit, IsAClosedLapWithCornersBothWaysAndAHairpin)
{
    const Circuit& c = Circuit::get();
    EXPECT_GT(c.length(), 1150.0);
    EXPECT_LT(c.length(), 1300.0);
    const TrackPoint start = c.at(0), end = c.at(c.length() - 0.01);
    EXPECT_NEAR(start.x, end.x, 0.05);
    EXPECT_NEAR(start.y, end.y, 0.05);
    EXPECT_NEAR(start.y, 0.0, 1e-9);  // the start line lies on the main straight
    double tightestLeft = 0, tightestRight = 0, turned = 0;
    for (double s = 0; s < c.length(); s += 1.0) {
        tightestLeft = std::max(tightestLeft, c.at(s).curvature);
        tightestRight = std::min(tightestRight, c.at(s).curvature);
        double step = c.at(s + 1.0).heading - c.at(s).heading;
        turned += step - 2 * PI * std::round(step / (2 * PI));
        EXPECT_LE(std::fabs(c.racingLine(s)), Circuit::HALF_WIDTH) << s;
    }
    EXPECT_NEAR(turned, 2 * PI, 0.05);  // once round, anticlockwise
    EXPECT_GE(tightestLeft, 1.0 / 20);  // the hairpin
    EXPECT_LE(tightestRight, -1.0 / 50);
}

struct Start {
    const char* name;
    double gridSeconds;
};

class RaceCars : public testing::TestWithParam<Start> {};

TEST_P(RaceCars, StayOnTheTarmacFaceTheirWaySlowForCornersAndNeverMeet)
{
    const double grid = GetParam().gridSeconds;
    const Circuit& c = Circuit::get();
    double slowest = 1e9, fastest = 0;
    for (double t = 0; t <= Race::SECONDS; t += 0.05) {
        CarPose poses[Race::CARS];
        for (int k = 0; k < Race::CARS; ++k) {
            poses[k] = Race::pose(k, t, grid);
            const CarPose& p = poses[k];
            ASSERT_LE(std::fabs(p.lateral), Circuit::HALF_WIDTH - 0.9) << k << " at " << t;
            EXPECT_LT(angleBetween(p.yaw, c.at(p.s).heading), 0.35) << k << " at " << t;
        }
        for (int a = 0; a < Race::CARS; ++a)
            for (int b = a + 1; b < Race::CARS; ++b)
                ASSERT_GT(std::hypot(poses[a].x - poses[b].x, poses[a].y - poses[b].y), 5.0)
                    << Race::cars[a].name << " and " << Race::cars[b].name << " at " << t;
        if (t > grid + 8) {
            const double speed = (Race::pose(0, t + 0.05, grid).s - poses[0].s) / 0.05;
            slowest = std::min(slowest, speed);
            fastest = std::max(fastest, speed);
        }
    }
    EXPECT_LT(slowest, 0.7 * fastest);
}

INSTANTIATE_TEST_SUITE_P(Starts, RaceCars, testing::Values(Start{"rolling", 0.0}, Start{"grid", 6.0}),
                         [](const testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

TEST(RaceCars, WaitOnTheGridUntilTheStartThenRaceWithThreeCarsAheadOfThePlayer)
{
    for (int k = 0; k < Race::CARS; ++k) {
        EXPECT_EQ(Race::pose(k, 0.0, 6.0).s, Race::pose(k, 5.99, 6.0).s);
        EXPECT_GT(Race::pose(k, 7.0, 6.0).s, Race::pose(k, 6.0, 6.0).s + 1.0);
    }
    // At 6 s of the game's rolling start the player's car has three cars just ahead.
    const double player = Race::pose(0, 6.0, 0.0).s;
    int ahead = 0;
    for (int k = 1; k < Race::CARS; ++k) {
        const double gap = Race::pose(k, 6.0, 0.0).s - player;
        ahead += gap > 0 && gap < 50;
    }
    EXPECT_EQ(ahead, 3);
}

}  // namespace

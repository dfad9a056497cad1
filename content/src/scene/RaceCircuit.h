#pragma once
// The race's circuit and how the cars run it, as plain functions of distance and time so that
// tests can check them: a closed centre line of straights and arcs (3D Studio x and y, z up),
// a racing line across it, a speed limit along it from the corners' radii, and six cars that
// follow it, each behind the one ahead and never through it.

#include <cstddef>
#include <vector>

struct TrackPoint {
    double x = 0, y = 0;
    double heading = 0;    // radians from +x towards +y
    double curvature = 0;  // 1 / radius, positive in left-hand corners
};

class Circuit {
public:
    static constexpr double HALF_WIDTH = 6.0;    // of the tarmac
    static constexpr double STEP = 2.0;          // about the metres between samples of the centre line
    static constexpr double START_X = -20.0;     // the start line on the main straight (y = 0, heading +x)
    static constexpr double PIT_SIDE = 1.0;      // the pits lie to the left of the main straight (+y)

    static const Circuit& get();

    double length() const { return m_length; }
    // The centre line is kept as samples about STEP apart: sample i lies at s = i x step().
    std::size_t samples() const { return m_points.size(); }
    double step() const { return m_step; }
    // The centre line at distance s from the start line (any s; the circuit wraps).
    TrackPoint at(double s) const;
    // A point `lateral` metres to the left of the centre line.
    void offset(double s, double lateral, double& x, double& y) const;
    // The racing line's lateral offset: out before a corner, at the apex inside, out after it.
    double racingLine(double s) const;
    // The speed a car may carry at s (m/s), braking in time for the corners ahead.
    double speedLimit(double s) const;
    // Curvature smoothed over some twenty metres: where kerbs and gravel go.
    double cornering(double s) const;
    // The shortest distance from a ground point to the centre line, and whether it lies inside the loop.
    double distanceTo(double x, double y) const;
    bool inside(double x, double y) const;

private:
    Circuit();
    double sampled(const std::vector<double>& values, double s) const;

    double m_length = 0, m_step = STEP;
    std::vector<TrackPoint> m_points;  // every STEP metres
    std::vector<double> m_line, m_speed, m_cornering;
};

// Where a car is: on the ground at (x, y), facing `yaw`, `travelled` metres since the start.
struct CarPose {
    double x = 0, y = 0, yaw = 0;
    double s = 0;          // distance along the circuit (may exceed the length)
    double travelled = 0;  // for the wheels' turn
    double lateral = 0;
};

// How a race begins: rolling towards the start line at racing speed, or from rest on the grid
// after `gridSeconds`.
enum class RaceStart { ROLLING, GRID };

struct RaceRun {
    static constexpr double SECONDS = 30;
    static constexpr double MIN_GAP = 9.0;  // centre to centre along the circuit, a car is 4.2 long
    // Car k's pose at time t (0 to SECONDS) of the race that starts that way.
    static CarPose pose(int car, double t, RaceStart start, double gridSeconds);
    // The grid slot of car k: its distance along the circuit and its lateral place.
    static void gridSlot(int car, double& s, double& lateral);
};

#include "RaceCircuit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace {

constexpr double PI = 3.14159265358979323846;

// The centre line as a turtle draws it from the west end of the main straight, heading east:
// straights (radius 0) and arcs (degrees, left positive). The two lengths marked close the loop.
struct Segment {
    double length, radius, degrees;
};
constexpr double WEST_END = -150.0;
const Segment LAYOUT[] = {
    {290, 0, 0},                                                  // main straight
    {0, 45, 90},         {30, 0, 0},   {0, 110, 90},              // turn one, the long sweeper
    {40, 0, 0},          {0, 45, -30}, {6, 0, 0},   {0, 45, 60},  // the esses
    {6, 0, 0},           {0, 45, -60}, {6, 0, 0},   {0, 45, 30},
    {160.41154273188, 0, 0},                                      // back straight (closes x)
    {0, 16, 180},                                                 // the hairpin
    {60, 0, 0},          {0, 32, -90},                            // inner leg, right-hander
    {102.05771365940, 0, 0},                                      // the run south (closes y)
    {0, 34, 90},                                                  // last corner onto the straight
};

double segmentLength(const Segment& g)
{
    return g.radius > 0 ? g.radius * std::fabs(g.degrees) * PI / 180.0 : g.length;
}

// The turtle's state `along` metres into a segment that starts at `from`.
TrackPoint advance(const TrackPoint& from, const Segment& g, double along)
{
    TrackPoint p = from;
    if (g.radius <= 0) {
        p.x += std::cos(from.heading) * along;
        p.y += std::sin(from.heading) * along;
        p.curvature = 0;
        return p;
    }
    const double turn = g.degrees > 0 ? 1.0 : -1.0, angle = turn * along / g.radius;
    const double cx = from.x - std::sin(from.heading) * g.radius * turn;
    const double cy = from.y + std::cos(from.heading) * g.radius * turn;
    p.heading = from.heading + angle;
    p.x = cx + std::sin(p.heading) * g.radius * turn;
    p.y = cy - std::cos(p.heading) * g.radius * turn;
    p.curvature = turn / g.radius;
    return p;
}

// Gaussian smoothing of a closed sampled signal.
std::vector<double> smoothed(const std::vector<double>& values, double sigmaSamples)
{
    const int n = static_cast<int>(values.size()), reach = static_cast<int>(sigmaSamples * 3);
    std::vector<double> out(values.size());
    for (int i = 0; i < n; ++i) {
        double sum = 0, weight = 0;
        for (int k = -reach; k <= reach; ++k) {
            const double w = std::exp(-0.5 * k * k / (sigmaSamples * sigmaSamples));
            sum += w * values[static_cast<size_t>(((i + k) % n + n) % n)];
            weight += w;
        }
        out[static_cast<size_t>(i)] = sum / weight;
    }
    return out;
}

constexpr double TOP_SPEED = 58.0;     // m/s
constexpr double GRIP = 14.0;          // lateral m/s^2
constexpr double BRAKING = 16.0;       // m/s^2
constexpr double LINE_MARGIN = 1.5;    // the racing line keeps a car's half width and some off the edge

} // namespace

const Circuit& Circuit::get()
{
    static const Circuit circuit;
    return circuit;
}

Circuit::Circuit()
{
    double total = 0;
    for (const Segment& g : LAYOUT)
        total += segmentLength(g);
    const auto n = static_cast<size_t>(std::lround(total / STEP));
    m_length = total;
    m_step = total / static_cast<double>(n);
    // The turtle's samples in its own order, from the straight's west end; then s = 0 moves to
    // the start line.
    std::vector<TrackPoint> turtle;
    TrackPoint state{WEST_END, 0, 0, 0};
    double segmentStart = 0;
    for (const Segment& g : LAYOUT) {
        const double length = segmentLength(g);
        while (turtle.size() < n && static_cast<double>(turtle.size()) * m_step < segmentStart + length)
            turtle.push_back(advance(state, g, static_cast<double>(turtle.size()) * m_step - segmentStart));
        state = advance(state, g, length);
        segmentStart += length;
    }
    const auto shift = static_cast<size_t>(std::lround((START_X - WEST_END) / m_step));
    m_points.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_points[i] = turtle[(i + shift) % n];

    std::vector<double> curvature(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i)
        curvature[i] = m_points[i].curvature;
    m_cornering = smoothed(curvature, 5.0);

    // The racing line bends as little as the track's edges allow: out wide before a corner,
    // at the apex inside, out again after it. Relaxed on every fifth sample (the smooth line
    // settles quicker there), then carried to all samples.
    const double limit = HALF_WIDTH - LINE_MARGIN;
    constexpr size_t COARSE = 5;
    const size_t m = m_points.size() / COARSE;
    std::vector<double> coarse(m, 0.0);
    const auto at = [this, &coarse, m](size_t i, double& x, double& y) {
        const TrackPoint& p = m_points[(i % m) * COARSE];
        x = p.x - std::sin(p.heading) * coarse[i % m];
        y = p.y + std::cos(p.heading) * coarse[i % m];
    };
    for (int pass = 0; pass < 6000; ++pass)
        for (size_t i = 0; i < m; ++i) {
            double x[5], y[5];
            for (size_t k = 0; k < 5; ++k)
                at(i + m + k - 2, x[k], y[k]);
            // Where this point would leave the neighbours' second differences smallest.
            const double tx = (-x[0] + 4 * x[1] + 4 * x[3] - x[4]) / 6.0, ty = (-y[0] + 4 * y[1] + 4 * y[3] - y[4]) / 6.0;
            const TrackPoint& p = m_points[i * COARSE];
            coarse[i] = std::clamp(-std::sin(p.heading) * (tx - p.x) + std::cos(p.heading) * (ty - p.y), -limit, limit);
        }
    std::vector<double> d(m_points.size());
    for (size_t i = 0; i < d.size(); ++i) {
        const double u = static_cast<double>(i) / COARSE;
        const auto k = static_cast<size_t>(u);
        const double f = u - static_cast<double>(k);
        d[i] = coarse[k % m] * (1 - f) + coarse[(k + 1) % m] * f;
    }
    m_line = smoothed(d, 3.0);
    const auto point = [this](size_t i, double& x, double& y) {
        const TrackPoint& p = m_points[i];
        x = p.x - std::sin(p.heading) * m_line[i];
        y = p.y + std::cos(p.heading) * m_line[i];
    };

    // The line's own curvature from three points five samples apart sets the cornering speed;
    // a backward sweep (twice round) brakes in time for every corner.
    std::vector<double> lineCurvature(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) {
        const size_t a = (i + m_points.size() - 5) % m_points.size(), b = (i + 5) % m_points.size();
        double ax, ay, px, py, bx, by;
        point(a, ax, ay);
        point(i, px, py);
        point(b, bx, by);
        const double cross = (px - ax) * (by - py) - (py - ay) * (bx - px);
        const double la = std::hypot(px - ax, py - ay), lb = std::hypot(bx - px, by - py), lc = std::hypot(bx - ax, by - ay);
        lineCurvature[i] = 2.0 * std::fabs(cross) / std::max(la * lb * lc, 1e-9);
    }
    lineCurvature = smoothed(lineCurvature, 2.0);
    m_speed.resize(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i)
        m_speed[i] = std::min(TOP_SPEED, std::sqrt(GRIP / std::max(lineCurvature[i], 1e-6)));
    for (int lap = 0; lap < 2; ++lap)
        for (size_t k = m_points.size(); k-- > 0;) {
            const double next = m_speed[(k + 1) % m_points.size()];
            m_speed[k] = std::min(m_speed[k], std::sqrt(next * next + 2.0 * BRAKING * m_step));
        }
}

double Circuit::sampled(const std::vector<double>& values, double s) const
{
    const double u = std::fmod(std::fmod(s, m_length) + m_length, m_length) / m_step;
    const auto i = static_cast<size_t>(u) % values.size();
    const double f = u - std::floor(u);
    return values[i] * (1 - f) + values[(i + 1) % values.size()] * f;
}

TrackPoint Circuit::at(double s) const
{
    const double u = std::fmod(std::fmod(s, m_length) + m_length, m_length) / m_step;
    const auto i = static_cast<size_t>(u) % m_points.size();
    const TrackPoint& a = m_points[i];
    const TrackPoint& b = m_points[(i + 1) % m_points.size()];
    const double f = u - std::floor(u);
    double turn = b.heading - a.heading;
    turn -= 2 * PI * std::round(turn / (2 * PI));
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.heading + turn * f, a.curvature};
}

void Circuit::offset(double s, double lateral, double& x, double& y) const
{
    const TrackPoint p = at(s);
    x = p.x - std::sin(p.heading) * lateral;
    y = p.y + std::cos(p.heading) * lateral;
}

double Circuit::racingLine(double s) const
{
    return sampled(m_line, s);
}

double Circuit::speedLimit(double s) const
{
    return sampled(m_speed, s);
}

double Circuit::cornering(double s) const
{
    return sampled(m_cornering, s);
}

double Circuit::distanceTo(double x, double y) const
{
    double best = 1e30;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const TrackPoint& a = m_points[i];
        const TrackPoint& b = m_points[(i + 1) % m_points.size()];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double t = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        best = std::min(best, std::hypot(x - a.x - ex * t, y - a.y - ey * t));
    }
    return best;
}

bool Circuit::inside(double x, double y) const
{
    bool in = false;
    for (size_t i = 0, j = m_points.size() - 1; i < m_points.size(); j = i++) {
        const TrackPoint& a = m_points[i];
        const TrackPoint& b = m_points[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// --- the race ----------------------------------------------------------------------------

namespace {

// Front to back on the road and on the grid: the player's car (0) runs fourth.
constexpr std::array<int, 6> ORDER = {3, 2, 1, 0, 4, 5};
// Each car's pace (share of the speed limit) and its own place across the racing line: the
// leaders a little slower, so the pack stays together.
constexpr double PACE[6] = {1.0, 0.985, 0.98, 0.972, 1.0, 0.995};
constexpr double BIAS[6] = {0.0, -0.7, 0.6, -0.4, 0.8, -0.6};
constexpr double SIM_STEP = 0.005, SAMPLE = 0.01;
constexpr double ROLLING_LEADER = -80.0;  // the leader's distance from the start line at t = 0
constexpr double LAUNCH = 120.0;          // metres from the grid slot to the racing line

double acceleration(double v)
{
    return std::max(0.0, 8.0 * (1.0 - v / 66.0));
}

// Distance and speed of every car every SAMPLE seconds.
struct Run {
    std::vector<double> s[6];
    double startS[6] = {};
};

Run simulate(RaceStart start, double gridSeconds)
{
    const Circuit& c = Circuit::get();
    Run run;
    double s[6], v[6];
    for (int place = 0; place < 6; ++place) {
        const int car = ORDER[static_cast<size_t>(place)];
        if (start == RaceStart::GRID) {
            double lateral;
            RaceRun::gridSlot(car, s[car], lateral);
            v[car] = 0;
        } else {
            s[car] = ROLLING_LEADER - place * (RaceRun::MIN_GAP + 3.0);
            v[car] = c.speedLimit(s[car]) * PACE[car];
        }
        run.startS[car] = s[car];
    }
    const int steps = static_cast<int>(RaceRun::SECONDS / SIM_STEP + 0.5);
    const int every = static_cast<int>(SAMPLE / SIM_STEP + 0.5);
    for (int step = 0; step <= steps; ++step) {
        if (step % every == 0)
            for (int car = 0; car < 6; ++car)
                run.s[car].push_back(s[car]);
        const double t = step * SIM_STEP;
        if (start == RaceStart::GRID && t < gridSeconds)
            continue;
        for (int place = 0; place < 6; ++place) {
            const int car = ORDER[static_cast<size_t>(place)];
            double wanted = c.speedLimit(s[car]) * PACE[car];
            if (place > 0) {
                const int ahead = ORDER[static_cast<size_t>(place - 1)];
                wanted = std::min(wanted, v[ahead] + (s[ahead] - s[car] - RaceRun::MIN_GAP) * 2.0);
            }
            v[car] = wanted > v[car] ? std::min(wanted, v[car] + acceleration(v[car]) * SIM_STEP)
                                     : std::max({wanted, v[car] - BRAKING * 1.5 * SIM_STEP, 0.0});
            // Never closer than the gap to the car ahead, and never backwards.
            const double moved = s[car] + v[car] * SIM_STEP;
            if (place > 0)
                s[car] = std::max(s[car], std::min(moved, s[ORDER[static_cast<size_t>(place - 1)]] - RaceRun::MIN_GAP));
            else
                s[car] = moved;
        }
    }
    return run;
}

const Run& cachedRun(RaceStart start, double gridSeconds)
{
    static std::map<std::pair<int, double>, Run> runs;
    const auto key = std::make_pair(static_cast<int>(start), start == RaceStart::GRID ? gridSeconds : 0.0);
    auto found = runs.find(key);
    if (found == runs.end())
        found = runs.emplace(key, simulate(start, gridSeconds)).first;
    return found->second;
}

double smoothstep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

} // namespace

void RaceRun::gridSlot(int car, double& s, double& lateral)
{
    const auto place = static_cast<int>(std::find(ORDER.begin(), ORDER.end(), car) - ORDER.begin());
    s = -6.0 - 10.0 * place;
    lateral = place % 2 ? -2.6 : 2.6;
}

CarPose RaceRun::pose(int car, double t, RaceStart start, double gridSeconds)
{
    const Circuit& c = Circuit::get();
    const Run& run = cachedRun(start, gridSeconds);
    const std::vector<double>& track = run.s[car];
    const double u = std::clamp(t, 0.0, SECONDS) / SAMPLE;
    const auto i = std::min(static_cast<size_t>(u), track.size() - 2);
    const double f = u - static_cast<double>(i);
    CarPose pose;
    pose.s = track[i] * (1 - f) + track[i + 1] * f;
    pose.travelled = pose.s - run.startS[car];
    double slotS = 0, slotLateral = 0;
    if (start == RaceStart::GRID)
        gridSlot(car, slotS, slotLateral);
    const double limit = Circuit::HALF_WIDTH - 1.1;
    const auto lateralAt = [&](double s) {
        const double racing = std::clamp(c.racingLine(s) * 0.9 + BIAS[car], -limit, limit);
        if (start != RaceStart::GRID)
            return racing;
        const double k = smoothstep((s - slotS) / LAUNCH);
        return slotLateral + (racing - slotLateral) * k;
    };
    pose.lateral = lateralAt(pose.s);
    c.offset(pose.s, pose.lateral, pose.x, pose.y);
    double ax, ay, bx, by;
    c.offset(pose.s - 0.6, lateralAt(pose.s - 0.6), ax, ay);
    c.offset(pose.s + 0.6, lateralAt(pose.s + 0.6), bx, by);
    pose.yaw = std::atan2(by - ay, bx - ax);
    return pose;
}

// Generator of realistic vehicle tracks: route, fixes along it, noise.
#include "tools/trackgen/TrackGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace trackgen {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double MetresPerDegree = 111320.0; // along a meridian, and along the equator

// splitmix64: small, fast and the same on every platform, unlike the
// standard library's distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; } // [0, 1)
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int integer(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool chance(double p) { return uniform() < p; }
    double normal()
    {
        const double u = 1.0 - uniform(); // (0, 1]
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * Pi * uniform());
    }

private:
    std::uint64_t state_;
};

struct Vec {
    double x = 0; // metres east
    double y = 0; // metres north
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double length(Vec a) { return std::hypot(a.x, a.y); }

// A route: the road driven, as a polyline in metres, and where the vehicle
// stops on it (as fractions of the route's length).
struct Route {
    std::vector<Vec> path;
    std::vector<double> stops;
    bool endsAtStart = false; // the last fix repeats the first one exactly
};

// Drives a vehicle: a position and a heading, turning on arcs.
class Driver {
public:
    Driver(Route& route, Vec at, double heading) : route_(route), at_(at), heading_(heading)
    {
        route_.path.push_back(at_);
    }

    Vec at() const { return at_; }
    double heading() const { return heading_; }
    void setHeading(double h) { heading_ = h; }

    // Straight ahead, or on a gentle arc (curvature in radians per metre).
    void drive(double metres, double curvature = 0)
    {
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(curvature) * metres / 0.05)));
        const double step = metres / pieces;
        for (int i = 0; i < pieces; ++i) {
            heading_ += curvature * step / 2;
            at_ = at_ + Vec{std::cos(heading_), std::sin(heading_)} * step;
            heading_ += curvature * step / 2;
            route_.path.push_back(at_);
        }
    }
    // Turns by `angle` (positive: left) on an arc of the given radius.
    void turn(double angle, double radius) { drive(std::fabs(angle) * radius, angle > 0 ? 1 / radius : -1 / radius); }
    // Straight to a point, turning there on a small arc first.
    void driveTo(Vec target, double cornerRadius)
    {
        const Vec d = target - at_;
        const double want = std::atan2(d.y, d.x);
        double angle = std::remainder(want - heading_, 2 * Pi);
        if (std::fabs(angle) > 0.01 && length(d) > 2 * cornerRadius)
            turn(angle, cornerRadius);
        heading_ = want;
        const Vec rest = target - at_;
        heading_ = std::atan2(rest.y, rest.x);
        drive(length(rest));
    }
    void stopHere() { route_.stops.push_back(static_cast<double>(route_.path.size() - 1)); }

private:
    Route& route_;
    Vec at_;
    double heading_;
};

// A stretch of road: gentle bends, now and then a sharp turn at a junction,
// rarely a U-turn (back along the same road on the other lane).
void driveRoad(Driver& car, Random& rnd, double metres, double size)
{
    double done = 0;
    while (done < metres) {
        const double leg = std::min(metres - done, size * rnd.uniform(0.04, 0.2));
        const double bend = rnd.chance(0.5) ? 0 : rnd.uniform(-1, 1) / (size * rnd.uniform(0.1, 0.6));
        car.drive(leg, bend);
        done += leg;
        const double r = rnd.uniform();
        if (r < 0.08) {
            // Turning round: in the road itself, or round a roundabout or a
            // block, which brings the way back a few dozen metres aside.
            car.turn(Pi * (rnd.chance(0.5) ? 1 : -1), rnd.chance(0.5) ? rnd.uniform(4, 9) : rnd.uniform(9, 60));
            const double back = std::min(metres - done, size * rnd.uniform(0.02, 0.1));
            car.drive(back);
            done += back;
        } else if (r < 0.4) {
            car.turn(rnd.uniform(Pi / 3, Pi * 0.65) * (rnd.chance(0.5) ? 1 : -1), rnd.uniform(6, 25));
        }
    }
}

Route makeRoad(Random& rnd, double size)
{
    Route route;
    Driver car(route, {0, 0}, rnd.uniform(0, 2 * Pi));
    driveRoad(car, rnd, size * rnd.uniform(1.5, 4), size);
    return route;
}

// Round a ring of waypoints and back to the start, exactly or near it (and
// sometimes on past it, over the first metres again).
Route makeLoop(Random& rnd, double size)
{
    Route route;
    const int corners = rnd.integer(5, 12);
    const double start = rnd.uniform(0, 2 * Pi);
    std::vector<Vec> ring;
    for (int i = 0; i < corners; ++i) {
        const double a = start + 2 * Pi * (i + rnd.uniform(-0.3, 0.3)) / corners;
        const double r = size / 2 * rnd.uniform(0.6, 1.0);
        ring.push_back({r * std::cos(a), r * 0.8 * std::sin(a)});
    }
    Driver car(route, ring[0], 0);
    for (int i = 1; i < corners; ++i) {
        if (rnd.chance(0.3)) {
            // A wiggle on the way: a short side road taken and left again.
            const Vec mid = (car.at() + ring[static_cast<std::size_t>(i)]) * 0.5;
            const Vec off = Vec{rnd.normal(), rnd.normal()} * (size * 0.05);
            car.driveTo(mid + off, rnd.uniform(6, 20));
        }
        car.driveTo(ring[static_cast<std::size_t>(i)], rnd.uniform(6, 20));
    }
    const double how = rnd.uniform();
    if (how < 0.45) {
        car.driveTo(ring[0], 8);
        route.endsAtStart = true;
    } else if (how < 0.8) {
        car.driveTo(ring[0] + Vec{rnd.normal(), rnd.normal()} * rnd.uniform(3, 60), 8);
    } else {
        car.driveTo(ring[0], 8);
        car.driveTo(ring[1] * 0.3 + ring[0] * 0.7, 8);
    }
    return route;
}

// Out along a road and back on the other lane, stopping at the far end.
Route makeOutAndBack(Random& rnd, double size)
{
    Route route;
    Driver car(route, {0, 0}, rnd.uniform(0, 2 * Pi));
    driveRoad(car, rnd, size * rnd.uniform(1, 2), size);
    std::vector<Vec> out = route.path;
    car.stopHere();
    // Back along the same road on the other lane, or now and then along a
    // road beside it.
    const double lane = rnd.chance(0.7) ? rnd.uniform(2.5, 4.5) : rnd.uniform(15, 120);
    for (std::size_t i = out.size(); i-- > 1;) {
        const Vec d = out[i - 1] - out[i];
        const double n = length(d);
        if (n <= 0)
            continue;
        const Vec side{d.y / n * lane, -d.x / n * lane};
        route.path.push_back(out[i - 1] + side);
    }
    return route;
}

// Short drives between long stops.
Route makeParking(Random& rnd, double size)
{
    Route route;
    Driver car(route, {0, 0}, rnd.uniform(0, 2 * Pi));
    const int stops = rnd.integer(2, 5);
    car.stopHere();
    for (int i = 0; i < stops; ++i) {
        driveRoad(car, rnd, size * rnd.uniform(0.3, 0.9), size);
        car.stopHere();
    }
    return route;
}

// Streets of a grid (a little rotated), driven from corner to corner; the
// streets it drives enclose blocks.
void driveGrid(Driver& car, Random& rnd, double size, int moves)
{
    // City blocks of 80 to 300 metres where the span allows.
    const double block = std::clamp(rnd.uniform(80, 300), size / 12, size / 3);
    const int blocks = std::max(2, static_cast<int>(size / block));
    const double angle = rnd.chance(0.5) ? 0 : rnd.uniform(-0.5, 0.5);
    const Vec origin = car.at();
    auto corner = [&](int i, int j) {
        const double x = i * block, y = j * block;
        return origin + Vec{x * std::cos(angle) - y * std::sin(angle), x * std::sin(angle) + y * std::cos(angle)};
    };
    int i = 0, j = 0, di = 1, dj = 0;
    const double turnRadius = std::min(block / 4, rnd.uniform(5, 12));
    for (int m = 0; m < moves; ++m) {
        // Mostly straight on, often left or right, back the way it came
        // rarely; never off the grid.
        const int choices[4][2] = {{di, dj}, {-dj, di}, {dj, -di}, {-di, -dj}};
        const double weights[4] = {5, 2, 2, 0.15};
        double sum = 0;
        for (int c = 0; c < 4; ++c) {
            const int ni = i + choices[c][0], nj = j + choices[c][1];
            if (ni >= 0 && ni <= blocks && nj >= 0 && nj <= blocks)
                sum += weights[c];
        }
        double pick = rnd.uniform(0, sum);
        for (int c = 0; c < 4; ++c) {
            const int ni = i + choices[c][0], nj = j + choices[c][1];
            if (!(ni >= 0 && ni <= blocks && nj >= 0 && nj <= blocks))
                continue;
            di = choices[c][0], dj = choices[c][1];
            if ((pick -= weights[c]) < 0)
                break;
        }
        i += di, j += dj;
        car.driveTo(corner(i, j), turnRadius);
        if (rnd.chance(0.03))
            car.stopHere();
        // Now and then once round a block, as when looking for a place to park.
        if (rnd.chance(0.12)) {
            const int side = rnd.chance(0.5) ? 1 : -1;
            int bi = i, bj = j, ci = di, cj = dj;
            bool fits = true;
            for (int leg = 0; leg < 4 && fits; ++leg) {
                const int ti = side > 0 ? cj : -cj, tj = side > 0 ? -ci : ci; // turn right or left
                ci = ti, cj = tj;
                bi += ci, bj += cj;
                fits = bi >= 0 && bi <= blocks && bj >= 0 && bj <= blocks;
            }
            if (fits) {
                for (int leg = 0; leg < 4; ++leg) {
                    const int ti = side > 0 ? dj : -dj, tj = side > 0 ? -di : di;
                    di = ti, dj = tj;
                    i += di, j += dj;
                    car.driveTo(corner(i, j), turnRadius);
                }
            }
        }
    }
}

Route makeCityGrid(Random& rnd, double size)
{
    Route route;
    Driver car(route, {0, 0}, 0);
    driveGrid(car, rnd, size, rnd.integer(30, 150));
    return route;
}

// A road into town, a tour of its streets with a stop, and back towards
// the start.
Route makeMixed(Random& rnd, double size)
{
    Route route;
    Driver car(route, {0, 0}, rnd.uniform(0, 2 * Pi));
    const Vec home = car.at();
    driveRoad(car, rnd, size * rnd.uniform(0.4, 1.0), size);
    car.stopHere();
    driveGrid(car, rnd, size * rnd.uniform(0.3, 0.6), rnd.integer(10, 40));
    car.stopHere();
    if (rnd.chance(0.5))
        driveRoad(car, rnd, size * rnd.uniform(0.2, 0.5), size);
    // Home along two roads at a right angle, ending near the start.
    const Vec end = home + Vec{rnd.normal(), rnd.normal()} * rnd.uniform(0, 20);
    const Vec corner = rnd.chance(0.5) ? Vec{end.x, car.at().y} : Vec{car.at().x, end.y};
    car.driveTo(corner + Vec{rnd.normal(), rnd.normal()} * (size * 0.02), 10);
    car.driveTo(end, 10);
    return route;
}

// Where the route passes after `metres`, with the cumulative lengths of its
// vertices in `along`.
Vec pointAt(const Route& route, const std::vector<double>& along, double metres)
{
    const auto it = std::upper_bound(along.begin(), along.end(), metres);
    if (it == along.begin())
        return route.path.front();
    if (it == along.end())
        return route.path.back();
    const std::size_t k = static_cast<std::size_t>(it - along.begin());
    const double span = along[k] - along[k - 1];
    const double t = span > 0 ? (metres - along[k - 1]) / span : 0;
    return route.path[k - 1] + (route.path[k] - route.path[k - 1]) * t;
}

int daysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int>(doe) - 719468;
}

void civilFromDays(int z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Days from 30 Dec 1899 (the PLT date origin) to 1 Jan 1970.
constexpr int PltEpochToUnixDays = 25569;

} // namespace

const char* kindName(TrackKind kind)
{
    switch (kind) {
    case TrackKind::Road:
        return "road";
    case TrackKind::Loop:
        return "loop";
    case TrackKind::OutAndBack:
        return "out-and-back";
    case TrackKind::Parking:
        return "parking";
    case TrackKind::CityGrid:
        return "city-grid";
    case TrackKind::Mixed:
        return "mixed";
    }
    return "?";
}

std::optional<TrackKind> kindFromName(std::string_view name)
{
    for (TrackKind kind : AllKinds)
        if (name == kindName(kind))
            return kind;
    return std::nullopt;
}

std::vector<Fix> generateTrack(const TrackOptions& options)
{
    Random rnd(options.seed ^ (static_cast<std::uint64_t>(options.kind) << 56));
    const int count = std::max(1, options.pointCount);
    const double cosLat = std::max(0.05, std::cos(options.latitude * Pi / 180));
    const double size = std::max(1e-7, options.spanDegrees) * MetresPerDegree;

    Route route;
    switch (options.kind) {
    case TrackKind::Road:
        route = makeRoad(rnd, size);
        break;
    case TrackKind::Loop:
        route = makeLoop(rnd, size);
        break;
    case TrackKind::OutAndBack:
        route = makeOutAndBack(rnd, size);
        break;
    case TrackKind::Parking:
        route = makeParking(rnd, size);
        break;
    case TrackKind::CityGrid:
        route = makeCityGrid(rnd, size);
        break;
    case TrackKind::Mixed:
        route = makeMixed(rnd, size);
        break;
    }

    // Scale the route so that its larger extent in degrees is the span, and
    // centre it on the requested point.
    Vec lo = route.path.front(), hi = lo;
    for (const Vec& p : route.path) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const double extentDegrees = std::max((hi.y - lo.y) / MetresPerDegree, (hi.x - lo.x) / (MetresPerDegree * cosLat));
    const double scale = extentDegrees > 0 ? options.spanDegrees / extentDegrees : 1;
    const Vec middle = (lo + hi) * 0.5;
    for (Vec& p : route.path)
        p = (p - middle) * scale;

    std::vector<double> along(route.path.size(), 0);
    for (std::size_t i = 1; i < route.path.size(); ++i)
        along[i] = along[i - 1] + length(route.path[i] - route.path[i - 1]);
    const double total = along.back();

    // Fixes: some spent standing at the stops, the rest spread along the
    // route at a speed that drifts.
    const double stopShare = options.kind == TrackKind::Parking ? rnd.uniform(0.3, 0.6)
                             : route.stops.empty()              ? 0
                                                                : rnd.uniform(0.03, 0.15);
    const int standing = route.stops.empty() ? 0 : static_cast<int>(count * stopShare);
    const int moving = std::max(1, count - standing);
    std::vector<double> gaps(static_cast<std::size_t>(moving > 1 ? moving - 1 : 0));
    double pace = 1, gapSum = 0;
    for (double& g : gaps) {
        pace = std::clamp(pace + 0.15 * rnd.normal(), 0.3, 2.0);
        g = pace;
        gapSum += g;
    }
    std::vector<double> stopAt; // route metres of each stop
    for (double vertex : route.stops)
        stopAt.push_back(along[static_cast<std::size_t>(vertex)]);
    std::vector<int> stopFixes(stopAt.size(), 0);
    for (int k = 0; k < standing; ++k)
        ++stopFixes[static_cast<std::size_t>(rnd.integer(0, static_cast<int>(stopAt.size()) - 1))];

    // Receiver noise: a few metres, drifting slowly from fix to fix.
    const double sigma = rnd.uniform(1.5, 4.0);
    const double rho = 0.9;
    Vec noise{rnd.normal() * sigma, rnd.normal() * sigma};
    auto drift = [&](double s) {
        const double k = std::sqrt(1 - rho * rho);
        noise = {rho * noise.x + k * s * rnd.normal(), rho * noise.y + k * s * rnd.normal()};
        return noise;
    };

    const double startDays =
        PltEpochToUnixDays + daysFromCivil(2023, 4, 3) + rnd.integer(0, 400) + rnd.uniform(6.5, 9.5) / 24;
    double seconds = 0;
    const double speed = rnd.uniform(6, 16); // metres per second on average
    const double altitudeBase = rnd.uniform(200, 900);
    const double altitudeWave = rnd.uniform(0, 60), wave = rnd.uniform(500, 3000);

    std::vector<Fix> fixes;
    fixes.reserve(static_cast<std::size_t>(count));
    auto emit = [&](Vec p, double altitudePlace) {
        Fix f;
        f.latitude = options.latitude + p.y / MetresPerDegree;
        f.longitude = options.longitude + p.x / (MetresPerDegree * cosLat);
        f.timeDays = startDays + seconds / 86400;
        f.altitudeFeet = altitudeBase + altitudeWave * std::sin(altitudePlace / wave);
        fixes.push_back(f);
    };

    std::size_t nextStop = 0;
    double metres = 0;
    for (int k = 0; k < moving; ++k) {
        if (k > 0) {
            const double step = total * gaps[static_cast<std::size_t>(k - 1)] / gapSum;
            metres += step;
            seconds += std::max(1.0, std::round(step / speed));
        }
        emit(pointAt(route, along, metres) + drift(sigma), metres);
        // Standing at a stop: near-identical fixes, some repeated exactly
        // (a receiver that stands still often reports the same position).
        while (nextStop < stopAt.size() && stopAt[nextStop] <= metres) {
            const Vec spot = pointAt(route, along, stopAt[nextStop]);
            for (int s = 0; s < stopFixes[nextStop]; ++s) {
                seconds += rnd.integer(5, 30);
                if (rnd.chance(0.35) && !fixes.empty()) {
                    Fix again = fixes.back();
                    again.timeDays = startDays + seconds / 86400;
                    fixes.push_back(again);
                } else {
                    emit(spot + drift(sigma * 0.3), stopAt[nextStop]);
                }
            }
            ++nextStop;
        }
    }
    while (static_cast<int>(fixes.size()) < count) { // stops at the route's very end
        seconds += rnd.integer(5, 30);
        Fix again = fixes.back();
        again.timeDays = startDays + seconds / 86400;
        fixes.push_back(again);
    }
    fixes.resize(static_cast<std::size_t>(count));
    if (route.endsAtStart && count > 1) {
        fixes.back().latitude = fixes.front().latitude;
        fixes.back().longitude = fixes.front().longitude;
    }
    return fixes;
}

std::string formatPlt(const std::vector<Fix>& fixes, std::string_view name)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string text = "OziExplorer Track Point File Version 2.1\r\n"
                       "WGS 84\r\n"
                       "Altitude is in Feet\r\n"
                       "Reserved 3\r\n";
    text += "0,2,255," + std::string(name) + ",0,0,2,8421376\r\n";
    text += std::to_string(fixes.size()) + "\r\n";
    char line[160];
    bool first = true;
    for (const Fix& f : fixes) {
        const double whole = std::floor(f.timeDays);
        long long secondOfDay = std::llround((f.timeDays - whole) * 86400);
        int day = static_cast<int>(whole) - PltEpochToUnixDays;
        if (secondOfDay >= 86400)
            secondOfDay -= 86400, ++day;
        int y;
        unsigned m, d;
        civilFromDays(day, y, m, d);
        std::snprintf(line, sizeof line, "%11.6f,%11.6f,%d,%6.1f,%.7f, %02u-%s-%02d,%02lld:%02lld:%02lld\r\n",
                      f.latitude, f.longitude, first ? 1 : 0, f.altitudeFeet, f.timeDays, d, months[m - 1], y % 100,
                      secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
        text += line;
        first = false;
    }
    return text;
}

bool writePlt(const std::string& path, const std::vector<Fix>& fixes, std::string_view name)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    const std::string text = formatPlt(fixes, name);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out.flush());
}

} // namespace trackgen

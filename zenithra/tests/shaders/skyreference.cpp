// Double-precision CPU evaluation of the sky model (see skyreference.h).
#include "skyreference.h"

#include <QtCore/qfloat16.h>
#include <algorithm>
#include <cmath>

namespace skyref {

// Computes clear-sky radiance by marching view rays through a round atmosphere centred on the
// origin, z up, in kilometres. collision() gives the local coefficients, the transmittance
// functions integrate them toward the sun, and transmittanceTable() stores the result for the sky
// march to look up. Light stays in four spectral samples until srgbFromSpectrum() converts the
// sum. A table passed in must have been built for the same medium as the view. The last functions,
// for the map lookup and the sun disk, take world directions with y up.
double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(Vec3 a)
{
    return std::sqrt(dot(a, a));
}
Vec3 normalized(Vec3 a)
{
    // The vector must not be zero: the infinite factor times 0 would give NaN.
    return (1.0 / length(a)) * a;
}
Vec3 operator+(Vec3 a, Vec3 b)
{
    return { a.x + b.x, a.y + b.y, a.z + b.z };
}
Vec3 operator*(double s, Vec3 a)
{
    return { s * a.x, s * a.y, s * a.z };
}

static Spectrum operator+(const Spectrum &a, const Spectrum &b)
{
    return { a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3] };
}
static Spectrum operator*(double s, const Spectrum &a)
{
    return { s * a[0], s * a[1], s * a[2], s * a[3] };
}
static Spectrum expNegative(const Spectrum &a)
{
    return { std::exp(-a[0]), std::exp(-a[1]), std::exp(-a[2]), std::exp(-a[3]) };
}

double halfRounded(double value)
{
    // Reproduces the precision loss of half-float storage: 1/3 becomes about 0.33325.
    return double(float(qfloat16(float(value))));
}

double raySphere(Vec3 origin, Vec3 dir, double radiusKm)
{
    // Roots of |origin + t dir|^2 = radius^2: t = -b +- sqrt(b^2 - c).
    const double b = dot(origin, dir);
    // The quadratic has no leading coefficient here, so dir must have unit length.
    const double c = dot(origin, origin) - radiusKm * radiusKm;
    // Outside and heading away, both roots lie behind the origin; -1 stands for no hit.
    if (c > 0 && b > 0)
        return -1;
    const double discriminant = b * b - c;
    if (discriminant < 0)
        return -1;
    if (c < 0) // inside: the far root is the exit
        return -b + std::sqrt(discriminant);
    // From outside, the near root is the entry: 10 km from the centre of a 6 km sphere and aimed
    // at it, b = -10 and c = 64 give 10 - 6 = 4. Exactly on the surface, an outward ray gives -2b,
    // which is negative and so reads as no hit, while an inward ray gives 0.
    return -b - std::sqrt(discriminant);
}

Collision collision(double altitudeKm, const Medium &m)
{
    // Points below the surface count as sea level. tableTransmittance() relies on this for rays
    // that pass through the planet.
    const double h = std::max(altitudeKm, 0.0);
    // Type 0 has the same density at all heights, equal to what the other branch gives at h = 0.
    // The other types decay toward the background share, which does not fade.
    const double aerosolDensity
        = m.aerosolType == 0 ? m.aerosolBaseDensity * (1 + m.backgroundOverBase())
                             : m.aerosolBaseDensity * (std::exp(-h / m.aerosolHeightScaleKm) + m.backgroundOverBase());
    Collision k;
    k.aerosolAbsorption = (aerosolDensity * m.aerosolTurbidity) * m.aerosolAbsorptionCrossSection;
    k.aerosolScattering = (aerosolDensity * m.aerosolTurbidity) * m.aerosolScatteringCrossSection;

    const Spectrum rayleighSeaLevel { 6.605e-3, 1.067e-2, 1.842e-2, 3.156e-2 };
    k.molecularScattering = std::exp(-0.07771971 * std::pow(h, 1.16364243)) * rayleighSeaLevel;

    // Log-normal ozone profile in altitude, sigma 0.3 about ln(h) = 3.22261.
    const Spectrum ozoneCrossSection { 3.472e-25, 3.914e-25, 1.349e-25, 11.03e-27 };
    // The shift keeps the logarithm and the division finite at sea level, where the exponential
    // then underflows to 0. The 1/h factor moves the peak from exp(3.22261) = 25.1 km down to
    // about 22.9 km.
    const double hShifted = h + 1e-4;
    const double lnOffset = std::log(hShifted) - 3.22261;
    const double ozoneDensity = 3.78547397e20 / hShifted * std::exp(-lnOffset * lnOffset / (2 * 0.3 * 0.3));
    k.molecularAbsorption = (m.ozoneDobson * ozoneDensity) * ozoneCrossSection;

    k.extinction = k.aerosolAbsorption + k.aerosolScattering + k.molecularAbsorption + k.molecularScattering;
    return k;
}

double rayleighPhase(double cosTheta)
{
    return 3.0 / (16 * pi) * (1 + cosTheta * cosTheta);
}

double aerosolPhase(double cosTheta)
{
    // With the plus sign before 2g, the peak is at cosTheta = -1, about 3.58 against 0.005 at +1.
    // Callers therefore pass the negated cosine between the view and the sun direction, so that
    // looking at the sun is brightest.
    const double g = 0.8;
    return (1 - g * g) / (4 * pi * std::pow(1 + g * g + 2 * g * cosTheta, 1.5));
}

Rgb srgbFromSpectrum(const Spectrum &l)
{
    // Some weights are negative and nothing is clamped, so a channel can come out below zero.
    static const double m[3][4] = {
        { 137.672389239975, 32.549094028629234, -38.91428392614275, 8.572844237945445 },
        { -8.632904716299537, 91.29801417199785, 34.31665471469816, -11.103384660054624 },
        { -1.7181567391931372, -12.005406444382531, 29.89044807197628, 117.47585277566478 },
    };
    Rgb out {};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 4; ++k)
            out[row] += m[row][k] * l[k];
    return out;
}

Spectrum tableTransmittance(double mu, double normalizedAltitude, const Medium &medium)
{
    const Vec3 point { 0, 0, earthRadiusKm + normalizedAltitude * atmosphereThicknessKm };
    // Only the angle to the vertical matters in round layers, so the sun can lie in the xz plane.
    // The max() keeps rounding from putting a negative number under the root.
    const Vec3 towardSun { -std::sqrt(std::max(0.0, 1 - mu * mu)), 0, mu };
    const int steps = 32;
    // There is no ground test here: a ray below the horizon runs on through the planet as
    // sea-level air. The table thus fades out smoothly instead of jumping to 0 at the horizon.
    const double stepKm = raySphere(point, towardSun, atmosphereRadiusKm) / steps;
    Spectrum depth {};
    for (int i = 0; i < steps; ++i) {
        const Vec3 x = point + ((i + 0.5) * stepKm) * towardSun;
        depth = depth + stepKm * collision(length(x) - earthRadiusKm, medium).extinction;
    }
    return expNegative(depth);
}

Spectrum pathTransmittance(Vec3 point, Vec3 dir, const Medium &medium, int steps)
{
    if (raySphere(point, dir, earthRadiusKm) >= 0)
        return {}; // the planet's shadow
    // The point must lie inside the atmosphere, or raySphere() does not return the distance to the
    // exit.
    const double stepKm = raySphere(point, dir, atmosphereRadiusKm) / steps;
    Spectrum depth {};
    for (int i = 0; i < steps; ++i) {
        const Vec3 x = point + ((i + 0.5) * stepKm) * dir;
        depth = depth + stepKm * collision(length(x) - earthRadiusKm, medium).extinction;
    }
    return expNegative(depth);
}

Spectrum Table::sample(double u, double v) const
{
    // Texel centres sit at (i + 0.5) / width, so u = 0.5 with width 4 gives x = 1.5, an equal
    // blend of texels 1 and 2.
    const double x = u * width - 0.5, y = v * height - 0.5;
    // floor() rather than truncation matters at the edge: u = 0 gives x = -0.5 and x0 = -1, which
    // the clamp turns into texel 0.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto texel = [this](int i, int j) -> const Spectrum & {
        return at(std::clamp(i, 0, width - 1), std::clamp(j, 0, height - 1));
    };
    return (1 - fy) * ((1 - fx) * texel(x0, y0) + fx * texel(x0 + 1, y0))
           + fy * ((1 - fx) * texel(x0, y0 + 1) + fx * texel(x0 + 1, y0 + 1));
}

Table transmittanceTable(int size, const Medium &medium)
{
    Table table { size, size, std::vector<Spectrum>(size_t(size) * size) };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Columns hold the sun cosine and rows the altitude, both at texel centres. With size
            // 4, column 0 stands for -0.75, and lutTransmittance() maps -0.75 back to u = 0.125,
            // the centre of that column.
            Spectrum t = tableTransmittance(2 * (x + 0.5) / size - 1, (y + 0.5) / size, medium);
            for (double &c : t)
                c = halfRounded(c);
            table.texels[size_t(y) * size + x] = t;
        }
    return table;
}

Spectrum lutTransmittance(const Table &lut, double cosTheta, double normalizedAltitude)
{
    return lut.sample(std::clamp(0.5 * cosTheta + 0.5, 0.0, 1.0), std::clamp(normalizedAltitude, 0.0, 1.0));
}

Spectrum multipleScattering(const Table &lut, double mu, double hn, double d, const Spectrum &albedo)
{
    // Solid angle of the planet seen from distance d, 2 pi at the surface. A d below the earth's
    // radius would make the root NaN.
    const double planetSolidAngle = 2 * pi * (1 - std::sqrt(d * d - earthRadiusKm * earthRadiusKm) / d);
    const Spectrum groundToSun = lutTransmittance(lut, mu, 0);
    const Spectrum zenithGround = lutTransmittance(lut, 1, 0), zenithPoint = lutTransmittance(lut, 1, hn);
    Spectrum result;
    for (int k = 0; k < 4; ++k) {
        // The zenith transmittance from the ground is that from the ground to the point times that
        // from the point upward, so the ratio leaves the vertical path between ground and point.
        const double ground
            = planetSolidAngle / (4 * pi) * albedo[k] / pi * groundToSun[k] * (zenithGround[k] / zenithPoint[k]) * mu;
        // The fitted part fades as the sun sinks: nearly full at mu = 1, one sixth at mu = 0 and
        // about 1/181 at mu = -0.2.
        const double fitted = 0.02 * std::array { 0.217, 0.347, 0.594, 1.0 }[k] / (1 + 5 * std::exp(-17.92 * mu));
        result[k] = ground + fitted;
    }
    return result;
}

Vec3 skyViewDirection(double u, double v)
{
    const double azimuth = 2 * pi * u;
    const double l = 2 * v - 1;
    // Squaring l while keeping its sign crowds rows around the horizon at v = 0.5: v = 0.75 gives
    // l = 0.5 and an elevation of 22.5 degrees. sphericalMapUv() inverts this with a square root.
    const double elevation = l * std::abs(l) * pi / 2;
    return { std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth), std::sin(elevation) };
}

namespace {
// The part of a view ray that lies in air, from the observer or the point of entry to the ground
// or the exit.
struct MarchSegment
{
    Vec3 start;
    double lengthKm = 0;
    bool empty = false;
};

MarchSegment segmentFor(const SkyView &sky, Vec3 dir)
{
    const Vec3 observer { 0, 0, earthRadiusKm + sky.eyeAltitudeKm };
    const double atmos = raySphere(observer, dir, atmosphereRadiusKm);
    const double ground = raySphere(observer, dir, earthRadiusKm);
    if (sky.eyeAltitudeKm < atmosphereThicknessKm)
        return { observer, ground < 0 ? atmos : ground };
    if (atmos < 0)
        return { observer, 0, true };
    // The extra metre puts the start inside the shell, so that the next raySphere() returns the
    // exit and not the entry again.
    const Vec3 start = observer + (atmos + 0.001) * dir;
    return { start, ground < 0 ? raySphere(start, dir, atmosphereRadiusKm) : ground - atmos };
}

const Spectrum sunIrradiance { 1.679, 1.828, 1.986, 1.307 };

// Spectral source of in-scattered light at x for the sun transmittance sunT.
Spectrum sourceAt(const SkyView &sky, const Table &lut, Vec3 x, const Collision &k, double cosView,
                  const Spectrum &sunT)
{
    const double r = length(x);
    // The sun cosine is taken against the vertical at x, which tilts as the ray moves around the
    // planet.
    const double mu = dot((1 / r) * x, sky.sunDirection);
    const Spectrum ms
        = multipleScattering(lut, mu, (r - earthRadiusKm) / atmosphereThicknessKm, r, sky.medium.groundAlbedo);
    Spectrum s;
    // Direct sunlight is weighted by each phase function; the multiply scattered part is added
    // without one, as light with no preferred direction.
    for (int c = 0; c < 4; ++c)
        s[c] = sunIrradiance[c]
               * (k.molecularScattering[c] * (rayleighPhase(cosView) * sunT[c] + ms[c])
                  + k.aerosolScattering[c] * (aerosolPhase(cosView) * sunT[c] + ms[c]));
    return s;
}
} // namespace

Rgb skyViewRadiance(const SkyView &sky, const Table &lut, Vec3 dir)
{
    const MarchSegment segment = segmentFor(sky, dir);
    if (segment.empty)
        return {};
    // Negated to suit aerosolPhase(); rayleighPhase() is even and does not care.
    const double cosView = -dot(dir, sky.sunDirection);
    const int steps = 16;
    const double stepKm = segment.lengthKm / steps;
    Spectrum radiance {}, viewT { 1, 1, 1, 1 };
    for (int i = 0; i < steps; ++i) {
        const Vec3 x = segment.start + ((i + 0.5) * stepKm) * dir;
        const double r = length(x);
        const Collision k = collision(r - earthRadiusKm, sky.medium);
        const Spectrum sunT
            = lutTransmittance(lut, dot((1 / r) * x, sky.sunDirection), (r - earthRadiusKm) / atmosphereThicknessKm);
        const Spectrum source = sourceAt(sky, lut, x, k, cosView, sunT);
        for (int c = 0; c < 4; ++c) {
            // Exact integral of source x exp(-extinction s) over the step.
            const double stepT = std::exp(-stepKm * k.extinction[c]);
            // viewT must still be the transmittance up to the start of this step, so it is updated
            // afterwards. The floor avoids 0 / 0 where extinction vanishes.
            radiance[c] += viewT[c] * source[c] * (1 - stepT) / std::max(k.extinction[c], 1e-7);
            viewT[c] *= stepT;
        }
    }
    return srgbFromSpectrum(radiance);
}

Rgb skyViewRadianceFineMarch(const SkyView &sky, const Table &lut, Vec3 dir, int steps)
{
    const MarchSegment segment = segmentFor(sky, dir);
    if (segment.empty)
        return {};
    const double cosView = -dot(dir, sky.sunDirection);
    const double stepKm = segment.lengthKm / steps;
    Spectrum radiance {}, viewT { 1, 1, 1, 1 };
    for (int i = 0; i < steps; ++i) {
        const Vec3 x = segment.start + ((i + 0.5) * stepKm) * dir;
        const Collision k = collision(length(x) - earthRadiusKm, sky.medium);
        // Integrating toward the sun at each step replaces the table lookup and gives the planet a
        // hard shadow. Multiple scattering still comes from the table.
        const Spectrum sunT = pathTransmittance(x, sky.sunDirection, sky.medium, 64);
        const Spectrum source = sourceAt(sky, lut, x, k, cosView, sunT);
        for (int c = 0; c < 4; ++c) {
            // A midpoint rule: the source is dimmed by half a step, and the square carries viewT
            // over the whole step. It differs from the closed form in skyViewRadiance(), and the
            // two approach each other as steps shrink.
            const double halfStepT = std::exp(-0.5 * stepKm * k.extinction[c]);
            radiance[c] += viewT[c] * halfStepT * source[c] * stepKm;
            viewT[c] *= halfStepT * halfStepT;
        }
    }
    return srgbFromSpectrum(radiance);
}

std::array<double, 2> sphericalMapUv(Vec3 d)
{
    // Atmosphere direction (-dx, -dz, dy): azimuth atan2(-dz, -dx) in [0, 2 pi).
    double azimuth = std::atan2(-d.z, -d.x);
    if (azimuth < 0)
        azimuth += 2 * pi;
    // Rounding can push d.y just past 1, where asin() would give NaN.
    const double elevation = std::asin(std::clamp(d.y, -1.0, 1.0));
    const double l = std::copysign(std::sqrt(std::abs(elevation) / (pi / 2)), elevation);
    return { azimuth / (2 * pi), 0.5 * (l + 1) };
}

double ease(double x, double c)
{
    // The sign and size of c pick the curve. At x = 0.5, c = 2 gives 0.25 and c = 0.5 gives 0.75.
    // A negative c eases at both ends: c = -2 gives 0.125 at x = 0.25.
    x = std::clamp(x, 0.0, 1.0);
    if (c == 0)
        return 0;
    if (c >= 1)
        return std::pow(x, c);
    if (c > 0)
        return 1 - std::pow(1 - x, 1 / c);
    return x < 0.5 ? 0.5 * std::pow(2 * x, -c) : 1 - 0.5 * std::pow(2 - 2 * x, -c);
}

Rgb sunDisk(const SunDisk &sun, Vec3 d, Vec3 towardSun)
{
    // The disk is cut off at the horizontal plane, even when part of it reaches below.
    if (d.y <= 0)
        return {};
    const double angleDeg = std::acos(std::clamp(dot(d, towardSun), -1.0, 1.0)) * 180 / pi;
    // Full inside innerDeg, then falling to 0 at outerDeg: limits 1 and 3, angle 2 and falloff 2
    // give 1 - 0.25 = 0.75. The second branch is reached only when outerDeg exceeds innerDeg, so
    // its division is never by zero. Falloff 0 keeps the weight at 1 right up to outerDeg.
    double weight = 0;
    if (angleDeg < sun.innerDeg)
        weight = 1;
    else if (angleDeg < sun.outerDeg)
        weight = 1 - ease((angleDeg - sun.innerDeg) / (sun.outerDeg - sun.innerDeg), sun.falloff);
    const double scale = sun.energy * sun.alpha * weight;
    return { sun.color[0] * scale, sun.color[1] * scale, sun.color[2] * scale };
}

} // namespace skyref

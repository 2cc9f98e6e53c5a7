// Double-precision CPU evaluation of the sky model, written from its definition (not from
// the shaders), for comparing the GPU tables and the background shader against: the medium
// coefficients, the transmittance function and table, the sky-view march (the table's
// 16-step closed form and a plain fine march as an accuracy reference) and the background's
// direction mapping, easing curve and sun disk.
//
// Frames as in the shaders: atmosphere frame z up through the observer, world frame y up;
// world (x, y, z) is atmosphere (-x, -z, y). Lengths in km; spectral vectors hold the samples
// at 630, 560, 490, 430 nm.
#pragma once

#include <array>
#include <functional>
#include <vector>

namespace skyref {

using Spectrum = std::array<double, 4>;
using Rgb = std::array<double, 3>;

struct Vec3
{
    double x = 0, y = 0, z = 0;
};
double dot(Vec3 a, Vec3 b);
double length(Vec3 a);
Vec3 normalized(Vec3 a);
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator*(double s, Vec3 a);

constexpr double pi = 3.14159265358979323846;
constexpr double earthRadiusKm = 6371.0;
constexpr double atmosphereThicknessKm = 100.0;
constexpr double atmosphereRadiusKm = earthRadiusKm + atmosphereThicknessKm;

// The medium parameters, with the sky material's defaults.
struct Medium
{
    Spectrum aerosolAbsorptionCrossSection { 2.8722e-24, 4.6168e-24, 7.9706e-24, 1.3578e-23 };
    Spectrum aerosolScatteringCrossSection { 1.5908e-22, 1.7711e-22, 2.0942e-22, 2.4033e-22 };
    double aerosolBaseDensity = 1.3681e20;          // km^-3
    double aerosolBackgroundDensity = 2e6;          // km^-3
    double aerosolHeightScaleKm = 0.73;
    double ozoneDobson = 347;
    double aerosolTurbidity = 1;
    int aerosolType = 8;
    Spectrum groundAlbedo { 0.3, 0.3, 0.3, 0.3 };
    double backgroundOverBase() const { return aerosolBackgroundDensity / aerosolBaseDensity; }
};

struct Collision
{
    Spectrum aerosolAbsorption, aerosolScattering, molecularAbsorption, molecularScattering, extinction;
};

// Distance along the unit ray to the sphere of radius r about the origin (exit from inside,
// entry from outside), or -1 when it misses or points away.
double raySphere(Vec3 origin, Vec3 dir, double radiusKm);

Collision collision(double altitudeKm, const Medium &medium);
double rayleighPhase(double cosTheta);
double aerosolPhase(double cosTheta);
Rgb srgbFromSpectrum(const Spectrum &l);

// The transmittance table's function: 32-step midpoint march toward a sun of zenith cosine mu
// from altitude normalizedAltitude x 100 km, through the planet when the path meets it.
Spectrum tableTransmittance(double mu, double normalizedAltitude, const Medium &medium);
// Transmittance from a point to the top of the atmosphere along dir, stopping at zero when
// the path meets the ground, by a fine march (steps).
Spectrum pathTransmittance(Vec3 point, Vec3 dir, const Medium &medium, int steps);

// A 2D table of spectral texels, row 0 at v = texel-centre 0.5/height, sampled like the
// GPU does: bilinear between texel centres, clamped to the edge texels.
struct Table
{
    int width = 0, height = 0;
    std::vector<Spectrum> texels;
    const Spectrum &at(int x, int y) const { return texels[size_t(y) * width + x]; }
    Spectrum sample(double u, double v) const;
};
// The transmittance table on the CPU, each texel rounded to half precision like the GPU's.
Table transmittanceTable(int size, const Medium &medium);
Spectrum lutTransmittance(const Table &lut, double cosTheta, double normalizedAltitude);
Spectrum multipleScattering(const Table &lut, double cosTheta, double normalizedAltitude, double distanceFromCentreKm,
                            const Spectrum &groundAlbedo);

struct SkyView
{
    Medium medium;
    double eyeAltitudeKm = 0.05;
    Vec3 sunDirection { 0, 0, 1 }; // atmosphere frame, unit
};
// The atmosphere direction of sky-view texel coordinates (u, v).
Vec3 skyViewDirection(double u, double v);
// Linear sRGB radiance in atmosphere direction dir: the table's march (16 steps, closed-form
// step, sun light and multiple scattering from `lut`).
Rgb skyViewRadiance(const SkyView &sky, const Table &lut, Vec3 dir);
// The same model marched in `steps` plain midpoint steps with the sun's transmittance
// marched directly instead of read from a table; multiple scattering still uses `lut`.
Rgb skyViewRadianceFineMarch(const SkyView &sky, const Table &lut, Vec3 dir, int steps);

// Sky-view table coordinates of a unit world direction.
std::array<double, 2> sphericalMapUv(Vec3 worldDir);
// The glow's easing curve.
double ease(double x, double c);

struct SunDisk
{
    Rgb color { 1, 1, 1 };
    double energy = 1, innerDeg = 1.5, outerDeg = 10, falloff = 0.05, alpha = 1;
};
// Disk and glow for world view direction d and world direction toward the sun (both unit).
Rgb sunDisk(const SunDisk &sun, Vec3 d, Vec3 towardSunWorld);

double halfRounded(double value);

} // namespace skyref

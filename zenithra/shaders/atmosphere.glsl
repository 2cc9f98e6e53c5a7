// The atmosphere as a participating medium, shared by the three sky shaders: planet
// geometry, the four spectral samples, the optical properties of air molecules, ozone and
// aerosols by altitude, the phase functions, a ray-sphere intersection, the lookup into
// the transmittance table, an analytic multiple-scattering term and the conversion of
// spectral samples to linear sRGB. Every function is pure: it reads only its arguments and
// the constants below, never a uniform, so the block compiles into any of the shaders.
//
// Conventions
// - Lengths in km. An altitude h is measured above the sphere of radius EARTH_RADIUS; a
//   normalised altitude is h / ATMOSPHERE_THICKNESS (0 at the ground, 1 at the top).
// - A vec4 of spectral quantities holds the samples at 630, 560, 490 and 430 nm, in that
//   order (R, G, B, A when stored in a texture).
// - Coefficients in km^-1, aerosol densities in particles per km^3, ozone in Dobson units,
//   solar irradiance in W m^-2 nm^-1.
// - Atmosphere frame: origin at the planet's centre, +z up through the observer. World
//   frame: the scene's, +y up. World (x, y, z) is atmosphere (-x, -z, y); atmosphere
//   (ax, ay, az) is world (-ax, az, -ay). The sun's direction arrives in the atmosphere frame.
//
// The including shader sets the build switches first. ENABLE_SPECTRAL and ENABLE_AEROSOLS
// are always 1; ENABLE_MULTIPLE_SCATTERING is 1 in the sky-view and background shaders and
// left undefined in the transmittance shader, which never evaluates the term.

#if !defined(ENABLE_SPECTRAL) || !defined(ENABLE_AEROSOLS)
#error "atmosphere.glsl: define ENABLE_SPECTRAL and ENABLE_AEROSOLS (both 1) before including it"
#endif

const float PI = 3.14159265358979323846;
const float INV_PI = 0.31830988618379067154;
const float INV_4PI = 0.25 * INV_PI;
const float PHASE_ISOTROPIC = INV_4PI;                 // isotropic phase function, sr^-1
const float RAYLEIGH_PHASE_SCALE = (3.0 / 16.0) * INV_PI; // 3 / (16 pi), sr^-1
const float g = 0.8;                                   // aerosol phase asymmetry
const float gg = g * g;

const float EARTH_RADIUS = 6371.0;                     // km
const float ATMOSPHERE_THICKNESS = 100.0;              // km
const float ATMOSPHERE_RADIUS = EARTH_RADIUS + ATMOSPHERE_THICKNESS; // km

#if ENABLE_SPECTRAL
// Extraterrestrial solar spectral irradiance, W m^-2 nm^-1.
const vec4 sunSpectralIrradiance = vec4(1.679, 1.828, 1.986, 1.307);
// Rayleigh scattering coefficient of air at sea level, km^-1.
const vec4 molecularScatteringCoefficientBase = vec4(6.605e-3, 1.067e-2, 1.842e-2, 3.156e-2);
// Ozone absorption cross section per molecule; the 1e-4 belongs to the constant.
const vec4 ozoneAbsorptionCrossSection = vec4(3.472e-21, 3.914e-21, 1.349e-21, 11.03e-23) * 1e-4;

// Spectral samples to linear sRGB, one column per spectral sample (R, G, B, 0).
const mat4 M = mat4(
    137.672389239975, -8.632904716299537, -1.7181567391931372, 0.0,
    32.549094028629234, 91.29801417199785, -12.005406444382531, 0.0,
    -38.91428392614275, 34.31665471469816, 29.89044807197628, 0.0,
    8.572844237945445, -11.103384660054624, 117.47585277566478, 0.0);

// Linear sRGB radiance (W m^-2 sr^-1) of spectral radiance L; no clamping or white balance.
vec3 linearSrgbFromSpectralSamples(vec4 L)
{
    return (M * L).xyz;
}
#endif

// The sky-view table's layout, in the atmosphere frame: u is the azimuth (2 pi u, 0 along
// +x, pi/2 along +y), v the elevation with a square law that gives the rows near the
// horizon the finest steps (l = 2v - 1, elevation l |l| pi/2). The table is computed with
// the first function and read with the second, its inverse.
vec3 skyViewDirectionFromUv(vec2 uv)
{
    float azimuth = 2.0 * PI * uv.x;
    float l = 2.0 * uv.y - 1.0;
    float elevation = l * abs(l) * 0.5 * PI;
    return vec3(cos(elevation) * cos(azimuth), cos(elevation) * sin(azimuth), sin(elevation));
}

// The table coordinates of a unit direction `a` of the atmosphere frame (u in [0, 1]; the
// azimuth seam lies along -x). Straight up or down the azimuth is undefined; those take
// u = 0.5, as good as any other since the top and bottom rows each close in on a single
// direction.
vec2 skyViewUvFromDirection(vec3 a)
{
    float azimuth = (a.x == 0.0 && a.y == 0.0) ? 0.0 : atan(-a.y, -a.x); // [-pi, pi] from -x
    float elevation = asin(clamp(a.z, -1.0, 1.0));                         // [-pi/2, pi/2]
    return vec2(azimuth / (2.0 * PI) + 0.5,
                0.5 + 0.5 * sign(elevation) * sqrt(abs(elevation) / (0.5 * PI)));
}

// Distance along the unit ray (ro, rd) to a sphere of `radius` km about the origin: the exit
// distance from inside, the entry distance from outside, or -1.0 when the ray misses or
// points away. Callers test only the sign.
float raySphereIntersection(vec3 ro, vec3 rd, float radius)
{
    float b = dot(ro, rd);
    float c = dot(ro, ro) - radius * radius;
    if (c > 0.0 && b > 0.0)
        return -1.0;
    float d = b * b - c;
    if (d < 0.0)
        return -1.0;
    if (d > b * b)
        return -b + sqrt(d);
    return -b - sqrt(d);
}

// Transmittance toward the sun from a point, read from the table whose u is the sun's zenith
// cosine (0 nadir, 0.5 horizon, 1 zenith) and whose v is the normalised altitude.
vec4 transmittanceFromLut(sampler2D lut, float cosTheta, float normalizedAltitude)
{
    float u = clamp(0.5 * cosTheta + 0.5, 0.0, 1.0);
    float v = clamp(normalizedAltitude, 0.0, 1.0);
    return texture(lut, vec2(u, v));
}

// Rayleigh phase function, sr^-1.
float molecularPhaseFunction(float cosTheta)
{
    return RAYLEIGH_PHASE_SCALE * (1.0 + cosTheta * cosTheta);
}

// Henyey-Greenstein phase function, sr^-1, for the asymmetry `asymmetry` in (-1, 1) and the
// cosine cosScatter between the light's direction of travel before and after scattering
// (1: straight on). Positive asymmetry favours forward scattering; 0 is isotropic.
float henyeyGreensteinPhase(float asymmetry, float cosScatter)
{
    float gSquared = asymmetry * asymmetry;
    float den = 1.0 + gSquared - 2.0 * asymmetry * cosScatter;
    return INV_4PI * (1.0 - gSquared) / (den * sqrt(den));
}

// The aerosols' phase function (asymmetry g), sr^-1. Callers pass the cosine between the
// reversed view ray and the sun, the negated scattering cosine: the lobe peaks looking at
// the sun.
float aerosolPhaseFunction(float cosTheta)
{
    return henyeyGreensteinPhase(g, -cosTheta);
}

#if ENABLE_MULTIPLE_SCATTERING
// Light scattered more than once, sr^-1, for a point at distance d km from the centre with
// normalised altitude normalizedHeight and sun zenith cosine cosTheta: light reflected by the
// ground (Lambertian, seen over the planet's solid angle) plus a fit of the in-air part. The
// caller adds it to the phase-weighted sun transmittance before applying the scattering
// coefficient and the sun's irradiance. Defined for points at or above the ground only.
// groundZenithTransmittance is transmittanceFromLut(transmittanceLut, 1.0, 0.0), the same for
// every point: a caller that evaluates many points reads it once.
vec4 getMultipleScattering(sampler2D transmittanceLut, float cosTheta, float normalizedHeight,
                           float d, vec4 groundAlbedo, vec4 groundZenithTransmittance)
{
    float planetSolidAngle = 2.0 * PI * (1.0 - sqrt(d * d - EARTH_RADIUS * EARTH_RADIUS) / d); // sr
    vec4 groundTransmittance = transmittanceFromLut(transmittanceLut, cosTheta, 0.0);
    vec4 groundToPointTransmittance = groundZenithTransmittance
            / transmittanceFromLut(transmittanceLut, 1.0, normalizedHeight);
    // cosTheta is deliberately not clamped: below the horizon groundTransmittance is ~0.
    vec4 groundLight = PHASE_ISOTROPIC * planetSolidAngle * (groundAlbedo * INV_PI)
            * groundTransmittance * groundToPointTransmittance * cosTheta;
    vec4 airLight = 0.02 * vec4(0.217, 0.347, 0.594, 1.0) / (1.0 + 5.0 * exp(-17.92 * cosTheta));
    return airLight + groundLight;
}
#endif

// Rayleigh scattering coefficient at altitude h km, km^-1.
vec4 getMolecularScatteringCoefficient(float h)
{
    return molecularScatteringCoefficientBase * exp(-0.07771971 * pow(h, 1.16364243));
}

// Ozone absorption coefficient at altitude h km, km^-1: a log-normal profile in altitude with
// its maximum near 22.9 km (5.55555555 = 1 / (2 * 0.3^2)).
vec4 getMolecularAbsorptionCoefficient(float h, float ozoneMeanMonthlyDobson)
{
    h += 1e-4; // keeps the logarithm and the division finite at the ground
    float t = log(h) - 3.22261;
    float density = 3.78547397e20 * (1.0 / h) * exp(-t * t * 5.55555555);
    return ozoneAbsorptionCrossSection * ozoneMeanMonthlyDobson * density;
}

// Aerosol particle density at altitude h km, km^-3: height independent for type 0
// (background aerosols), exponential in altitude for every other type.
float getAerosolDensity(float h, int aerosolType, float aerosolBaseDensity,
                        float aerosolHeightScale, float aerosolBackgroundDividedByBaseDensity)
{
    if (aerosolType == 0)
        return aerosolBaseDensity * (1.0 + aerosolBackgroundDividedByBaseDensity);
    return aerosolBaseDensity * (exp(-h / aerosolHeightScale) + aerosolBackgroundDividedByBaseDensity);
}

// Absorption, scattering and extinction coefficients (km^-1) of the medium at altitude h km;
// points below the ground take the sea-level values.
void getAtmosphereCollisionCoefficients(float h,
        vec4 aerosolAbsorptionCrossSection, vec4 aerosolScatteringCrossSection,
        float aerosolBaseDensity, float aerosolHeightScale,
        float aerosolBackgroundDividedByBaseDensity, int aerosolType,
        float ozoneMeanMonthlyDobson, float aerosolTurbidity,
        out vec4 aerosolAbsorption, out vec4 aerosolScattering,
        out vec4 molecularAbsorption, out vec4 molecularScattering, out vec4 extinction)
{
    h = max(h, 0.0);
#if ENABLE_AEROSOLS
    float aerosolDensity = getAerosolDensity(h, aerosolType, aerosolBaseDensity,
            aerosolHeightScale, aerosolBackgroundDividedByBaseDensity);
    aerosolAbsorption = aerosolAbsorptionCrossSection * aerosolDensity * aerosolTurbidity;
    aerosolScattering = aerosolScatteringCrossSection * aerosolDensity * aerosolTurbidity;
#endif
    molecularAbsorption = getMolecularAbsorptionCoefficient(h, ozoneMeanMonthlyDobson);
    molecularScattering = getMolecularScatteringCoefficient(h);
    extinction = aerosolAbsorption + aerosolScattering + molecularAbsorption + molecularScattering;
}

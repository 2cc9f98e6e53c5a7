// The cloud noise volume evaluated texel by texel, exactly as its formulas read: every wrap
// and hash is recomputed for every cell of every octave. Compiled with -ffp-contract=off, so
// that each product and sum is rounded on its own, as in CloudNoiseTextureData. The hash and
// lattice helpers are the class's formulas written again, not shared with it, so that the
// tests compare the class with an independent evaluation.
#include "noisereference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace noisereference {
namespace {

// Evaluates a tiling volume of four noise channels by plain nesting. volume() walks the texels,
// channels() mixes value noise with inverted Worley noise at one position, and both of those
// reduce to hashes of integer lattice cells. Cell indices are wrapped before they are hashed,
// which makes opposite faces of the volume meet. No state is kept between calls. The order of the
// float operations is part of the result, since the tests compare bits.
constexpr int volumeSize = 64;

int wrap(int v, int period)
{
    // C++ gives the remainder the sign of v, so wrap(-1, 6) first yields -1 and then 5. The period
    // must be positive.
    const int r = v % period;
    return r < 0 ? r + period : r;
}

uint32_t latticeHash(int x, int y, int z)
{
    // Unsigned products wrap modulo 2^32, where signed ones would overflow.
    return (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (uint32_t(z) * 83492791u);
}

float hashMix(uint32_t h)
{
    h ^= h >> 13;
    h *= 1540483477u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the result spans 0 to 1 with both ends reachable. A hash of
    // 0 stays 0.
    return float(h & 0xFFFFFFu) / 16777215.0f;
}

float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

} // namespace

float worley3T(float x, float y, float z, int cells, uint32_t seed)
{
    const float px = x * float(cells), py = y * float(cells), pz = z * float(cells);
    const int ix = int(std::floor(px)), iy = int(std::floor(py)), iz = int(std::floor(pz));
    const float fx = px - float(ix), fy = py - float(iy), fz = pz - float(iz);
    // The feature point in the cell of the position itself is at most sqrt(3) away, so 3 is a true
    // upper bound of the squared distance.
    float m = 3.0f;
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // Only the hashed index wraps; the offset dx does not. At ix = 0 of 6 cells, the
                // left neighbour takes the point of cell 5 but keeps it at -1, next to the
                // position.
                const uint32_t h = latticeHash(wrap(ix + dx, cells), wrap(iy + dy, cells), wrap(iz + dz, cells));
                const float ox = hashMix(h ^ (seed + 161u));
                const float oy = hashMix(h ^ (seed + 178u));
                const float oz = hashMix(h ^ (seed + 195u));
                const float ax = float(dx) + ox - fx;
                const float ay = float(dy) + oy - fy;
                const float az = float(dz) + oz - fz;
                const float q = ax * ax + ay * ay + az * az;
                m = std::min(m, q);
            }
        }
    }
    return std::min(1.0f, std::sqrt(m) / 0.7f);
}

float invWorleyFbm(float x, float y, float z, int cells, uint32_t seed)
{
    return 0.625f * (1.0f - worley3T(x, y, z, cells, seed + 16u))
           + 0.25f * (1.0f - worley3T(x, y, z, 2 * cells, seed + 32u))
           + 0.125f * (1.0f - worley3T(x, y, z, 4 * cells, seed + 48u));
}

float valueNoise(float x, float y, float z, int size)
{
    const float px = x * float(size), py = y * float(size), pz = z * float(size);
    const float flx = std::floor(px), fly = std::floor(py), flz = std::floor(pz);
    // The fractions below come from the unwrapped floor. For x = 63/64 and size 4, px is 3.9375,
    // so x0 = 3, x1 = 0 and u = 0.9375.
    const int x0 = wrap(int(flx), size), y0 = wrap(int(fly), size), z0 = wrap(int(flz), size);
    const int x1 = wrap(x0 + 1, size), y1 = wrap(y0 + 1, size), z1 = wrap(z0 + 1, size);
    const float u = px - flx, v = py - fly, w = pz - flz;
    // This weight has zero slope at 0 and 1, so the gradient does not jump between cells.
    const float su = u * u * (3.0f - 2.0f * u);
    const float sv = v * v * (3.0f - 2.0f * v);
    const float sw = w * w * (3.0f - 2.0f * w);
    auto c = [](int x, int y, int z) { return hashMix(latticeHash(x, y, z)); };
    const float c00 = lerp(c(x0, y0, z0), c(x1, y0, z0), su);
    const float c10 = lerp(c(x0, y1, z0), c(x1, y1, z0), su);
    const float c01 = lerp(c(x0, y0, z1), c(x1, y0, z1), su);
    const float c11 = lerp(c(x0, y1, z1), c(x1, y1, z1), su);
    const float e0 = lerp(c00, c10, sv);
    const float e1 = lerp(c01, c11, sv);
    return lerp(e0, e1, sw);
}

float valueFbm(float x, float y, float z)
{
    float sum = 0.0f, amplitudeSum = 0.0f, amplitude = 0.5f;
    for (int size = 4; size <= 32; size *= 2) {
        sum += amplitude * valueNoise(x, y, z, size);
        amplitudeSum += amplitude;
        amplitude *= 0.5f;
    }
    // The amplitudes add up to 0.9375, hence the division.
    return sum / amplitudeSum;
}

Texel channels(float x, float y, float z)
{
    const float n = valueFbm(x, y, z);
    const float w = invWorleyFbm(x, y, z, 6, 256u);
    // Value noise far from 0.5 lifts w toward 1: w = 0.4 and n = 0.75 give 0.4 + 0.6 * 0.5 = 0.7.
    const float r = std::min(w + (1.0f - w) * std::fabs(2.0f * n - 1.0f), 1.0f);
    // Seeds 256 apart keep the channels' hashes distinct, as the octave and axis offsets add at
    // most 243.
    return { r, invWorleyFbm(x, y, z, 6, 512u), invWorleyFbm(x, y, z, 10, 768u), invWorleyFbm(x, y, z, 16, 1024u) };
}

// The compiler's own binary16 type converts with the rounding of IEEE 754 (nearest even).
__extension__ typedef _Float16 Binary16;

uint16_t toHalf(float v)
{
    const Binary16 h = Binary16(v);
    uint16_t bits;
    static_assert(sizeof(h) == sizeof(bits));
    std::memcpy(&bits, &h, sizeof(bits));
    return bits;
}

QByteArray volume()
{
    QByteArray bytes(volumeSize * volumeSize * volumeSize * 8, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    for (int k = 0; k < volumeSize; ++k) {
        for (int j = 0; j < volumeSize; ++j) {
            for (int i = 0; i < volumeSize; ++i) {
                // Positions are texel corners, not centres, and multiples of 1/64 are exact in
                // float.
                const Texel t = channels(float(i) / 64.0f, float(j) / 64.0f, float(k) / 64.0f);
                const float values[4] = { t.r, t.g, t.b, t.a };
                for (float value : values) {
                    // Writing the low byte first fixes the byte order whatever the host: 1.0 is
                    // 0x3C00, stored as 00 3C.
                    const uint16_t h = toHalf(value);
                    *out++ = uchar(h & 0xFF);
                    *out++ = uchar(h >> 8);
                }
            }
        }
    }
    return bytes;
}

} // namespace noisereference

// Generation of the cloud noise volume.
//
// Conventions: texel (i, j, k) is column, row, slice, sampled at its lower corner
// (i / 64, j / 64, k / 64); every sum and product is single precision and rounded on its own
// (this file is compiled with -ffp-contract=off), integer arithmetic wraps at 32 bits.
//
// The per-texel formulas hash the 27 cells around a texel for each of the twelve Worley
// octaves. Here the hashing is lifted out of the texel loop: per slice and octave the feature
// points of the three cell layers the slice touches are hashed once, expanded once into
// per-column arrays, and each row then runs the 27-cell distance loop over all 64 columns at
// once, which the compiler vectorises. Every value is still computed by the same operations
// in the same order as the plain formulas, so the result is identical to the bit.
#include "cloudnoisetexturedata.h"

#include <QSize>
#include <QThreadPool>
#include <QtConcurrent/qtconcurrentmap.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace clouds {

namespace {

constexpr int volumeSize = 64;                       // texels per axis
constexpr int bytesPerTexel = 8;                     // four binary16 channels
constexpr int sliceTexels = volumeSize * volumeSize;
constexpr int maxCells = 64;                         // finest Worley octave, cells per unit

int wrap(int v, int period)
{
    const int r = v % period;
    return r < 0 ? r + period : r;
}

uint32_t latticeHash(uint32_t x, uint32_t y, uint32_t z)
{
    return (x * 73856093u) ^ (y * 19349663u) ^ (z * 83492791u);
}

// MurmurHash2's finaliser, the low 24 bits mapped to [0, 1].
float hashMix(uint32_t h)
{
    h ^= h >> 13;
    h *= 1540483477u;
    h ^= h >> 15;
    return float(h & 0xFFFFFFu) / 16777215.0f;
}

float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// IEEE 754 binary16 bit pattern of v, rounded to nearest, ties to even.
uint16_t halfFromFloat(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude >= 0x47800000u) // >= 65536, infinity or NaN
        return uint16_t(sign | (magnitude > 0x7F800000u ? 0x7E00u : 0x7C00u));
    if (magnitude < 0x38800000u) { // below 2^-14: a subnormal half or zero
        // Adding 0.5 puts the half's ten subnormal bits at the bottom of the float's
        // mantissa, and the addition itself rounds to nearest even.
        float f;
        std::memcpy(&f, &magnitude, sizeof f);
        f += 0.5f;
        std::memcpy(&magnitude, &f, sizeof f);
        return uint16_t(sign | (magnitude - 0x3F000000u));
    }
    const uint32_t odd = (magnitude >> 13) & 1u;
    magnitude += 0xC8000000u + 0xFFFu + odd; // rebias the exponent (-112), round half to even
    return uint16_t(sign | (magnitude >> 13)); // a carry into exponent 31 gives infinity
}

// One Worley octave of the volume: cells per unit and the seed of its feature points.
struct WorleyOctave
{
    int cells;
    uint32_t seed;
};

// The four inverted Worley fractals: W of channel R, then G, B, A.
struct WorleyFractal
{
    int baseCells;
    uint32_t baseSeed;
};
constexpr std::array<WorleyFractal, 4> fractals { { { 6, 256u }, { 6, 512u }, { 10, 768u }, { 16, 1024u } } };
constexpr std::array<float, 3> fractalWeights { 0.625f, 0.25f, 0.125f };

using Row = std::array<float, volumeSize>;

// Minimum squared distance, in cells, from each texel of a slice to the feature points of
// one Worley octave, turned into worley3T's capped distance.
class WorleySlice
{
public:
    WorleySlice() : m_layers(3 * maxCells * maxCells * 3), m_expanded(3 * maxCells * 3 * 3 * volumeSize) {}

    // Prepares slice k of `octave`: hashes the three cell layers around the slice's cell.
    void prepare(WorleyOctave octave, int k)
    {
        m_cells = octave.cells;
        const int p = m_cells;
        const float pz = float(k) / 64.0f * float(p);
        const int iz = int(std::floor(pz));
        m_fz = pz - float(iz);

        // Feature points of the cells (cx, cy, wrap(iz + dz)), in fractions of their cell.
        for (int dz = 0; dz < 3; ++dz) {
            const uint32_t cz = uint32_t(wrap(iz + dz - 1, p));
            for (int cy = 0; cy < p; ++cy) {
                float *point = &m_layers[((dz * p + cy) * p) * 3];
                for (int cx = 0; cx < p; ++cx) {
                    const uint32_t h = latticeHash(uint32_t(cx), uint32_t(cy), cz);
                    point[3 * cx + 0] = hashMix(h ^ (octave.seed + 161u));
                    point[3 * cx + 1] = hashMix(h ^ (octave.seed + 178u));
                    point[3 * cx + 2] = hashMix(h ^ (octave.seed + 195u));
                }
            }
        }

        // Texel column i lies in cell floor(i * P / 64) at fraction m_fx[i].
        std::array<int, volumeSize> column {};
        for (int i = 0; i < volumeSize; ++i) {
            const float px = float(i) / 64.0f * float(p);
            column[i] = int(std::floor(px));
            m_fx[i] = px - float(column[i]);
        }

        // Per layer, cell row and x neighbour: the neighbour's offset (d + o) for every
        // column, so that the row loop reads contiguous arrays.
        for (int dz = 0; dz < 3; ++dz) {
            for (int cy = 0; cy < p; ++cy) {
                const float *points = &m_layers[((dz * p + cy) * p) * 3];
                for (int dx = 0; dx < 3; ++dx) {
                    float *out = expanded(dz, cy, dx);
                    for (int i = 0; i < volumeSize; ++i) {
                        const float *point = points + 3 * wrap(column[i] + dx - 1, p);
                        out[i] = float(dx - 1) + point[0];
                        out[volumeSize + i] = point[1];
                        out[2 * volumeSize + i] = float(dz - 1) + point[2];
                    }
                }
            }
        }
    }

    // worley3T of the prepared octave at the 64 texels of row j.
    void row(int j, Row &distance) const
    {
        const int p = m_cells;
        const float py = float(j) / 64.0f * float(p);
        const int iy = int(std::floor(py));
        const float fy = py - float(iy);
        const float fz = m_fz;

        Row m;
        m.fill(3.0f);
        for (int dz = 0; dz < 3; ++dz) {
            for (int dy = -1; dy <= 1; ++dy) {
                const int cy = wrap(iy + dy, p);
                const float offsetY = float(dy);
                for (int dx = 0; dx < 3; ++dx) {
                    const float *ox = expanded(dz, cy, dx);
                    const float *oy = ox + volumeSize;
                    const float *oz = ox + 2 * volumeSize;
                    for (int i = 0; i < volumeSize; ++i) {
                        const float ax = ox[i] - m_fx[i];
                        const float ay = (offsetY + oy[i]) - fy;
                        const float az = oz[i] - fz;
                        const float q = ax * ax + ay * ay + az * az;
                        m[i] = q < m[i] ? q : m[i];
                    }
                }
            }
        }
        for (int i = 0; i < volumeSize; ++i) {
            const float d = std::sqrt(m[i]) / 0.7f;
            distance[i] = d < 1.0f ? d : 1.0f;
        }
    }

private:
    float *expanded(int dz, int cy, int dx) { return &m_expanded[((dz * m_cells + cy) * 3 + dx) * 3 * volumeSize]; }
    const float *expanded(int dz, int cy, int dx) const
    {
        return &m_expanded[((dz * m_cells + cy) * 3 + dx) * 3 * volumeSize];
    }

    int m_cells = 0;
    float m_fz = 0.0f;
    Row m_fx {};
    std::vector<float> m_layers;   // [dz][cy][cx][xyz]
    std::vector<float> m_expanded; // [dz][cy][dx][xyz][i]
};

// The value-noise fractal n of slice k, row by row.
class ValueNoiseSlice
{
public:
    explicit ValueNoiseSlice(int k) : m_z(float(k) / 64.0f) {}

    void row(int j, Row &n) const
    {
        const float y = float(j) / 64.0f;
        Row sum;
        sum.fill(0.0f);
        float amplitude = 0.5f;
        float amplitudeSum = 0.0f;
        for (int size = 4; size <= 32; size *= 2) {
            addOctave(y, size, amplitude, sum);
            amplitudeSum += amplitude;
            amplitude *= 0.5f;
        }
        for (int i = 0; i < volumeSize; ++i)
            n[i] = sum[i] / amplitudeSum;
    }

private:
    static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

    void addOctave(float y, int f, float amplitude, Row &sum) const
    {
        const float py = y * float(f), pz = m_z * float(f);
        const float fly = std::floor(py), flz = std::floor(pz);
        const uint32_t y0 = uint32_t(wrap(int(fly), f)), y1 = uint32_t(wrap(int(y0) + 1, f));
        const uint32_t z0 = uint32_t(wrap(int(flz), f)), z1 = uint32_t(wrap(int(z0) + 1, f));
        const float sv = smooth(py - fly), sw = smooth(pz - flz);

        // Corner values of the four cell edges along x that this row meets.
        std::array<std::array<float, 32>, 4> corner; // (y0, z0), (y1, z0), (y0, z1), (y1, z1)
        for (int x = 0; x < f; ++x) {
            corner[0][x] = hashMix(latticeHash(uint32_t(x), y0, z0));
            corner[1][x] = hashMix(latticeHash(uint32_t(x), y1, z0));
            corner[2][x] = hashMix(latticeHash(uint32_t(x), y0, z1));
            corner[3][x] = hashMix(latticeHash(uint32_t(x), y1, z1));
        }
        for (int i = 0; i < volumeSize; ++i) {
            const float px = float(i) / 64.0f * float(f);
            const float flx = std::floor(px);
            const int x0 = wrap(int(flx), f), x1 = wrap(x0 + 1, f);
            const float su = smooth(px - flx);
            const float c00 = lerp(corner[0][x0], corner[0][x1], su);
            const float c10 = lerp(corner[1][x0], corner[1][x1], su);
            const float c01 = lerp(corner[2][x0], corner[2][x1], su);
            const float c11 = lerp(corner[3][x0], corner[3][x1], su);
            const float e0 = lerp(c00, c10, sv);
            const float e1 = lerp(c01, c11, sv);
            sum[i] += amplitude * lerp(e0, e1, sw);
        }
    }

    float m_z;
};

// Fills the 4,096 texels of slice k; writes only that slice's bytes.
void fillSlice(unsigned char *volume, int k)
{
    // The four fractals of the whole slice, summed octave by octave in weight order.
    std::vector<float> fractal(fractals.size() * sliceTexels, 0.0f);
    WorleySlice worley;
    Row distance;
    for (size_t c = 0; c < fractals.size(); ++c) {
        for (int octave = 0; octave < 3; ++octave) {
            const WorleyOctave o { fractals[c].baseCells << octave, fractals[c].baseSeed + 16u * uint32_t(octave + 1) };
            worley.prepare(o, k);
            const float weight = fractalWeights[octave];
            for (int j = 0; j < volumeSize; ++j) {
                worley.row(j, distance);
                float *acc = &fractal[c * sliceTexels + j * volumeSize];
                for (int i = 0; i < volumeSize; ++i)
                    acc[i] += weight * (1.0f - distance[i]);
            }
        }
    }

    const ValueNoiseSlice valueNoise(k);
    Row n;
    unsigned char *out = volume + size_t(k) * sliceTexels * bytesPerTexel;
    for (int j = 0; j < volumeSize; ++j) {
        valueNoise.row(j, n);
        for (int i = 0; i < volumeSize; ++i) {
            const int t = j * volumeSize + i;
            const float w = fractal[t];
            const float r = std::min(w + (1.0f - w) * std::fabs(2.0f * n[i] - 1.0f), 1.0f);
            const uint16_t channels[4]
                = { halfFromFloat(r), halfFromFloat(fractal[sliceTexels + t]),
                    halfFromFloat(fractal[2 * sliceTexels + t]), halfFromFloat(fractal[3 * sliceTexels + t]) };
            for (uint16_t h : channels) {
                *out++ = uint8_t(h & 0xFFu);
                *out++ = uint8_t(h >> 8);
            }
        }
    }
}

} // namespace

CloudNoiseTextureData::CloudNoiseTextureData(QQuick3DObject *parent) : QQuick3DTextureData(parent)
{
    setSize(QSize(volumeSize, volumeSize));
    setDepth(volumeSize);
    setFormat(QQuick3DTextureData::RGBA16F);

    QByteArray bytes(volumeSize * sliceTexels * bytesPerTexel, Qt::Uninitialized);
    unsigned char *volume = reinterpret_cast<unsigned char *>(bytes.data());
    QList<int> slices(volumeSize);
    std::iota(slices.begin(), slices.end(), 0);
    QtConcurrent::blockingMap(QThreadPool::globalInstance(), slices, [volume](int k) { fillSlice(volume, k); });
    setTextureData(bytes);
}

} // namespace clouds

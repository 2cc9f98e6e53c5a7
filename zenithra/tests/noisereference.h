// A plain, one-texel-at-a-time evaluation of the cloud noise volume, written straight from
// its formulas with no restructuring. The tests hold CloudNoiseTextureData to it bit for bit,
// and the benchmark times it as the baseline.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace noisereference {

// Distance to the nearest feature point of a periodic Worley lattice of `cells` per unit,
// in cells, divided by 0.7 and capped at 1.
float worley3T(float x, float y, float z, int cells, uint32_t seed);
// Three inverted worley3T octaves (cells, 2 cells, 4 cells), weights 0.625, 0.25, 0.125.
float invWorleyFbm(float x, float y, float z, int cells, uint32_t seed);
// Periodic lattice value noise of `size` cells per unit, in [0, 1].
float valueNoise(float x, float y, float z, int size);
// Four value-noise octaves (4, 8, 16, 32 cells), normalised to [0, 1].
float valueFbm(float x, float y, float z);

struct Texel
{
    float r, g, b, a;
};
// The four channels at the normalised position (x, y, z), before the half-float conversion.
Texel channels(float x, float y, float z);

// binary16 bit pattern of v, rounded to nearest even, through the compiler's _Float16.
uint16_t toHalf(float v);

// The whole 64 x 64 x 64 volume as RGBA16F little-endian bytes, on the calling thread.
QByteArray volume();

} // namespace noisereference

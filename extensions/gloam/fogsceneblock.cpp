// FogSceneBlock: the volumes and lights packed for the injection; see fogsceneblock.h.
#include "fogsceneblock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gloam {

namespace {

void put(float *&out, const QVector3D &v, float w)
{
    *out++ = v.x();
    *out++ = v.y();
    *out++ = v.z();
    *out++ = w;
}

} // namespace

float FogSceneBlock::phasePeak(float g)
{
    // The sign of g only picks the direction of the peak, so its magnitude is enough. g = 0 gives
    // 1 / (4 pi), about 0.08, and 0.9 gives about 15.1; a magnitude of 1 would divide by zero.
    const float a = std::abs(g);
    return (1.0f + a) / (4.0f * std::numbers::pi_v<float> * (1.0f - a) * (1.0f - a));
}

QByteArray FogSceneBlock::pack(const FogFrameData &frame)
{
    // Zero-filled, so the slots of absent volumes and lights hold zeros.
    QByteArray block(bytes, '\0');
    float *out = reinterpret_cast<float *>(block.data());
    float largestPhase = 0.0f;
    // first() must not be asked for more than the list holds, hence the smaller of size and limit.
    for (const FogVolumeData &v : frame.volumes.first(std::min(frame.volumes.size(), qsizetype(fogMaxVolumes)))) {
        const float *m = v.localFromScene.constData(); // column-major, as mat4 columns
        for (int i = 0; i < 16; ++i)
            *out++ = m[i];
        // The matrix took four vec4s; the six from here on complete the ten of volumeVec4s, which
        // must change along with them.
        put(out, v.extents, float(v.type));
        put(out, v.noiseOffset, v.noiseScale);
        put(out, v.color, v.density);
        *out++ = v.leastIntenseY;
        *out++ = v.mostIntenseY;
        *out++ = v.heightCurve;
        *out++ = v.heightEnabled ? 1.0f : 0.0f;
        put(out, v.emission, v.anisotropy);
        put(out, QVector3D(v.edgeFade, float(v.densityTexture), 0.0f), 0.0f);
        largestPhase = std::max(largestPhase, phasePeak(v.anisotropy));
    }
    // Lights start at a fixed place, vec4 80 (8 * 10), however few volumes were written.
    out = reinterpret_cast<float *>(block.data()) + volumeDataVec4s * 4;
    for (const FogLightData &l : frame.lights.first(std::min(frame.lights.size(), qsizetype(fogMaxLights)))) {
        put(out, l.position, float(l.type));
        put(out, l.forward, l.cosOuterHalfAngle);
        put(out, l.right, l.cosInnerHalfAngle);
        put(out, l.up, float(l.iesProfile));
        put(out, l.color, l.iesIntensity);
        put(out, l.fade, 0.0f);
    }
    out = reinterpret_cast<float *>(block.data()) + (volumeDataVec4s + lightDataVec4s) * 4;
    // The last vec4, number 176 (80 + 96). With no volumes the phase peak stays 0.
    put(out, frame.ambient, largestPhase);
    return block;
}

} // namespace gloam

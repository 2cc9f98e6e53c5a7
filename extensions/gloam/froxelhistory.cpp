// FroxelHistory: the temporal blend's use of the previous froxel values; see froxelhistory.h.
#include "froxelhistory.h"

#include <algorithm>
#include <cmath>

namespace gloam {

QVector3D FroxelHistory::jitter(quint64 sample)
{
    auto radicalInverse = [](quint64 n, int base) {
        double value = 0.0, scale = 1.0 / base;
        for (; n > 0; n /= base, scale /= base)
            value += double(n % base) * scale;
        return float(value);
    };
    // From index 1, and over a cycle of 1024 samples (float precision stays far below a cell).
    const quint64 n = sample % 1024 + 1;
    return { radicalInverse(n, 2), radicalInverse(n, 3), radicalInverse(n, 5) };
}

bool FroxelHistory::historyServes(const FogFrameData &before, const FogFrameData &after)
{
    if (before.froxelWidth != after.froxelWidth || before.froxelHeight != after.froxelHeight
        || before.froxelDepth != after.froxelDepth || before.nearPlane != after.nearPlane
        || before.farPlane != after.farPlane || before.depthDistribution != after.depthDistribution
        || before.selfShadowSteps != after.selfShadowSteps || before.volumes.size() != after.volumes.size()
        || before.lights.size() != after.lights.size() || before.iesAtlas.constData() != after.iesAtlas.constData()
        || before.densityTextures != after.densityTextures)
        return false;
    for (qsizetype i = 0; i < after.volumes.size(); ++i) {
        FogVolumeData moved = before.volumes[i];
        moved.localFromScene = after.volumes[i].localFromScene;
        moved.noiseOffset = after.volumes[i].noiseOffset;
        if (!(moved == after.volumes[i]))
            return false;
    }
    for (qsizetype i = 0; i < after.lights.size(); ++i) {
        FogLightData moved = before.lights[i];
        moved.position = after.lights[i].position;
        moved.forward = after.lights[i].forward;
        moved.right = after.lights[i].right;
        moved.up = after.lights[i].up;
        if (!(moved == after.lights[i]))
            return false;
    }
    return true;
}

double FroxelHistory::secondsBetween(const Clock &before, const Clock &now)
{
    if (std::isfinite(before.scene) && std::isfinite(now.scene) && now.scene > before.scene)
        return now.scene - before.scene;
    return std::max(now.wall - before.wall, 0.0);
}

float FroxelHistory::historyWeightAfter(float temporalBlend, double seconds)
{
    if (!(temporalBlend > 0.0f))
        return 0.0f;
    return float(std::min(std::pow(double(temporalBlend), seconds / blendSeconds), 0.99));
}

int FroxelHistory::settleFramesFor(float temporalBlend)
{
    if (!(temporalBlend > 0.0f))
        return 0;
    return int(std::ceil(std::log(0.01) / std::log(std::min(double(temporalBlend), 0.99))));
}

bool FroxelHistory::lightJumped(const FogFrameData &before, const FogFrameData &after)
{
    if (before.lights.size() != after.lights.size())
        return false;
    const float cosJump = std::cos(lightJumpDeg * float(M_PI) / 180.0f);
    const float sliceDepth = (after.farPlane - after.nearPlane) / float(std::max(after.froxelDepth, 1));
    for (qsizetype i = 0; i < after.lights.size(); ++i) {
        const FogLightData &was = before.lights[i], &is = after.lights[i];
        if (QVector3D::dotProduct(was.forward, is.forward) < cosJump
            || (was.position - is.position).length() > sliceDepth)
            return true;
    }
    return false;
}

void FroxelHistory::inputsChanged(const FogFrameData &before, const FogFrameData &after)
{
    if (!historyServes(before, after))
        reset();
    else if (lightJumped(before, after))
        m_wholeGridNext = true;
}

FroxelHistory::Update FroxelHistory::begin(Trigger trigger, const QMatrix4x4 &viewProjection, float temporalBlend,
                                           const Clock &now)
{
    if (trigger == Trigger::Settle && m_settleFrames > 0)
        --m_settleFrames;
    Update update;
    const bool temporal = temporalBlend > 0.0f;
    if (temporal && m_hasHistory)
        update.mode = viewProjection == m_previousViewProjection ? Mode::InPlace : Mode::Reproject;
    // A share of the slices while the fog changes in a still view; all of them while it settles.
    update.sliceStride
        = update.mode == Mode::InPlace && trigger == Trigger::Change && !m_wholeGridNext ? stillSliceStride : 1;
    update.firstSlice = update.sliceStride > 1 ? m_firstSlice : 0;
    // The history is as old as the time since the last update, or, for a slice evaluated once
    // in `sliceStride` updates, about that many times it: it fades as fast per second as with
    // every slice evaluated in every update. While the blend settles nothing moves, and an
    // update weighs the history as one 60th of a second would (settleFramesFor()).
    const double age = trigger == Trigger::Settle ? blendSeconds : secondsBetween(m_previousClock, now);
    if (update.mode != Mode::Fresh)
        update.historyWeight = historyWeightAfter(temporalBlend, age * update.sliceStride);
    // Each froxel's samples are consecutive Halton points, however the updates split the grid
    // (a stride of the sequence would confine base 2 to a quarter of the cell).
    update.jitter = temporal ? jitter(m_sampleIndex) : QVector3D(0.5f, 0.5f, 0.5f);
    return update;
}

void FroxelHistory::finish(Trigger trigger, const Update &update, const QMatrix4x4 &viewProjection, float temporalBlend,
                           const Clock &now)
{
    m_hasHistory = true;
    m_previousClock = now;
    m_wholeGridNext = false;
    m_previousViewProjection = viewProjection;
    // Every froxel has had its sample after a full update, or after the last of a round of
    // in-place ones.
    m_firstSlice = update.sliceStride > 1 ? (m_firstSlice + 1) % update.sliceStride : 0;
    if (m_firstSlice == 0)
        ++m_sampleIndex;
    if (trigger == Trigger::Change)
        m_settleFrames = settleFramesFor(temporalBlend);
}

} // namespace gloam

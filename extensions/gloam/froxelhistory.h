// When the froxel grid's temporal blend may reuse the previous update's values, and how an
// update uses them. No GPU work here: FroxelFogRenderer runs the updates this class plans.
//
// Each update evaluates every froxel at one jittered point inside its cell (a Halton point per
// froxel sample) and blends it with history, v = (1 - w) v_now + w v_history. The weight is a
// matter of time, not of updates: temporalBlend b is the history's weight per 60th of a second,
// so an update Δt after the one before weighs it w = b^(60 Δt) = e^(-Δt / τ), with the time
// constant τ = (1/60 s) / ln(1/b) (0.158 s at 0.9), and a slow renderer lags the fog by as
// much scene time as a fast one. Δt comes from the scene's clock when the program gives one
// (Clock::scene) and it ran forward, else from the wall clock.
// The updates:
// - Fresh: no history (none yet, the blend is off, or the old one is wrong: another grid or
//   depth mapping, a medium or set of lights changed by hand rather than by motion, a shadow
//   or the fog's self-shadowing switched, the values' storage made anew). A setting changed by hand then shows at once
//   instead of fading in over the blend's time, which on a slow renderer is seconds.
// - Reproject: the camera moved; the previous values are read at each froxel centre's place in
//   the previous view. Every slice is evaluated.
// - InPlace: the view stands still, so the history is each froxel's own value. While the fog
//   changes (turning lights, drifting noise) an update evaluates only every stillSliceStride-th
//   slice, a different set each time, with weight b^stride, so that each froxel's history still
//   fades as fast per second. Once the fog stops changing, the updates that let the blend
//   settle evaluate every slice again, so that a still picture averages as many samples as
//   without the stride; nothing moves then, so they weigh the history by b per update (a
//   60th of a second), however much time passes: the still picture averages as many jittered
//   samples on a slow renderer as on a fast one.
// A light that jumps rather than drifts (turned by more than lightJumpDeg, or moved by more than
// one mean slice depth, between two updates: set by hand, not by an animation) makes the next
// update evaluate every slice, so that the clamp of the history to the new samples'
// neighbourhood (froxel_inject.comp) takes the old light out of the whole grid at once instead of
// a share of the slices per update.
// After a change the grid keeps being filled, in frames without changes, until less than 1 % of
// the first sample is left (settleFramesFor()), so that a still view converges by itself.
#pragma once

#include "fogframedata.h"

#include <QMatrix4x4>
#include <QVector3D>
#include <limits>

namespace gloam {

class FroxelHistory
{
public:
    enum class Mode { Fresh, Reproject, InPlace };
    // What starts an update: a change of the fog's inputs or of the view, or a frame without
    // changes in which the blend settles.
    enum class Trigger { Change, Settle };

    struct Update
    {
        Mode mode = Mode::Fresh;
        int sliceStride = 1;          // slices evaluated: every sliceStride-th ...
        int firstSlice = 0;           // ... from this one on
        float historyWeight = 0.0f;   // w of the blend (0 with Mode::Fresh)
        QVector3D jitter;             // sample point inside the froxel, cell units 0..1
        // How many slices of a grid of `depth` the update evaluates.
        int slices(int depth) const { return (depth - firstSlice + sliceStride - 1) / sliceStride; }
    };

    // The clocks at an update, seconds: the scene's (the program's animation time; NaN while
    // none is given) and the wall clock, which serves while the scene's stands still or runs
    // back (a paused or restarted animation says nothing about the time between updates).
    struct Clock
    {
        double scene = std::numeric_limits<double>::quiet_NaN();
        double wall = 0.0;
    };
    // The time from `before` to `now`, seconds (never negative).
    static double secondsBetween(const Clock &before, const Clock &now);
    // temporalBlend is the history's weight per this time (seconds).
    static constexpr double blendSeconds = 1.0 / 60.0;
    // The history's weight for values `seconds` old under temporalBlend b: b^(seconds /
    // blendSeconds), at most 0.99 (updates close together still take in their samples).
    static float historyWeightAfter(float temporalBlend, double seconds);

    // While the view stands still and the fog changes, an update evaluates one slice in this many.
    static constexpr int stillSliceStride = 4;
    // A light turned by more than this between two updates jumped (degrees).
    static constexpr float lightJumpDeg = 5.0f;
    // Whether a light of `after` jumped from its place in `before` (the same lights in order).
    static bool lightJumped(const FogFrameData &before, const FogFrameData &after);

    // The sample point inside a froxel at its `sample`-th evaluation (cell units, 0..1 per
    // axis): the Halton sequence in bases 2, 3 and 5, so that any run of samples covers the
    // cell evenly.
    static QVector3D jitter(quint64 sample);
    // Whether the history of `before` can serve `after`: the same grid and depth mapping, and
    // the same medium and lights up to motion (volumes and lights that move or turn, noise
    // that drifts).
    static bool historyServes(const FogFrameData &before, const FogFrameData &after);
    // Updates without changes after one, until a blend of weight b leaves below 1 % of it.
    static int settleFramesFor(float temporalBlend);

    // The fog's inputs go from `before` to `after`.
    void inputsChanged(const FogFrameData &before, const FogFrameData &after);
    // A change the history must not carry over: a shadow or a caster switched on or off, the
    // values' storage made anew or released.
    void reset() { m_hasHistory = false; }

    // The update to run now, at `now`, for a view of `viewProjection`. A Settle update takes
    // one of the frames settling() counts, whether or not it then runs.
    Update begin(Trigger trigger, const QMatrix4x4 &viewProjection, float temporalBlend, const Clock &now);
    // The update `update` ran at `now`: its values are the next one's history.
    void finish(Trigger trigger, const Update &update, const QMatrix4x4 &viewProjection, float temporalBlend,
                const Clock &now);

    // Updates without changes still to come while the blend converges.
    bool settling() const { return m_settleFrames > 0; }
    bool hasHistory() const { return m_hasHistory; }
    // The view of the last update, whose values serve as history.
    const QMatrix4x4 &previousViewProjection() const { return m_previousViewProjection; }

private:
    bool m_hasHistory = false;
    bool m_wholeGridNext = false; // a light jumped: the next update evaluates every slice
    QMatrix4x4 m_previousViewProjection;
    Clock m_previousClock; // of the last update
    quint64 m_sampleIndex = 0; // of the jitter: advances once every froxel was evaluated
    int m_firstSlice = 0;      // the slices the next in-place update evaluates
    int m_settleFrames = 0;
};

} // namespace gloam

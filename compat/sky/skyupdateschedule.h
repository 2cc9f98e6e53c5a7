// When each step of a lighting update of the sky runs: an update is a list of steps with
// an estimated cost (the sky into the source cube, one prefiltered level each, the publish)
// spread over iblRenderFrames frames so that each frame does an even share and the last
// one publishes. No GPU work here: SkyCubeNode runs the steps this class hands out.
//
// The sky of an update is drawn in its first step, or taken from the mirror level (level 0,
// drawn from the newest sky by every publish) when that is the sky as it stands or was a
// frame ago: an update queued behind a publish, or a drift after the sky stood still.
//
// A change of the sky while an update runs:
// - a drift (the sun of a sweep, the wind's offset: small steps every frame) is queued;
//   the next update starts in the frame after the running one published. Restarting on
//   every drift would never publish while the sun moves.
// - a jump (a switch, a step count, a new shader or texture, a value that moved by more
//   than a quarter of its size) restarts the running update from its first step, so the
//   whole lighting shows the new sky iblRenderFrames frames after it. An update that is
//   itself a restart runs to its end (a later jump is queued), so a sky that jumps every
//   frame still publishes at least every 2 x iblRenderFrames frames.
#pragma once

#include <QtCore/qlist.h>

namespace compat {

class SkyUpdateSchedule
{
public:
    // Sky: the sky drawn into the prefiltering's source; SkyFromMirror: the source
    // downsampled from the mirror level (level 0) the last publish drew; Prefilter: one
    // level; Publish: the mirror level from the newest sky, and the copies.
    enum class StepKind { Sky, SkyFromMirror, Prefilter, Publish };
    struct Step
    {
        StepKind kind;
        int level;     // the cube level a Prefilter step writes
        double cost;   // any unit, the same for all steps
    };
    enum class Change { Drift, Jump };

    // The sky changed (in the frame about to run). Starts `steps` now when nothing runs or
    // when a jump restarts the running update; otherwise queues them (pending()). A drift
    // while nothing runs starts from the mirror level and queues the drift behind it.
    // `frames` is the spread, 0 = all steps in one frame.
    void skyChanged(Change change, const QList<Step> &steps, int frames);
    // Starts the queued update, if any and nothing runs. Called in a frame in which the sky
    // did not change: the publish of the update before drew the mirror level from the sky
    // as it is, so the queued update's Sky step becomes SkyFromMirror.
    void startPending();
    // The steps to run in the frame about to run, in order; empty when no update runs.
    QList<Step> takeFrame();
    // The running update runs all its remaining steps, the publish too, in the next frame
    // (the lighting fell too far behind the sky); a queued one starts now and does the same.
    void hurry();
    // Drops the running and the queued update (a new cube, a broken shader).
    void cancel();

    // Where the sky of the update that publishes next comes from: the source a step of the
    // running update already drew, the mirror level (an update that starts from it, also a
    // queued one), the sky as it is (an update whose Sky step has not run), or none.
    enum class Source { None, Running, Mirror, Current };
    Source nextSource() const;

    bool active() const { return m_active; }
    bool pending() const { return m_pending; }

private:
    void start(const QList<Step> &steps, int frames, bool restart);

    QList<Step> m_steps;
    QList<Step> m_queued;
    int m_queuedFrames = 0;
    qsizetype m_next = 0;
    int m_frames = 0;      // spread of the running update
    int m_frame = 0;       // frames of it so far
    double m_cost = 0;     // of all its steps
    double m_done = 0;     // of the steps run
    bool m_active = false;
    bool m_pending = false;
    bool m_restarted = false;
    bool m_published = false;   // a publish ran since the last cancel
};

} // namespace compat

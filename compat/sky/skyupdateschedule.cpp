// Spreading of the sky's lighting updates over frames.
#include "skyupdateschedule.h"

namespace compat {

namespace {

// The steps with the sky's step taking its source from the published mirror level.
QList<SkyUpdateSchedule::Step> fromMirror(QList<SkyUpdateSchedule::Step> steps, bool *changed)
{
    *changed = false;
    for (SkyUpdateSchedule::Step &step : steps) {
        if (step.kind == SkyUpdateSchedule::StepKind::Sky) {
            step.kind = SkyUpdateSchedule::StepKind::SkyFromMirror;
            *changed = true;
        }
    }
    return steps;
}

} // namespace

void SkyUpdateSchedule::skyChanged(Change change, const QList<Step> &steps, int frames)
{
    if (!m_active && change == Change::Drift && m_published && frames > 0) {
        // Nothing runs, so the sky stood still since the last publish drew the mirror
        // level: it is the sky of the frame before this drift. Prefilter that, and queue
        // the drift itself, which runs (from the mirror its publish draws) unless a newer
        // change comes first: a sweep is lit a frame late, a sky that stops exactly. (An
        // update done within its frame shows that frame's sky.)
        bool mirrored = false;
        start(fromMirror(steps, &mirrored), frames, false);
        if (mirrored) {
            m_queued = steps;
            m_queuedFrames = frames;
            m_pending = true;
        }
    } else if (!m_active) {
        start(steps, frames, false);
    } else if (change == Change::Jump && !m_restarted) {
        start(steps, frames, true);
    } else {
        m_queued = steps;
        m_queuedFrames = frames;
        m_pending = true;
    }
}

void SkyUpdateSchedule::startPending()
{
    if (m_active || !m_pending)
        return;
    bool mirrored = false;
    start(fromMirror(m_queued, &mirrored), m_queuedFrames, false);
}

void SkyUpdateSchedule::start(const QList<Step> &steps, int frames, bool restart)
{
    m_steps = steps;
    m_cost = 0;
    for (const Step &s : std::as_const(m_steps))
        m_cost += s.cost;
    m_done = 0;
    m_next = 0;
    m_frame = 0;
    m_frames = qMax(0, frames);
    m_active = !m_steps.isEmpty();
    m_restarted = restart;
    m_pending = false;
    m_queued.clear();
}

QList<SkyUpdateSchedule::Step> SkyUpdateSchedule::takeFrame()
{
    QList<Step> run;
    if (!m_active)
        return run;
    ++m_frame;
    // By the end of frame k of n, k/n of the update's cost is done (all of it in frame n).
    // A step runs in the frame where at least half of it falls; every frame runs one.
    const bool last = m_frames == 0 || m_frame >= m_frames;
    const double target = m_cost * m_frame / qMax(1, m_frames);
    while (m_next < m_steps.size() && (run.isEmpty() || last || m_done + m_steps.at(m_next).cost * 0.5 <= target)) {
        run.append(m_steps.at(m_next));
        m_published = m_published || m_steps.at(m_next).kind == StepKind::Publish;
        m_done += m_steps.at(m_next).cost;
        ++m_next;
    }
    if (m_next >= m_steps.size())
        m_active = false;
    return run;
}

SkyUpdateSchedule::Source SkyUpdateSchedule::nextSource() const
{
    if (!m_active)
        return m_pending ? Source::Mirror : Source::None;   // a queued update starts from the mirror
    if (m_next > 0)
        return Source::Running;
    return m_steps.front().kind == StepKind::Sky ? Source::Current : Source::Mirror;
}

void SkyUpdateSchedule::hurry()
{
    startPending();
    if (m_active)
        m_frames = m_frame + 1;
}

void SkyUpdateSchedule::cancel()
{
    m_active = false;
    m_pending = false;
    m_restarted = false;
    m_published = false;
    m_steps.clear();
    m_queued.clear();
}

} // namespace compat

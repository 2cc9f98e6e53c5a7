// Spreading of the sky's lighting updates over frames.
#include "skyupdateschedule.h"

namespace compat {

void SkyUpdateSchedule::skyChanged(Change change, const QList<Step> &steps, int frames)
{
    if (!m_active) {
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
    if (!m_active && m_pending)
        start(m_queued, m_queuedFrames, false);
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
        m_done += m_steps.at(m_next).cost;
        ++m_next;
    }
    if (m_next >= m_steps.size())
        m_active = false;
    return run;
}

void SkyUpdateSchedule::cancel()
{
    m_active = false;
    m_pending = false;
    m_restarted = false;
    m_steps.clear();
    m_queued.clear();
}

} // namespace compat

// Frame timing for the sky benchmarks.
#pragma once

#include "quickfixture.h"
#include "testtimeouts.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

// Processor time of the whole process (every thread: the render thread and the software
// rasteriser's), milliseconds.
inline double processMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct FrameRuns
{
    int runs = 5;      // the median of this many runs
    int frames = 24;   // frames measured per run
    int settle = 6;    // frames after change(-1) before a run's clock starts
};

// Milliseconds per frame, each frame preceded by change(i): the median of `runs.runs` runs of
// `runs.frames` frames, each run starting with change(-1) and `runs.settle` frames that are
// not timed. change(i) runs in the frame's own animation phase (afterAnimating, before the
// frame's sync), so that every frame carries exactly one change: one change per waited
// frame gave some frames two changes and others none, as the render thread's pace decided.
// A change that sets the scene from i alone (not from the state it finds) makes every run
// do the same work, so that the runs differ only by the machine's noise, which the median
// drops. `processMsPerFrame` (if given) receives the median processor time per frame, which
// other work on a shared machine moves less than the wall time.
inline double msPerFrame(QuickFixture &fixture, const FrameRuns &runs, const std::function<void(int)> &change,
                         double *processMsPerFrame = nullptr)
{
    QQuickWindow *window = fixture.window();
    if (!window)
        return -1;
    std::vector<double> wall, process;
    for (int run = 0; run < runs.runs; ++run) {
        change(-1);
        if (!fixture.waitFrames(runs.settle))
            return -1;
        // Timed from the animation phase of the first frame to that of the frame after the
        // last: `runs.frames` whole frames.
        int frame = 0;
        QElapsedTimer timer;
        double processStart = 0;
        const QMetaObject::Connection stepping = QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
            if (frame == 0) {
                timer.start();
                processStart = processMs();
            }
            if (frame < runs.frames)
                change(frame);
            if (frame == runs.frames) {
                wall.push_back(timer.nsecsElapsed() / 1e6 / runs.frames);
                process.push_back((processMs() - processStart) / runs.frames);
            }
            ++frame;
            window->update();
        });
        window->update();
        const bool done = QTest::qWaitFor([&] { return frame > runs.frames; }, testtimeouts::scaledMs(120000));
        QObject::disconnect(stepping);
        if (!done)
            return -1;
    }
    if (processMsPerFrame)
        *processMsPerFrame = median(process);
    return median(wall);
}

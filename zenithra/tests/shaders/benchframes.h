// Frame timing for the sky benchmarks.
#pragma once

#include "quickfixture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <functional>

// Processor time of the whole process (every thread: the render thread and the software
// rasteriser's), milliseconds.
inline double processMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Milliseconds per frame, each frame preceded by change(i): the best of three runs of
// `frames` frames. `processMsPerFrame` (if given) receives the least processor time per
// frame of the runs, which other work on a shared machine moves less than the wall time.
inline double msPerFrame(QuickFixture &fixture, int frames, const std::function<void(int)> &change,
                         double *processMsPerFrame = nullptr)
{
    double best = 1e300, bestProcess = 1e300;
    for (int run = 0; run < 3; ++run) {
        change(-1);
        fixture.waitFrames(2);
        QElapsedTimer timer;
        timer.start();
        const double process = processMs();
        for (int i = 0; i < frames; ++i) {
            change(i);
            if (!fixture.waitFrames(1))
                return -1;
        }
        best = std::min(best, timer.nsecsElapsed() / 1e6 / frames);
        bestProcess = std::min(bestProcess, (processMs() - process) / frames);
    }
    if (processMsPerFrame)
        *processMsPerFrame = bestProcess;
    return best;
}

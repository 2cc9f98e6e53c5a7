// Frame timing for the sky benchmarks.
#pragma once

#include "quickfixture.h"

#include <QElapsedTimer>
#include <algorithm>
#include <functional>

// Milliseconds per frame, each frame preceded by change(i): the best of three runs of
// `frames` frames.
inline double msPerFrame(QuickFixture &fixture, int frames, const std::function<void(int)> &change)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        change(-1);
        fixture.waitFrames(2);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i) {
            change(i);
            if (!fixture.waitFrames(1))
                return -1;
        }
        best = std::min(best, timer.nsecsElapsed() / 1e6 / frames);
    }
    return best;
}

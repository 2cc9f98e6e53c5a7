// Benchmark of the noise volume's generation: CloudNoiseTextureData on the global thread
// pool, the same class restricted to one thread, and the plain per-texel evaluation as the
// baseline. Prints the best of several runs of each and the ratios; checks that all three
// produce the same bytes.
#include "cloudnoisetexturedata.h"
#include "noisereference.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <cstdio>
#include <functional>
#include <limits>

namespace {

// Best wall time of `runs` calls, in milliseconds; `result` gets the last output.
double bestOf(int runs, const std::function<QByteArray()> &build, QByteArray &result)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        result = build();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

QByteArray classVolume()
{
    clouds::CloudNoiseTextureData data;
    return data.textureData();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();

    QByteArray pooled, single, baseline;
    const double pooledMs = bestOf(20, classVolume, pooled);
    pool->setMaxThreadCount(1);
    const double singleMs = bestOf(5, classVolume, single);
    pool->setMaxThreadCount(threads);
    const double baselineMs = bestOf(3, noisereference::volume, baseline);

    std::printf("noise volume 64^3 RGBA16F, best of several runs:\n");
    std::printf("  class, global pool (%d threads): %8.2f ms\n", threads, pooledMs);
    std::printf("  class, one thread:               %8.2f ms\n", singleMs);
    std::printf("  plain per-texel baseline:        %8.2f ms\n", baselineMs);
    std::printf("  baseline / pool:       %6.1fx\n", baselineMs / pooledMs);
    std::printf("  baseline / one thread: %6.1fx\n", baselineMs / singleMs);
    std::printf("  one thread / pool:     %6.1fx\n", singleMs / pooledMs);

    if (pooled != baseline || single != baseline) {
        std::fprintf(stderr, "the volumes differ from the baseline\n");
        return 1;
    }
    return 0;
}

// Benchmark: cost per frame of the froxel fog (grid update and effect) against a per-pixel
// ray-marched fog of the same volume and lights, at 1200 x 720, as frame times and ratios in
// one run, plus how far the two pictures are apart, and the fog's cost over the grid size.
#include "duskmereextension.h"
#include "fogsceneblock.h"
#include "pixels.h"
#include "quickfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DTextureData>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace gloam;

// The volumes and lights the extension gathered, as one row of RGBA32F texels for the
// baseline shader (the same packing as the froxel fill's scene block).
class SceneTextureData : public QQuick3DTextureData
{
    Q_OBJECT
    Q_PROPERTY(int volumeCount READ volumeCount NOTIFY countsChanged FINAL)
    Q_PROPERTY(int lightCount READ lightCount NOTIFY countsChanged FINAL)

public:
    explicit SceneTextureData(QQuick3DObject *parent = nullptr) : QQuick3DTextureData(parent)
    {
        setFormat(RGBA32F);
        setSize(QSize(sceneTexels, 1));
        setTextureData(QByteArray(sceneTexels * 16, '\0'));
    }
    // Takes the volumes and lights `extension` (a DuskmereExtension) last gathered.
    Q_INVOKABLE void take(QObject *extension)
    {
        const FogFrameData &frame = static_cast<DuskmereExtension *>(extension)->frameData();
        setTextureData(FogSceneBlock::pack(frame));
        m_volumeCount = int(frame.volumes.size());
        m_lightCount = int(frame.lights.size());
        emit countsChanged();
    }
    int volumeCount() const { return m_volumeCount; }
    int lightCount() const { return m_lightCount; }

signals:
    void countsChanged();

private:
    static constexpr int sceneTexels = FogSceneBlock::vec4s;
    int m_volumeCount = 0, m_lightCount = 0;
};

namespace {

// Milliseconds of processor time the process has used, all its threads (the renderer's
// workers included) together.
double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Mean time per frame over `frames` frames after a warm-up: the frame time, and the processor
// time the frame took on all threads, which depends much less on what else the machine runs.
struct FrameCost
{
    double ms = 0.0, cpuMs = 0.0;
};

FrameCost measureFrames(QuickFixture &fixture, int frames)
{
    fixture.waitFrames(3, 120000);
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuMs();
    fixture.waitFrames(frames, 600000);
    return { double(timer.nsecsElapsed()) / 1e6 / frames, (processCpuMs() - cpu) / frames };
}

// The system's one-minute load average, to state with the figures.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0.0;
}

// The fog's cost over the grid size, as a table for the README's plot (tools/plots): the
// bench grid's shape scaled by each factor (to multiples of 8 cells), with no fog (mode 0),
// the grid standing still (mode 3: the effect alone) and recomputed every frame (mode 1).
// The modes take turns for five rounds and the best round of each counts, as other work
// on the machine only ever makes a round slower. Sets the bench's grid and mode back.
void printFogCostByGridSize(QuickFixture &fixture)
{
    QObject *window = fixture.root();
    QObject *froxels = fixture.byId(QStringLiteral("froxels"));
    const char *axes[] = { "froxelWidth", "froxelHeight", "froxelDepth" };
    int benchGrid[3];
    for (int i = 0; i < 3; ++i)
        benchGrid[i] = froxels->property(axes[i]).toInt();
    const int benchMode = window->property("mode").toInt();
    std::printf("fog cost over the grid size (the bench grid's shape scaled, best of 5 rounds)\n");
    std::printf("| grid | froxels | fog frame ms | fog cost ms | grid update ms |\n|---|---:|---:|---:|---:|\n");
    for (double scale : { 0.5, 0.75, 1.0, 1.25, 1.5 }) {
        int grid[3];
        for (int i = 0; i < 3; ++i) {
            grid[i] = qMax(8, int(std::lround(benchGrid[i] * scale / 8)) * 8);
            froxels->setProperty(axes[i], grid[i]);
        }
        double best[4] = { 1e300, 1e300, 1e300, 1e300 };
        for (int round = 0; round < 5; ++round) {
            for (int mode : { 0, 3, 1 }) {
                window->setProperty("mode", mode);
                best[mode] = std::min(best[mode], measureFrames(fixture, 10).ms);
            }
        }
        std::printf("| %dx%dx%d | %lld | %.1f | %.1f | %.1f |\n", grid[0], grid[1], grid[2],
                    qint64(grid[0]) * grid[1] * grid[2], best[1], best[1] - best[0], best[1] - best[3]);
        std::fflush(stdout);
    }
    for (int i = 0; i < 3; ++i)
        froxels->setProperty(axes[i], benchGrid[i]);
    window->setProperty("mode", benchMode);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    qmlRegisterType<SceneTextureData>("GloamBench", 1, 0, "SceneTextureData");
    QuickFixture fixture;
    fixture.engine().rootContext()->setContextProperty("baselineShader",
                                                       QUrl::fromLocalFile(QStringLiteral(GLOAM_BASELINE_SHADER)));
    if (!fixture.load(QUrl::fromLocalFile(QStringLiteral(GLOAM_BENCH_DIR "/BenchScene.qml"))))
        return 1;
    QObject *window = fixture.root();
    auto setMode = [&](int mode) { window->setProperty("mode", mode); };

    // Every mode once first, so that no measurement includes compiling its shaders.
    for (int mode : { 0, 3, 1, 2, 4 }) {
        setMode(mode);
        fixture.waitFrames(3, 120000);
    }
    setMode(0);
    const FrameCost none = measureFrames(fixture, 20);
    setMode(3);
    const FrameCost effectOnly = measureFrames(fixture, 20);
    setMode(4);
    const FrameCost passThrough = measureFrames(fixture, 20);
    setMode(1);
    const FrameCost froxel = measureFrames(fixture, 20);
    const QImage froxelImage = fixture.grab();
    // The same fog with self-shadowing at its default steps: the cost of the switch.
    window->setProperty("selfShadowing", true);
    const FrameCost froxelSelfShadowed = measureFrames(fixture, 20);
    window->setProperty("selfShadowing", false);
    setMode(2);
    const FrameCost baseline = measureFrames(fixture, 4);
    const QImage baselineImage = fixture.grab();
    // The same with the spots and the sun casting shadows, on the surfaces (the engine's maps
    // and filtered shadows) and in the fog (the injection reading those maps).
    window->setProperty("shadows", true);
    setMode(0);
    const FrameCost noneShadowed = measureFrames(fixture, 20);
    setMode(1);
    const FrameCost froxelShadowed = measureFrames(fixture, 20);
    window->setProperty("shadows", false);

    double difference = 0.0;
    int samples = 0;
    for (int y = 0; y < froxelImage.height(); y += 4) {
        for (int x = 0; x < froxelImage.width(); x += 4) {
            const QVector4D d = pixels::at(froxelImage, { x, y }) - pixels::at(baselineImage, { x, y });
            difference += (std::abs(d.x()) + std::abs(d.y()) + std::abs(d.z())) / 3.0;
            ++samples;
        }
    }
    const double fogCost = froxel.ms - none.ms, effectCost = effectOnly.ms - none.ms,
                 baselineCost = baseline.ms - none.ms;
    std::printf("fog at 1200x720, grid 160x96x96, 6 lights, noise drifting every frame; load average %.1f\n",
                loadAverage());
    std::printf("| what | frame ms | fog cost ms | CPU ms per frame (all threads) |\n|---|---|---|---|\n");
    std::printf("| no fog | %.1f | 0 | %.1f |\n", none.ms, none.cpuMs);
    std::printf("| froxel effect only (grid unchanged) | %.1f | %.1f | %.1f |\n", effectOnly.ms, effectCost,
                effectOnly.cpuMs);
    std::printf("| froxel fog (grid update + effect) | %.1f | %.1f | %.1f |\n", froxel.ms, fogCost, froxel.cpuMs);
    std::printf("| per-pixel ray march, 96 steps | %.1f | %.1f | %.1f |\n", baseline.ms, baselineCost, baseline.cpuMs);
    std::printf("| pass-through effect reading the depth | %.1f | %.1f | %.1f |\n", passThrough.ms,
                passThrough.ms - none.ms, passThrough.cpuMs);
    std::printf("grid update alone: %.1f ms, %.1f CPU ms\n", fogCost - effectCost, froxel.cpuMs - effectOnly.cpuMs);
    // Frame times do not add up on a software renderer whose threads run the passes side by
    // side, so the shadowed run is given whole, as its own ratio, not as a difference.
    std::printf("spots and sun casting shadows (surfaces and fog): no fog %.1f ms (%.1f CPU ms), froxel fog %.1f ms "
                "(%.1f CPU ms), fog frame / no-fog frame %.2f\n",
                noneShadowed.ms, noneShadowed.cpuMs, froxelShadowed.ms, froxelShadowed.cpuMs,
                froxelShadowed.ms / std::max(noneShadowed.ms, 1e-3));
    std::printf("mean absolute picture difference froxel vs baseline: %.4f (0..1 per channel)\n",
                difference / std::max(samples, 1));
    froxelImage.save(QStringLiteral("bench_froxel.png"));
    baselineImage.save(QStringLiteral("bench_baseline.png"));
    printFogCostByGridSize(fixture);
    // The figures compared from run to run, last and in this exact form: on the test's
    // output and, for ./dev bench, in the summary directory whose files it prints after
    // CTest's own lines. The third and the fourth: the fog with the scene's shadows, and the
    // fog effect against an effect that costs the engine the same passes, so that those are not
    // counted as the fog's; the last: the fog with self-shadowing against the same fog without.
    const QByteArray headline = QStringLiteral("fog frame / no-fog frame: %1\nbaseline / froxel fog cost: %2\n"
                                               "shadowed fog frame / no-fog frame: %3\n"
                                               "effect / pass-through effect: %4\n"
                                               "self-shadowed fog frame / fog frame: %5\n")
                                    .arg(froxel.ms / std::max(none.ms, 1e-3), 0, 'f', 2)
                                    .arg(baselineCost / std::max(fogCost, 1e-3), 0, 'f', 2)
                                    .arg(froxelShadowed.ms / std::max(noneShadowed.ms, 1e-3), 0, 'f', 2)
                                    .arg(effectOnly.ms / std::max(passThrough.ms, 1e-3), 0, 'f', 2)
                                    .arg(froxelSelfShadowed.ms / std::max(froxel.ms, 1e-3), 0, 'f', 2)
                                    .toUtf8();
    std::fputs(headline.constData(), stdout);
    std::fflush(stdout);
    if (const QString dir = qEnvironmentVariable("BENCH_SUMMARY_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/gloam.txt"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(headline);
    }
    return 0;
}

#include "bench_fog.moc"

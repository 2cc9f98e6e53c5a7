// Benchmark of the sky material in a sky viewer-like scene (1280x720): frame time per
// skybox mode with a static and a sweeping sun, and the cost of the lighting updates
// against iblSampleCount and iblRenderFrames, as ratios to a static-sun frame.
// Prints its figures; asserts nothing about time.
#include "quickfixture.h"
#include "texelreadback.h"

#include <QtCore/qelapsedtimer.h>
#include <QtTest>

// Every figure is taken on the one scene loaded in initTestCase(), so each table puts the property
// it varies back to its default before the next one starts.
class SkyMaterialBenchmark : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void frameTimes();

private:
    double msPerFrame(int frames = 40);
    void set(const char *name, const QVariant &v) { m_sky->setProperty(name, v); }

    QuickFixture m_fixture;
    QObject *m_sky = nullptr;
};

// The ten frames at the end keep loading and the first rendering out of the baseline.
void SkyMaterialBenchmark::initTestCase()
{
    QVERIFY(m_fixture.load(QUrl(QStringLiteral("qrc:/skybench/ViewerScene.qml"))));
    m_sky = m_fixture.root()->findChild<QObject *>("sky");
    QVERIFY(m_sky && extkit::testing::renderCount(m_sky) >= 0);
    QVERIFY(m_fixture.waitFrames(10));
}

// Mean wall time over `frames` frames, with the settling frames outside the timer: 40 frames in
// 640 ms give 16 ms.
double SkyMaterialBenchmark::msPerFrame(int frames)
{
    m_fixture.waitFrames(8);   // settle after a change
    QElapsedTimer t;
    t.start();
    m_fixture.waitFrames(frames, 120000);
    return double(t.nsecsElapsed()) / 1e6 / frames;
}

void SkyMaterialBenchmark::frameTimes()
{
    QObject *root = m_fixture.root();
    auto sweep = [&](bool on) { root->setProperty("sweeping", on); };
    // The index is the skyboxMode value, so the order matters; 1, ScreenSpaceFull, is the mode of
    // the baseline.
    const char *modes[] = { "Cubemap", "ScreenSpaceFull", "ScreenSpaceHalf", "ScreenSpaceQuarter" };

    sweep(false);
    set("skyboxMode", 1);
    // The divisor of the "ratio to base" columns, so it is measured first, with the sun still and
    // the defaults in place.
    const double base = msPerFrame();
    qInfo("static sun, defaults (ScreenSpaceFull, 128, 64 samples, 4 frames): %.2f ms/frame", base);
    sweep(true);
    const double sweepDefault = msPerFrame();
    qInfo("sweeping sun, defaults: %.2f ms/frame, %.2f x static", sweepDefault, sweepDefault / base);
    set("iblSampleCount", 128);
    const double sweepViewer = msPerFrame();
    qInfo("sweeping sun, defaults with iblSampleCount 128 (the sky viewer's): %.2f ms/frame, %.2f x static",
          sweepViewer, sweepViewer / base);
    set("iblSampleCount", 64);
    sweep(false);

    qInfo("%-20s %10s %10s %12s %12s", "skybox mode", "static ms", "sweep ms", "static/base", "sweep/static");
    // Static before sweeping in each mode: s / base compares the modes' own cost, w / s what the
    // moving sun adds within one. Mode 1 repeats the baseline setup, so its static ratio should be
    // near 1, and its distance from 1 shows the noise of a run.
    for (int mode = 0; mode < 4; ++mode) {
        set("skyboxMode", mode);
        sweep(false);
        const double s = msPerFrame();
        sweep(true);
        const double w = msPerFrame();
        qInfo("%-20s %10.2f %10.2f %12.2f %12.2f", modes[mode], s, w, s / base, w / s);
    }
    set("skyboxMode", 1);

    qInfo("%-24s %10s %14s", "sweeping, iblSampleCount", "ms", "ratio to base");
    for (int samples : { 16, 64, 128, 256 }) {
        set("iblSampleCount", samples);
        sweep(true);
        const double w = msPerFrame();
        qInfo("%-24d %10.2f %14.2f", samples, w, w / base);
    }
    set("iblSampleCount", 64);

    qInfo("%-24s %10s %14s", "sweeping, iblRenderFrames", "ms", "ratio to base");
    // 0 puts all steps of a lighting update into one frame; larger values spread the same steps
    // over more frames.
    for (int frames : { 0, 1, 3, 6 }) {
        set("iblRenderFrames", frames);
        sweep(true);
        const double w = msPerFrame();
        qInfo("%-24d %10.2f %14.2f", frames, w, w / base);
    }
    set("iblRenderFrames", 4);

    qInfo("%-24s %10s %14s", "sweeping, radianceMapSize", "ms", "ratio to base");
    // Sample count and frame spread are back at 64 and 4 here, so the rows differ by map size
    // alone.
    for (int size : { 64, 128, 256, 512, 1024 }) {
        set("radianceMapSize", size);
        sweep(true);
        const double w = msPerFrame();
        qInfo("%-24d %10.2f %14.2f", size, w, w / base);
    }
    set("radianceMapSize", 128);
    sweep(false);
}

QTEST_MAIN(SkyMaterialBenchmark)
#include "bench_skymaterial.moc"

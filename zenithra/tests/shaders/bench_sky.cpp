// Benchmark of the sky shaders in the sky viewer's real window (1280 x 720, main.qml) on the
// test display's renderer: the cost of the two tables (sun still, sun moving, medium
// changing) and of a frame with the clouds off and on in each skybox mode at the default
// settings. Prints milliseconds per frame, medians of several runs (benchframes.h). (The
// tables alone are measured by bench_skytables.cpp, in a process and window of their own.)
//
// The sun and the wind move at a fixed pace, a step per frame as the program moves them at
// 30 frames a second, instead of by the program's own animations, which step by the time a
// frame took: the lighting's lag bound hurries more frames the further the sky moves
// between two frames, so with the animations a slower run did more work per frame, and
// the figures followed the machine's pace.
#include "benchframes.h"
#include "quickfixture.h"

#include <texelreadback.h>
#include "skymaterial.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QQuickItem>
#include <QtTest>
#include <functional>

namespace {

constexpr double paceFramesPerSecond = 30;

QObject *providerOf(QObject *texture)
{
    return texture ? texture->property("textureProvider").value<QObject *>() : nullptr;
}

// The pane's switch with `text`.
QObject *switchOf(QObject *pane, const QString &text)
{
    for (QObject *o : pane->findChildren<QObject *>())
        if (o->property("text").toString() == text && o->metaObject()->indexOfProperty("checked") >= 0)
            return o;
    return nullptr;
}

} // namespace

class SkyBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sunSweep();
    void cloudsPerSkyboxMode();
    void tables();
    void cleanupTestCase();

private:
    // The sun and the wind at the fixed pace in frame i of a run (i = -1: where every run
    // starts): the sun as the sweep moves it through the zenith, where it is fastest, the
    // wind at the pane's speeds from an offset of half a minute of wind.
    void setPace(int i, bool wind);

    QStringList m_summary;   // the headline ratios, printed last (see cleanupTestCase)
    QuickFixture m_fixture;
    QObject *m_sky = nullptr;
    QObject *m_sun = nullptr;
    QObject *m_sunAnimator = nullptr;
    QObject *m_pane = nullptr;
};

void SkyBenchmark::initTestCase()
{
    QVERIFY(m_fixture.load(QUrl(QStringLiteral("qrc:/main.qml"))));
    QVERIFY(m_fixture.waitFrames(5));
    m_sky = m_fixture.byId(QStringLiteral("advancedSky"));
    m_sun = m_fixture.byId(QStringLiteral("sun"));
    m_sunAnimator = m_fixture.byId(QStringLiteral("sunAnimator"));
    m_pane = m_fixture.byId(QStringLiteral("settingsPane"));
    QVERIFY(m_sky && m_sun && m_sunAnimator && m_pane);
}

void SkyBenchmark::setPace(int i, bool wind)
{
    const double frameS = 1.0 / paceFramesPerSecond;
    // The sweep's angle is -90 + 90 sin(phase) degrees, its phase advancing at
    // sunSweepSpeed radians a second.
    const double degPerFrame = 90.0 * m_pane->property("sunSweepSpeed").toDouble() * frameS;
    m_sun->setProperty("eulerRotation", QVector3D(float(-60.0 - degPerFrame * (i + 1)), 0, 0));
    if (!wind)
        return;
    const double seconds = 30.0 + (i + 1) * frameS;
    const double kmPerS = 0.1;   // along world x; 0.3 of it along z, 0.05 of it in noise tiles
    m_sky->setProperty("cloudWindOffset", QVector2D(float(kmPerS * seconds), float(kmPerS * 0.3 * seconds)));
    m_sky->setProperty("cloudTimeOffset", kmPerS * 0.05 * seconds);
}

// The sun paused, then turned by hand every frame, then the medium changed every frame.
void SkyBenchmark::tables()
{
    QObject *skyView = providerOf(m_sky->property("skytextureBuffer").value<QObject *>());
    QObject *transmittance
        = skyView ? providerOf(skyView->property("transmittanceBuffer").value<QObject *>()) : nullptr;
    QVERIFY(skyView && transmittance);
    auto renders = [&] {
        return std::make_pair(extkit::testing::renderCount(transmittance), extkit::testing::renderCount(skyView));
    };
    m_sunAnimator->setProperty("running", false);
    const FrameRuns runs;

    const auto start = renders();
    const double still = msPerFrame(m_fixture, runs, [](int) {});
    const auto afterStill = renders();
    const double moving = msPerFrame(m_fixture, runs, [&](int i) {
        m_sun->setProperty("eulerRotation", QVector3D(-30.0f - 0.05f * i, 0, 0));
    });
    const auto afterMoving = renders();
    const double medium
        = msPerFrame(m_fixture, runs, [&](int i) { m_sky->setProperty("aerosolTurbidity", 1.0 + 1e-4 * (i & 1)); });
    const auto afterMedium = renders();
    m_sky->setProperty("aerosolTurbidity", 1.0);
    m_sunAnimator->setProperty("running", true);

    qInfo("sun still: %.1f ms per frame; table renders: transmittance %lld, sky-view %lld", still,
          afterStill.first - start.first, afterStill.second - start.second);
    qInfo("sun moving: %.1f ms per frame (+%.1f); table renders: transmittance %lld, sky-view %lld", moving,
          moving - still, afterMoving.first - afterStill.first, afterMoving.second - afterStill.second);
    qInfo("medium changing: %.1f ms per frame (+%.1f); table renders: transmittance %lld, sky-view %lld", medium,
          medium - still, afterMedium.first - afterMoving.first, afterMedium.second - afterMoving.second);
}

// The sun still against the sun moving at the fixed pace (the pane's "Animate sun" off in
// both: the bench moves it). Frames in multiples of iblRenderFrames, so that each run holds
// whole lighting updates.
void SkyBenchmark::sunSweep()
{
    FrameRuns runs;
    runs.frames = 4 * qMax(1, m_sky->property("iblRenderFrames").toInt());
    m_pane->setProperty("animateSun", false);
    double stillCpu = 0, movingCpu = 0, movingUnlitCpu = 0;
    const double still = msPerFrame(
        m_fixture, runs,
        [&](int i) {
            if (i < 0)
                setPace(-1, false);
        },
        &stillCpu);
    const auto sweep = [&](int i) { setPace(i, false); };
    const double moving = msPerFrame(m_fixture, runs, sweep, &movingCpu);
    // What the moving sun costs besides the lighting: the sky-view table and the view's
    // own re-rendering (a still view is only composited).
    m_sky->setProperty("enableIBL", false);
    const double movingUnlit = msPerFrame(m_fixture, runs, sweep, &movingUnlitCpu);
    m_sky->setProperty("enableIBL", true);
    m_pane->setProperty("animateSun", true);
    qInfo("sun still %.1f ms, sun moving %.1f ms per frame (%.1f ms of it without image-based lighting)", still, moving,
          movingUnlit);
    qInfo("processor time per frame: sun still %.1f ms, sun moving %.1f ms, without image-based lighting %.1f ms",
          stillCpu, movingCpu, movingUnlitCpu);
    m_summary << QStringLiteral("sun moving / sun still: %1").arg(moving / still, 0, 'f', 2);
}

// Default settings, the sun sweeping and the wind blowing at the fixed pace: each mode with
// the clouds off, then on. The first frames after a switch march every pixel (no history
// yet); each run's settling frames cover them.
void SkyBenchmark::cloudsPerSkyboxMode()
{
    const QMetaEnum modes = QMetaEnum::fromType<compat::CompatSkyMaterial::SkyboxMode>();
    const int initialMode = m_sky->property("skyboxMode").toInt();
    QObject *wind = switchOf(m_pane, QStringLiteral("Animate wind"));
    QVERIFY(wind);
    wind->setProperty("checked", false);
    m_pane->setProperty("animateSun", false);
    FrameRuns runs;
    runs.frames = 12;
    const auto pace = [&](int i) { setPace(i, true); };
    double cloudCostMs[4] = {};   // the clouds' own cost per frame: on minus off
    for (int mode = 0; mode < 4; ++mode) {
        m_sky->setProperty("skyboxMode", mode);
        m_sky->setProperty("cloudsEnabled", false);
        double clearCpu = 0, cloudyCpu = 0;
        const double clear = msPerFrame(m_fixture, runs, pace, &clearCpu);
        m_sky->setProperty("cloudsEnabled", true);
        const double cloudy = msPerFrame(m_fixture, runs, pace, &cloudyCpu);
        const char *name = modes.valueToKey(mode);
        cloudCostMs[mode] = cloudy - clear;
        qInfo("%-18s clouds off %7.1f ms, on %7.1f ms per frame: ratio %.2f (processor time %.1f and %.1f ms)", name,
              clear, cloudy, cloudy / clear, clearCpu, cloudyCpu);
        if (mode != compat::CompatSkyMaterial::Cubemap)
            m_summary
                << QStringLiteral("clouds on / off, %1: %2").arg(QLatin1String(name)).arg(cloudy / clear, 0, 'f', 2);
    }
    using Mode = compat::CompatSkyMaterial::SkyboxMode;
    const double full = cloudCostMs[Mode::ScreenSpaceFull];
    qInfo("clouds' own cost per frame: full %.1f ms, half %.1f ms, quarter %.1f ms", full,
          cloudCostMs[Mode::ScreenSpaceHalf], cloudCostMs[Mode::ScreenSpaceQuarter]);
    m_summary << QStringLiteral("clouds cost Half / Full: %1").arg(cloudCostMs[Mode::ScreenSpaceHalf] / full, 0, 'f', 2)
              << QStringLiteral("clouds cost Quarter / Full: %1")
                     .arg(cloudCostMs[Mode::ScreenSpaceQuarter] / full, 0, 'f', 2);
    m_sky->setProperty("cloudsEnabled", false);
    m_sky->setProperty("skyboxMode", initialMode);
    m_pane->setProperty("animateSun", true);
    wind->setProperty("checked", true);
}

// The headline lines: on the test's output and, for ./dev bench, in the summary directory
// whose files it prints after CTest's own lines.
void SkyBenchmark::cleanupTestCase()
{
    for (const QString &line : std::as_const(m_summary))
        qInfo("%s", qPrintable(line));
    const QString dir = qEnvironmentVariable("BENCH_SUMMARY_DIR");
    if (dir.isEmpty() || m_summary.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/zenithra_sky.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write((m_summary.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

QTEST_MAIN(SkyBenchmark)
#include "bench_sky.moc"

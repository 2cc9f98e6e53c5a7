// Benchmark of the sky shaders in the sky viewer's real window (1280 x 720, main.qml) on the
// test display's renderer: the cost of the two tables (sun still, sun moving, medium
// changing) and of a frame with the clouds off and on in each skybox mode at the default
// settings. Prints milliseconds per frame, the best of three runs. (The tables alone are
// measured by bench_skytables.cpp, in a process and window of their own.)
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

QObject *providerOf(QObject *texture)
{
    return texture ? texture->property("textureProvider").value<QObject *>() : nullptr;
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
    QStringList m_summary;   // the headline ratios, printed last (see cleanupTestCase)
    QuickFixture m_fixture;
    QObject *m_sky = nullptr;
    QObject *m_sun = nullptr;
    QObject *m_sunAnimator = nullptr;
};

void SkyBenchmark::initTestCase()
{
    QVERIFY(m_fixture.load(QUrl(QStringLiteral("qrc:/main.qml"))));
    QVERIFY(m_fixture.waitFrames(5));
    m_sky = m_fixture.byId(QStringLiteral("advancedSky"));
    m_sun = m_fixture.byId(QStringLiteral("sun"));
    m_sunAnimator = m_fixture.byId(QStringLiteral("sunAnimator"));
    QVERIFY(m_sky && m_sun && m_sunAnimator);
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
    const int frames = 20;

    const auto start = renders();
    const double still = msPerFrame(m_fixture, frames, [](int) {});
    const auto afterStill = renders();
    const double moving = msPerFrame(m_fixture, frames, [&](int i) {
        m_sun->setProperty("eulerRotation", QVector3D(-30.0f - 0.05f * i, 0, 0));
    });
    const auto afterMoving = renders();
    const double medium
        = msPerFrame(m_fixture, frames, [&](int i) { m_sky->setProperty("aerosolTurbidity", 1.0 + 1e-4 * (i & 1)); });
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

// The program's defaults ("Animate sun" on) against the sun paused from the pane. Frames
// in multiples of iblRenderFrames, so that each run holds whole lighting updates.
void SkyBenchmark::sunSweep()
{
    QObject *pane = m_fixture.byId(QStringLiteral("settingsPane"));
    QVERIFY(pane);
    const int frames = 6 * qMax(1, m_sky->property("iblRenderFrames").toInt());
    pane->setProperty("animateSun", false);
    double stillCpu = 0, movingCpu = 0, movingUnlitCpu = 0;
    const double still = msPerFrame(m_fixture, frames, [](int) {}, &stillCpu);
    pane->setProperty("animateSun", true);
    const double moving = msPerFrame(m_fixture, frames, [](int) {}, &movingCpu);
    // What the moving sun costs besides the lighting: the sky-view table and the view's
    // own re-rendering (a still view is only composited).
    m_sky->setProperty("enableIBL", false);
    const double movingUnlit = msPerFrame(m_fixture, frames, [](int) {}, &movingUnlitCpu);
    m_sky->setProperty("enableIBL", true);
    qInfo("sun still %.1f ms, sun moving %.1f ms per frame (%.1f ms of it without image-based lighting)", still, moving,
          movingUnlit);
    qInfo("processor time per frame: sun still %.1f ms, sun moving %.1f ms, without image-based lighting %.1f ms",
          stillCpu, movingCpu, movingUnlitCpu);
    m_summary << QStringLiteral("sun moving / sun still: %1").arg(moving / still, 0, 'f', 2);
}

// Default settings, sun sweeping: each mode with the clouds off, then on. The first frames
// after a switch march every pixel (no history yet); msPerFrame's warm-up frames cover them.
void SkyBenchmark::cloudsPerSkyboxMode()
{
    const QMetaEnum modes = QMetaEnum::fromType<compat::CompatSkyMaterial::SkyboxMode>();
    const int initialMode = m_sky->property("skyboxMode").toInt();
    double cloudCostMs[4] = {};   // the clouds' own cost per frame: on minus off
    for (int mode = 0; mode < 4; ++mode) {
        m_sky->setProperty("skyboxMode", mode);
        m_sky->setProperty("cloudsEnabled", false);
        double clearCpu = 0, cloudyCpu = 0;
        const double clear = msPerFrame(m_fixture, 12, [](int) {}, &clearCpu);
        m_sky->setProperty("cloudsEnabled", true);
        const double cloudy = msPerFrame(m_fixture, 12, [](int) {}, &cloudyCpu);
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

// Benchmark of the two sky tables alone, in a 64 x 64 test window that shows nothing else:
// a sun direction set on the sky-view provider re-renders only that table; a medium
// parameter set on the transmittance provider re-renders it and then the sky-view table that
// reads it. Prints milliseconds per render (wall and processor time), medians of runs of 30
// frames (benchframes.h).
#include "benchframes.h"
#include "skyscene.h"

#include <texelreadback.h>

#include <QtTest>

class SkyTablesBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void tablesAlone();
};

void SkyTablesBenchmark::tablesAlone()
{
    SkyScene scene;
    QVERIFY(scene.load("TablesScene.qml"));
    QObject *tables = scene.object(QStringLiteral("tables"));
    QObject *skyView = tables->property("skyView").value<QObject *>();
    QObject *transmittance = tables->property("transmittance").value<QObject *>();
    FrameRuns runs;
    runs.frames = 30;
    double stillCpu = 0, sunCpu = 0, mediumCpu = 0;
    const double still = msPerFrame(scene.fixture(), runs, [](int) {}, &stillCpu);
    const qint64 skyViewRenders = extkit::testing::renderCount(skyView);
    const double sun = msPerFrame(
        scene.fixture(), runs,
        [&](int i) { skyView->setProperty("sunDirection", QVector3D(0, 0.8f, 0.6f + 1e-4f * (i & 1)).normalized()); },
        &sunCpu);
    const qint64 skyViewRendersForSun = extkit::testing::renderCount(skyView) - skyViewRenders;
    const qint64 transmittanceRenders = extkit::testing::renderCount(transmittance);
    const double medium = msPerFrame(
        scene.fixture(), runs, [&](int i) { transmittance->setProperty("aerosolTurbidity", 1.0 + 1e-4 * (i & 1)); },
        &mediumCpu);
    const qint64 transmittanceRendersForMedium = extkit::testing::renderCount(transmittance) - transmittanceRenders;
    qInfo("frame %.2f ms; sky-view table %.2f ms (%lld renders); transmittance table %.2f ms (%lld renders)", still,
          sun - still, skyViewRendersForSun, medium - sun, transmittanceRendersForMedium);
    qInfo("processor time: frame %.2f ms; sky-view table %.2f ms; transmittance table %.2f ms", stillCpu,
          sunCpu - stillCpu, mediumCpu - sunCpu);
}

QTEST_MAIN(SkyTablesBenchmark)
#include "bench_skytables.moc"

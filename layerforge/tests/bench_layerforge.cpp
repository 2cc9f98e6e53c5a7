// Frame time of the deferred pass graph (the real Main) against the same scene drawn by
// the engine's forward passes (fixtures/ForwardScene.qml), with 1, 8 and 32 point lights
// added to each (fixtures/BenchLights.qml), measured in one run, one light count at a
// time for both paths so that both see the same machine state. Prints a table. The
// engine evaluates at most 16 lights per shader, in either path. LAYERFORGE_BENCH_LIGHTS
// (a comma-separated list of counts, 1 to 64) measures other counts, for the README's plot
// of the cost over the light count (./dev plots).
#include "quickfixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QSurfaceFormat>
#include <QtTest>

namespace {

constexpr int warmUpFrames = 5;
constexpr int measuredFrames = 20;
constexpr int rounds = 5;

// The light counts to measure: LAYERFORGE_BENCH_LIGHTS, else 1, 8 and 32. Empty when the
// variable holds anything but counts from 1 to 64 (four times the lights the engine
// evaluates per shader: more only adds run time).
QList<int> lightCounts()
{
    const QString text = qEnvironmentVariable("LAYERFORGE_BENCH_LIGHTS");
    if (text.isEmpty())
        return { 1, 8, 32 };
    QList<int> counts;
    for (const QString &item : text.split(u',')) {
        bool ok = false;
        const int count = item.trimmed().toInt(&ok);
        if (!ok || count < 1 || count > 64)
            return {};
        counts.append(count);
    }
    return counts;
}

// Mean wall-clock time per presented frame over `measuredFrames`, in milliseconds. Both
// scenes animate, so every frame is rendered anew.
double msPerFrame(QuickFixture &fixture)
{
    if (!fixture.waitFrames(warmUpFrames, 120000))
        return -1.0;
    QElapsedTimer timer;
    timer.start();
    if (!fixture.waitFrames(measuredFrames, 120000))
        return -1.0;
    return double(timer.nsecsElapsed()) / 1e6 / measuredFrames;
}

} // namespace

class DeferredBenchmark : public QObject
{
    Q_OBJECT

private slots:
    void deferredAgainstForward()
    {
        const QList<int> counts = lightCounts();
        QVERIFY2(!counts.isEmpty(),
                 qPrintable(QStringLiteral("LAYERFORGE_BENCH_LIGHTS is '%1', not a list of counts from 1 to 64")
                                .arg(qEnvironmentVariable("LAYERFORGE_BENCH_LIGHTS"))));
        QuickFixture deferred;
        QVERIFY(deferred.loadFromModule("Example", "Main"));
        QObject *view = deferred.byId(QStringLiteral("view3D"));
        QVERIFY(view);
        QQmlComponent lightsComponent(&deferred.engine(), QUrl(QStringLiteral("qrc:/fixtures/BenchLights.qml")));
        QObject *deferredLights = lightsComponent.create();
        QVERIFY2(deferredLights, qPrintable(lightsComponent.errorString()));
        deferredLights->setParent(view);
        QVERIFY(deferredLights->setProperty("parent", view->property("scene")));

        QuickFixture forward;
        QVERIFY(forward.load(QUrl(QStringLiteral("qrc:/fixtures/ForwardScene.qml"))));
        forward.root()->setProperty("animated", true);

        std::printf("\n| point lights | deferred ms/frame | forward ms/frame | deferred / forward |\n");
        std::printf("|---:|---:|---:|---:|\n");
        for (int count : counts) {
            deferredLights->setProperty("count", count);
            forward.root()->setProperty("pointLightCount", count);
            // Only the measured window is shown, so the other one does not render
            // meanwhile. The two paths take turns; the best round of each counts, as
            // other work on the machine only ever makes a round slower.
            double deferredMs = 1e9, forwardMs = 1e9;
            for (int round = 0; round < rounds; ++round) {
                forward.window()->hide();
                deferred.window()->show();
                deferredMs = qMin(deferredMs, msPerFrame(deferred));
                deferred.window()->hide();
                forward.window()->show();
                forwardMs = qMin(forwardMs, msPerFrame(forward));
            }
            QVERIFY(deferredMs > 0.0 && forwardMs > 0.0);
            std::printf("| %d | %.1f | %.1f | %.2f |\n", count, deferredMs, forwardMs, deferredMs / forwardMs);
            std::fflush(stdout);
        }
    }
};

// Frames are presented without waiting for the display's refresh, so that a frame's time
// is its rendering cost and not a multiple of the refresh interval.
int main(int argc, char *argv[])
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    DeferredBenchmark bench;
    return QTest::qExec(&bench, argc, argv);
}
#include "bench_layerforge.moc"

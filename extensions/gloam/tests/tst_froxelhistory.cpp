// FroxelHistory: which updates of the froxel grid may reuse the previous values and how (afresh,
// reprojected, in place a share of the slices at a time), how every froxel keeps fading by
// the blend per frame, and how long a still view keeps being filled after a change.
#include "froxelhistory.h"

#include <QTest>
#include <cmath>
#include <limits>

using gloam::FogFrameData;
using gloam::FogLightData;
using gloam::FogVolumeData;
using gloam::FroxelHistory;
using Mode = FroxelHistory::Mode;
using Trigger = FroxelHistory::Trigger;

Q_DECLARE_METATYPE(FroxelHistory::Mode)

namespace {

constexpr float blend = 0.9f;

QMatrix4x4 view(float yawDeg)
{
    QMatrix4x4 m;
    m.perspective(60.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
    m.rotate(yawDeg, 0, 1, 0);
    return m;
}

FogFrameData scene()
{
    FogFrameData frame;
    frame.froxelWidth = 16;
    frame.froxelHeight = 12;
    frame.froxelDepth = 32;
    frame.temporalBlend = blend;
    FogVolumeData volume;
    volume.density = 0.5f;
    volume.color = QVector3D(1, 1, 1);
    frame.volumes = { volume };
    FogLightData light;
    light.type = FogLightData::Spot;
    light.color = QVector3D(10, 10, 10);
    light.forward = QVector3D(0, -1, 0);
    frame.lights = { light };
    return frame;
}

// The history with a scene clock that runs `stepSeconds` per update.
struct Timeline
{
    FroxelHistory history;
    double stepSeconds = FroxelHistory::blendSeconds;
    double seconds = 0.0;

    FroxelHistory::Clock clock() const { return { seconds, 0.0 }; }
    // Plans the next update without running it.
    FroxelHistory::Update next(Trigger trigger, const QMatrix4x4 &viewProjection, float temporalBlend = blend)
    {
        return history.begin(trigger, viewProjection, temporalBlend, { seconds + stepSeconds, 0.0 });
    }
    // Runs the next update and returns its plan.
    FroxelHistory::Update run(Trigger trigger, const QMatrix4x4 &viewProjection, float temporalBlend = blend)
    {
        seconds += stepSeconds;
        const FroxelHistory::Update update = history.begin(trigger, viewProjection, temporalBlend, clock());
        history.finish(trigger, update, viewProjection, temporalBlend, clock());
        return update;
    }
};

} // namespace

class FroxelHistoryTest : public QObject
{
    Q_OBJECT
private slots:
    void modeOfAnUpdate_data()
    {
        QTest::addColumn<bool>("filledBefore");
        QTest::addColumn<float>("temporalBlend");
        QTest::addColumn<float>("yawDeg");
        QTest::addColumn<int>("trigger");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("stride");
        QTest::newRow("first update") << false << blend << 0.0f << int(Trigger::Change) << Mode::Fresh << 1;
        QTest::newRow("blend off") << true << 0.0f << 0.0f << int(Trigger::Change) << Mode::Fresh << 1;
        QTest::newRow("camera turned") << true << blend << 6.0f << int(Trigger::Change) << Mode::Reproject << 1;
        QTest::newRow("still view, fog changing")
            << true << blend << 0.0f << int(Trigger::Change) << Mode::InPlace << FroxelHistory::stillSliceStride;
        QTest::newRow("still view, settling") << true << blend << 0.0f << int(Trigger::Settle) << Mode::InPlace << 1;
    }
    void modeOfAnUpdate()
    {
        QFETCH(bool, filledBefore);
        QFETCH(float, temporalBlend);
        QFETCH(float, yawDeg);
        QFETCH(int, trigger);
        QFETCH(Mode, mode);
        QFETCH(int, stride);
        Timeline timeline;
        if (filledBefore)
            timeline.run(Trigger::Change, view(0), temporalBlend);
        const FroxelHistory::Update update = timeline.next(Trigger(trigger), view(yawDeg), temporalBlend);
        QCOMPARE(update.mode, mode);
        QCOMPARE(update.sliceStride, stride);
        // Whatever share of the slices an update evaluates, a froxel's history fades by the
        // blend per 60th of a second: w = b^stride for a slice evaluated every stride-th
        // update of a clock running at 60 updates per second.
        const double perFrame = mode == Mode::Fresh ? 0.0 : std::pow(double(update.historyWeight), 1.0 / stride);
        QVERIFY2(std::abs(perFrame - (mode == Mode::Fresh ? 0.0 : double(temporalBlend))) < 1e-6,
                 qPrintable(QString::number(perFrame)));
    }

    // A still view of changing fog: in every run of stillSliceStride updates each slice is
    // evaluated exactly once (a slice left out would keep old light for ever), and a froxel's
    // samples are consecutive points of the jitter's sequence (a sequence strided by the
    // updates would confine them to a part of the cell).
    void stillViewEvaluatesEverySliceInTurn()
    {
        Timeline timeline;
        timeline.run(Trigger::Change, view(0));
        const int depth = 30; // not a multiple of the stride
        QList<int> evaluated(depth, 0);
        QList<QVector3D> samplesOfSlice0;
        for (int update = 0; update < 16 * FroxelHistory::stillSliceStride; ++update) {
            const FroxelHistory::Update plan = timeline.run(Trigger::Change, view(0));
            QCOMPARE(plan.mode, Mode::InPlace);
            int slices = 0;
            for (int s = plan.firstSlice; s < depth; s += plan.sliceStride, ++slices) {
                ++evaluated[s];
                if (s == 0)
                    samplesOfSlice0.append(plan.jitter);
            }
            QCOMPARE(slices, plan.slices(depth));
            if ((update + 1) % FroxelHistory::stillSliceStride == 0) {
                for (int s = 0; s < depth; ++s)
                    QCOMPARE(evaluated[s], (update + 1) / FroxelHistory::stillSliceStride);
            }
        }
        QCOMPARE(samplesOfSlice0.size(), 16);
        for (qsizetype i = 0; i < samplesOfSlice0.size(); ++i)
            QCOMPARE(samplesOfSlice0[i], FroxelHistory::jitter(quint64(i + 1)));
        // 16 consecutive points of base 2 fall in each eighth of the cell twice.
        QList<int> eighths(8, 0);
        for (const QVector3D &p : samplesOfSlice0)
            ++eighths[int(p.x() * 8.0f)];
        QCOMPARE(eighths, QList<int>(8, 2));
    }

    // After a change the grid is filled on in frames without changes until a blend of weight b
    // leaves less than 1 % of the change's first sample (44 updates at 0.9), then stops; a
    // change in between starts the count again.
    void stillViewSettlesAndStops_data()
    {
        QTest::addColumn<float>("temporalBlend");
        QTest::newRow("0.9") << 0.9f;
        QTest::newRow("0.5") << 0.5f;
        QTest::newRow("0.99") << 0.99f;
        QTest::newRow("off") << 0.0f;
    }
    void stillViewSettlesAndStops()
    {
        QFETCH(float, temporalBlend);
        Timeline timeline;
        timeline.run(Trigger::Change, view(0), temporalBlend);
        for (int i = 0; i < 5; ++i)
            timeline.run(Trigger::Settle, view(0), temporalBlend);
        timeline.run(Trigger::Change, view(0), temporalBlend);
        int settles = 0;
        for (; timeline.history.settling() && settles < 10000; ++settles)
            timeline.run(Trigger::Settle, view(0), temporalBlend);
        QVERIFY(!timeline.history.settling());
        if (temporalBlend == 0.0f) {
            QCOMPARE(settles, 0);
            return;
        }
        QVERIFY2(std::pow(double(temporalBlend), settles) < 0.01, qPrintable(QString::number(settles)));
        QVERIFY2(std::pow(double(temporalBlend), settles - 1) >= 0.01, qPrintable(QString::number(settles)));
    }

    // A light that jumps (turned by hand) makes the next update evaluate every slice, so that the
    // history's clamp takes its old light out of the whole grid at once; one that drifts (an
    // animation's small steps) keeps the still view's share of the slices.
    void jumpingLightUpdatesTheWholeGrid_data()
    {
        QTest::addColumn<float>("turnDeg");
        QTest::addColumn<float>("moveUnits");
        QTest::addColumn<int>("stride");
        QTest::newRow("turned by 2 degrees") << 2.0f << 0.0f << FroxelHistory::stillSliceStride;
        QTest::newRow("turned by 20 degrees") << 20.0f << 0.0f << 1;
        QTest::newRow("moved by 5 units") << 0.0f << 5.0f << FroxelHistory::stillSliceStride;
        QTest::newRow("moved by 500 units") << 0.0f << 500.0f << 1;
    }
    void jumpingLightUpdatesTheWholeGrid()
    {
        QFETCH(float, turnDeg);
        QFETCH(float, moveUnits);
        QFETCH(int, stride);
        FogFrameData before = scene();
        before.farPlane = 4000.0f;
        FogFrameData after = before;
        QMatrix4x4 turn;
        turn.rotate(turnDeg, 1, 0, 0);
        after.lights[0].forward = turn.map(before.lights[0].forward);
        after.lights[0].position += QVector3D(moveUnits, 0, 0);
        Timeline timeline;
        timeline.run(Trigger::Change, view(0));
        timeline.history.inputsChanged(before, after);
        QCOMPARE(timeline.run(Trigger::Change, view(0)).sliceStride, stride);
        // Only the update right after the jump.
        QCOMPARE(timeline.next(Trigger::Change, view(0)).sliceStride, FroxelHistory::stillSliceStride);
    }

    // A change made by hand starts afresh, motion keeps the history.
    void inputChangesThatDropTheHistory_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("light moves") << 0 << true;
        QTest::newRow("light turns") << 1 << true;
        QTest::newRow("noise drifts") << 2 << true;
        QTest::newRow("volume moves") << 3 << true;
        QTest::newRow("light recoloured") << 4 << false;
        QTest::newRow("light switched off") << 5 << false;
        QTest::newRow("density changed") << 6 << false;
        QTest::newRow("grid resized") << 7 << false;
        QTest::newRow("depth mapping changed") << 8 << false;
        QTest::newRow("shadow switched") << 9 << false;
        QTest::newRow("self-shadowing switched on") << 10 << false;
    }
    void inputChangesThatDropTheHistory()
    {
        QFETCH(int, change);
        QFETCH(bool, kept);
        const FogFrameData before = scene();
        FogFrameData after = before;
        QMatrix4x4 moved;
        moved.translate(10, 0, 0);
        switch (change) {
        case 0: after.lights[0].position += QVector3D(5, 0, 0); break;
        case 1: after.lights[0].forward = QVector3D(0, -1, 0.2f).normalized(); break;
        case 2: after.volumes[0].noiseOffset += QVector3D(0.4f, 0, 0); break;
        case 3: after.volumes[0].localFromScene = moved; break;
        case 4: after.lights[0].color = QVector3D(10, 0, 0); break;
        case 5: after.lights.clear(); break;
        case 6: after.volumes[0].density = 2.0f; break;
        case 7: after.froxelDepth = 64; break;
        case 8: after.depthDistribution = 1.0f; break;
        case 10: after.selfShadowSteps = 8; break;
        default: break;
        }
        Timeline timeline;
        timeline.run(Trigger::Change, view(0));
        timeline.history.inputsChanged(before, after);
        if (change == 9)
            timeline.history.reset();
        QCOMPARE(timeline.next(Trigger::Change, view(0)).mode, kept ? Mode::InPlace : Mode::Fresh);
    }

    // The history fades with the time between updates, not with their number: after three
    // rounds of fog that changes in every update (a still view evaluates each slice once a
    // round) a sample of the start weighs b^(60 t) = e^(-t / τ) in every slice at 60, 6 or 144
    // updates per second, whether the whole grid is evaluated in every update (a camera that
    // moves) or a share of its slices at a time (a still view); a weight per update left
    // 0.9^12 = 28 % after 2 s at 6 per second instead of 0.9^120. While the blend settles
    // nothing moves, and each update weighs the history by b whatever time passed, so that a
    // slow renderer's still picture averages as many jittered samples as a fast one's.
    void historyFadesWithTime_data()
    {
        QTest::addColumn<double>("stepSeconds");
        QTest::addColumn<bool>("cameraMoves");
        for (double step : { 1.0 / 60.0, 1.0 / 6.0, 1.0 / 144.0 }) {
            for (bool moves : { false, true }) {
                QTest::addRow("%.0f updates per second, %s", 1.0 / step, moves ? "camera moving" : "still view")
                    << step << moves;
            }
        }
    }
    void historyFadesWithTime()
    {
        QFETCH(double, stepSeconds);
        QFETCH(bool, cameraMoves);
        Timeline timeline;
        timeline.stepSeconds = stepSeconds;
        timeline.run(Trigger::Change, view(0));
        const double start = timeline.seconds;
        // The weight left of the first sample in each slice of a grid of as many slices as
        // the stride (each standing for its phase).
        QList<double> left(FroxelHistory::stillSliceStride, 1.0);
        const int updates = 3 * FroxelHistory::stillSliceStride;
        for (int update = 0; update < updates; ++update) {
            const FroxelHistory::Update plan
                = timeline.run(Trigger::Change, view(cameraMoves ? 0.1f * float(update + 1) : 0.0f));
            QCOMPARE(plan.mode, cameraMoves ? Mode::Reproject : Mode::InPlace);
            for (int s = plan.firstSlice; s < left.size(); s += plan.sliceStride)
                left[s] *= plan.historyWeight;
        }
        const double expected = std::pow(double(blend), (timeline.seconds - start) / FroxelHistory::blendSeconds);
        for (int s = 0; s < left.size(); ++s) {
            QVERIFY2(std::abs(left[s] - expected) < 1e-4 * expected + 1e-12,
                     qPrintable(QStringLiteral("slice %1: %2 left, expected %3").arg(s).arg(left[s]).arg(expected)));
        }
        QCOMPARE(timeline.run(Trigger::Settle, view(0)).historyWeight, blend);
    }

    // The scene's clock times the updates while it runs forward; a clock that stands still or
    // runs back (a paused or restarted animation) or none at all leaves it to the wall clock.
    void timeBetweenUpdates_data()
    {
        const double none = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<double>("sceneBefore");
        QTest::addColumn<double>("sceneNow");
        QTest::addColumn<double>("seconds");
        QTest::newRow("scene clock runs") << 10.0 << 10.25 << 0.25;
        QTest::newRow("scene clock stands") << 10.0 << 10.0 << 0.5;
        QTest::newRow("scene clock restarts") << 99.9 << 0.05 << 0.5;
        QTest::newRow("no scene clock") << none << none << 0.5;
        QTest::newRow("scene clock set since") << none << 3.0 << 0.5;
    }
    void timeBetweenUpdates()
    {
        QFETCH(double, sceneBefore);
        QFETCH(double, sceneNow);
        QFETCH(double, seconds);
        // The wall clock ran half a second.
        QCOMPARE(FroxelHistory::secondsBetween({ sceneBefore, 7.0 }, { sceneNow, 7.5 }), seconds);
    }
};

QTEST_MAIN(FroxelHistoryTest)
#include "tst_froxelhistory.moc"

// FroxelHistory: which updates of the froxel grid may reuse the previous values and how (afresh,
// reprojected, in place a share of the slices at a time), how every froxel keeps fading by
// the blend per frame, and how long a still view keeps being filled after a change.
#include "froxelhistory.h"

#include <QTest>
#include <cmath>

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

// Runs one update and returns its plan.
FroxelHistory::Update run(FroxelHistory &history, Trigger trigger, const QMatrix4x4 &viewProjection,
                          float temporalBlend = blend)
{
    const FroxelHistory::Update update = history.begin(trigger, viewProjection, temporalBlend);
    history.finish(trigger, update, viewProjection, temporalBlend);
    return update;
}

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
        FroxelHistory history;
        if (filledBefore)
            run(history, Trigger::Change, view(0), temporalBlend);
        const FroxelHistory::Update update = history.begin(Trigger(trigger), view(yawDeg), temporalBlend);
        QCOMPARE(update.mode, mode);
        QCOMPARE(update.sliceStride, stride);
        // Whatever share of the slices an update evaluates, a froxel's history fades by the
        // blend per frame: w = b^stride for a slice evaluated every stride-th update.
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
        FroxelHistory history;
        run(history, Trigger::Change, view(0));
        const int depth = 30; // not a multiple of the stride
        QList<int> evaluated(depth, 0);
        QList<QVector3D> samplesOfSlice0;
        for (int update = 0; update < 16 * FroxelHistory::stillSliceStride; ++update) {
            const FroxelHistory::Update plan = run(history, Trigger::Change, view(0));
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
        FroxelHistory history;
        run(history, Trigger::Change, view(0), temporalBlend);
        for (int i = 0; i < 5; ++i)
            run(history, Trigger::Settle, view(0), temporalBlend);
        run(history, Trigger::Change, view(0), temporalBlend);
        int settles = 0;
        for (; history.settling() && settles < 10000; ++settles)
            run(history, Trigger::Settle, view(0), temporalBlend);
        QVERIFY(!history.settling());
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
        FroxelHistory history;
        run(history, Trigger::Change, view(0));
        history.inputsChanged(before, after);
        QCOMPARE(run(history, Trigger::Change, view(0)).sliceStride, stride);
        // Only the update right after the jump.
        QCOMPARE(history.begin(Trigger::Change, view(0), blend).sliceStride, FroxelHistory::stillSliceStride);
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
        FroxelHistory history;
        run(history, Trigger::Change, view(0));
        history.inputsChanged(before, after);
        if (change == 9)
            history.reset();
        QCOMPARE(history.begin(Trigger::Change, view(0), blend).mode, kept ? Mode::InPlace : Mode::Fresh);
    }
};

QTEST_MAIN(FroxelHistoryTest)
#include "tst_froxelhistory.moc"

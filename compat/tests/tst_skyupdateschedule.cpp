// SkyUpdateSchedule: how a lighting update of the sky is spread over frames, and how long a
// change of the sky takes to reach the published lighting.
#include "skyupdateschedule.h"

#include <QtTest>

using compat::SkyUpdateSchedule;
using Step = SkyUpdateSchedule::Step;
using Kind = SkyUpdateSchedule::StepKind;
using Change = SkyUpdateSchedule::Change;

namespace {

// The shape of the sky's own update at 128 texels and 128 samples (texel-sample costs): the
// sky into the source cube, levels 1..5 and the irradiance, the publish (level 0 from the sky).
QList<Step> cubeUpdate()
{
    return { { Kind::Sky, 0, 589824 },       { Kind::Prefilter, 1, 983040 }, { Kind::Prefilter, 2, 786432 },
             { Kind::Prefilter, 3, 196608 }, { Kind::Prefilter, 4, 49152 },  { Kind::Prefilter, 5, 1152 },
             { Kind::Prefilter, 7, 768 },    { Kind::Publish, 8, 2359296 } };
}

// Frames the sky's change at frame `changeAt` (1-based, counted from the first frame of a
// running update) takes until an update whose sky step ran after it is published,
// counting the change's own frame: the whole lighting shows the new sky then.
// `laterJumpAt` (0: none) adds a second jump in a later frame.
int framesToShow(Change change, int frames, int changeAt, int laterJumpAt = 0)
{
    SkyUpdateSchedule s;
    int skyVersion = 0;
    int stepVersion = -1;        // the sky version the running update's source holds
    int publishedVersion = -1;   // the sky version of the last published mirror level
    s.skyChanged(Change::Jump, cubeUpdate(), frames);
    for (int frame = 1; frame < 1000; ++frame) {
        if (frame == changeAt || frame == laterJumpAt) {
            ++skyVersion;
            s.skyChanged(frame == changeAt ? change : Change::Jump, cubeUpdate(), frames);
        } else {
            s.startPending();
        }
        for (const Step &step : s.takeFrame()) {
            if (step.kind == Kind::Sky)
                stepVersion = skyVersion;
            if (step.kind == Kind::SkyFromMirror)
                stepVersion = publishedVersion;
            if (step.kind == Kind::Publish) {
                publishedVersion = skyVersion;
                if (frame >= changeAt && stepVersion >= 1)
                    return frame - changeAt + 1;
            }
        }
    }
    return -1;
}

} // namespace

class SkyUpdateScheduleTest : public QObject
{
    Q_OBJECT
private slots:
    void updateSpreadOverItsFrames_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("frames");
        const QList<Step> uneven = { { Kind::Sky, 0, 1 }, { Kind::Prefilter, 1, 1 }, { Kind::Publish, 1, 100 } };
        QTest::newRow("the cube's update, at once") << cubeUpdate() << 0;
        QTest::newRow("the cube's update, 1 frame") << cubeUpdate() << 1;
        QTest::newRow("the cube's update, 4 frames") << cubeUpdate() << 4;
        QTest::newRow("the cube's update, 6 frames") << cubeUpdate() << 6;
        QTest::newRow("more frames than steps") << cubeUpdate() << 60;
        QTest::newRow("a costly last step") << uneven << 4;
        QTest::newRow("publish alone") << QList<Step> { { Kind::Publish, 1, 10 } } << 4;
    }
    // Every step once, in order, at least one per frame, the publish last and within the
    // spread; no frame does much more than its share.
    void updateSpreadOverItsFrames()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(int, frames);
        double total = 0;
        for (const Step &st : std::as_const(steps))
            total += st.cost;
        SkyUpdateSchedule s;
        s.skyChanged(Change::Drift, steps, frames);
        QList<Step> ran;
        int frame = 0;
        double largestStep = 0;
        while (s.active()) {
            ++frame;
            const QList<Step> now = s.takeFrame();
            QVERIFY(!now.isEmpty());
            double cost = 0;
            for (const Step &st : now) {
                cost += st.cost;
                largestStep = qMax(largestStep, st.cost);
            }
            // A frame's share, plus the step that straddles its end.
            QVERIFY2(frames <= 1 || cost <= total / frames + largestStep + 1e-9, qPrintable(QString::number(frame)));
            ran += now;
        }
        QVERIFY(frame <= qMax(1, frames));
        QCOMPARE(ran.size(), steps.size());
        for (qsizetype i = 0; i < ran.size(); ++i)
            QCOMPARE(ran.at(i).level, steps.at(i).level);
        QCOMPARE(ran.last().kind, Kind::Publish);
        QVERIFY(s.takeFrame().isEmpty());
    }

    void changeDuringAnUpdate_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("changeAt");
        QTest::addColumn<int>("laterJumpAt");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        // iblRenderFrames 4. A jump restarts the running update: 4 frames wherever it comes.
        QTest::newRow("jump in the first frame") << int(Change::Jump) << 1 << 0 << 4 << 4;
        QTest::newRow("jump in the last frame") << int(Change::Jump) << 4 << 0 << 4 << 4;
        // A drift waits for the running update and shows with the next one.
        QTest::newRow("drift in the second frame") << int(Change::Drift) << 2 << 0 << 5 << 8;
        QTest::newRow("drift in the last frame") << int(Change::Drift) << 4 << 0 << 5 << 8;
        // A jump while a restarted update runs waits for it: at most twice the spread.
        QTest::newRow("second jump during the restart") << int(Change::Jump) << 2 << 3 << 4 << 8;
    }
    void changeDuringAnUpdate()
    {
        QFETCH(int, change);
        QFETCH(int, changeAt);
        QFETCH(int, laterJumpAt);
        QFETCH(int, fewest);
        QFETCH(int, most);
        const int frames = framesToShow(Change(change), 4, changeAt, laterJumpAt);
        QVERIFY2(frames >= fewest && frames <= most, qPrintable(QString::number(frames)));
    }

    // A sky that drifts in every frame (the sun's sweep) and then stops: each update
    // prefilters the sky of the frame before it started or newer, and once the sky stands
    // still the last publish holds its final sky.
    void driftEveryFrameThenStill()
    {
        SkyUpdateSchedule s;
        s.skyChanged(Change::Jump, cubeUpdate(), 4);
        int skyVersion = 0, publishedVersion = -1, sourceVersion = -1, lastPublishedSource = -1;
        for (int frame = 1; frame <= 60; ++frame) {
            const bool drifting = frame > 1 && frame <= 30;
            if (drifting) {
                ++skyVersion;
                s.skyChanged(Change::Drift, cubeUpdate(), 4);
            } else {
                s.startPending();
            }
            for (const Step &step : s.takeFrame()) {
                if (step.kind == Kind::Sky || step.kind == Kind::SkyFromMirror) {
                    sourceVersion = step.kind == Kind::Sky ? skyVersion : publishedVersion;
                    QVERIFY2(sourceVersion >= skyVersion - 1, qPrintable(QStringLiteral("frame %1").arg(frame)));
                }
                if (step.kind == Kind::Publish) {
                    publishedVersion = skyVersion;
                    lastPublishedSource = sourceVersion;
                }
            }
        }
        QVERIFY(!s.active() && !s.pending());
        QCOMPARE(lastPublishedSource, skyVersion);
    }

    // A sky that jumps in every frame still gets published lighting.
    void everyFrameAJumpStillPublishes()
    {
        SkyUpdateSchedule s;
        int publishes = 0;
        for (int frame = 1; frame <= 40; ++frame) {
            s.skyChanged(Change::Jump, cubeUpdate(), 4);
            for (const Step &step : s.takeFrame())
                publishes += step.kind == Kind::Publish ? 1 : 0;
        }
        QVERIFY2(publishes >= 40 / 8, qPrintable(QString::number(publishes)));
    }

    void cancelDropsRunningAndQueued()
    {
        SkyUpdateSchedule s;
        s.skyChanged(Change::Jump, cubeUpdate(), 4);
        QVERIFY(!s.takeFrame().isEmpty());
        s.skyChanged(Change::Drift, cubeUpdate(), 4);
        QVERIFY(s.pending());
        s.cancel();
        s.startPending();
        QVERIFY(!s.active() && !s.pending());
        QVERIFY(s.takeFrame().isEmpty());
    }

    // Hurried (the lighting lags the sky too far), an update runs all its remaining steps in
    // the next frame, the publish last, wherever it stood.
    void hurryEndsTheUpdateInTheNextFrame_data()
    {
        QTest::addColumn<int>("framesBefore");   // frames of the update run before the hurry
        QTest::addColumn<bool>("queued");        // a drift after the update published
        QTest::newRow("at its start") << 0 << false;
        QTest::newRow("after a frame") << 1 << false;
        QTest::newRow("in its last but one frame") << 3 << false;
        QTest::newRow("a drift after a publish") << 4 << true;
    }
    void hurryEndsTheUpdateInTheNextFrame()
    {
        QFETCH(int, framesBefore);
        QFETCH(bool, queued);
        SkyUpdateSchedule s;
        s.skyChanged(Change::Jump, cubeUpdate(), 4);
        qsizetype done = 0;
        for (int frame = 0; frame < framesBefore; ++frame)
            done += s.takeFrame().size();
        if (queued) {
            QVERIFY(!s.active());
            s.skyChanged(Change::Drift, cubeUpdate(), 4);   // starts from the mirror level
            done = 0;
        }
        s.hurry();
        const QList<Step> rest = s.takeFrame();
        QCOMPARE(rest.size(), cubeUpdate().size() - done);
        QCOMPARE(rest.last().kind, Kind::Publish);
        QVERIFY(!s.active());
    }

    // The sky the next publish lights, as a hurried frame asks before ending an update:
    // the sky as it is until the first step ran, then that step's; the mirror level for an
    // update that starts from it or waits behind a publish.
    void nextSourceFollowsTheSkyStep_data()
    {
        QTest::addColumn<bool>("driftAfterPublish");   // a drift while nothing runs, after a publish
        QTest::addColumn<int>("framesRun");            // frames of that update taken
        QTest::addColumn<int>("source");               // SkyUpdateSchedule::Source
        using Source = SkyUpdateSchedule::Source;
        QTest::newRow("a new update, nothing run") << false << 0 << int(Source::Current);
        QTest::newRow("a new update, its sky drawn") << false << 1 << int(Source::Running);
        QTest::newRow("after a publish, nothing run") << true << 0 << int(Source::Mirror);
        QTest::newRow("after a publish, a frame run") << true << 1 << int(Source::Running);
        QTest::newRow("after a publish, published, the drift queued") << true << 4 << int(Source::Mirror);
    }
    void nextSourceFollowsTheSkyStep()
    {
        QFETCH(bool, driftAfterPublish);
        QFETCH(int, framesRun);
        QFETCH(int, source);
        SkyUpdateSchedule s;
        QCOMPARE(s.nextSource(), SkyUpdateSchedule::Source::None);
        s.skyChanged(Change::Jump, cubeUpdate(), 4);
        if (driftAfterPublish) {
            for (int frame = 0; frame < 4; ++frame)
                s.takeFrame();
            QVERIFY(!s.active());
            s.skyChanged(Change::Drift, cubeUpdate(), 4);
        }
        for (int frame = 0; frame < framesRun; ++frame)
            s.takeFrame();
        QCOMPARE(int(s.nextSource()), source);
        s.cancel();
        QCOMPARE(s.nextSource(), SkyUpdateSchedule::Source::None);
    }
};

QTEST_APPLESS_MAIN(SkyUpdateScheduleTest)
#include "tst_skyupdateschedule.moc"

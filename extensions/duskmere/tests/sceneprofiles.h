// The six IES profiles the fog scene ships (assets/l0.ies to l5.ies), as each file must read:
// one table for the tests that read them, the program's asset test (through its resources)
// and the fog library's reader test (as real files of three editions and five angle layouts).
#pragma once

#include "iesprofile.h"

#include <QList>
#include <QTest>

#include <cmath>

namespace sceneprofiles {

// from, from + step, ... up to and including `to`.
inline QList<double> steps(double from, double to, double step)
{
    QList<double> angles;
    for (int i = 0; from + i * step <= to + 1e-9; ++i)
        angles.append(from + i * step);
    return angles;
}

struct Expected
{
    const char *file;
    const char *description;
    const char *firstLine;
    gloam::IesProfile::Edition edition;
    QList<double> verticalDeg;
    QList<double> horizontalDeg;
    double lumensPerLamp; // -1: absolute photometry
    int units;            // 1 feet, 2 metres
    double inputWatts;
    double peakCandela;
};

inline QList<Expected> all()
{
    using E = gloam::IesProfile::Edition;
    return {
        { "l0.ies", "l0 wall washer: 2002, 90 to 270", "IESNA:LM-63-2002", E::Lm63_2002, steps(0, 90, 2.5),
          steps(90, 270, 5), -1.0, 2, 51.0, 4843.8 },
        { "l1.ies",
          "l1 downlight: 1995, rotational",
          "IESNA:LM-63-1995",
          E::Lm63_1995,
          steps(0, 90, 2.5),
          { 0 },
          -1.0,
          2,
          14.0,
          2244.1 },
        { "l2.ies", "l2 flood: 2002, full sphere, 0 to 180", "IESNA:LM-63-2002", E::Lm63_2002, steps(0, 180, 2.5),
          steps(0, 180, 5), -1.0, 2, 83.0, 3659.3 },
        { "l3.ies",
          "l3 globe: 2002, uneven full sphere, rotational",
          "IESNA:LM-63-2002",
          E::Lm63_2002,
          steps(0, 60, 5) + steps(62.5, 90, 2.5) + QList<double> { 95 } + steps(105, 175, 10) + QList<double> { 180 },
          { 0 },
          9000.0,
          1,
          100.0,
          1425.0 },
        { "l4.ies", "l4 roadway: 2002, uneven both, 0 to 180", "IESNA:LM-63-2002", E::Lm63_2002,
          steps(0, 60, 5) + steps(62.5, 90, 2.5),
          QList<double> { 0, 5 } + steps(15, 85, 10) + QList<double> { 90, 95 } + steps(105, 175, 10)
              + QList<double> { 180 },
          22000.0, 1, 250.0, 10333.0 },
        { "l5.ies",
          "l5 narrow spot: 1991, 1 degree steps, rotational",
          "IESNA91",
          E::Lm63_1991,
          steps(0, 90, 1),
          { 0 },
          -1.0,
          2,
          140.0,
          322186.9 },
    };
}

// The rows of a test over the six profiles: one int column "index", into all().
inline void addRows()
{
    QTest::addColumn<int>("index");
    const QList<Expected> profiles = all();
    for (int i = 0; i < profiles.size(); ++i)
        QTest::newRow(profiles[i].description) << i;
}

// Compares what the reader made of a file with its expectation (QTest failures; the caller
// checks QTest::currentTestFailed() before going on).
inline void compare(const gloam::IesProfile &profile, const Expected &e)
{
    QCOMPARE(int(profile.edition), int(e.edition));
    QCOMPARE(profile.lampCount, 1);
    QCOMPARE(profile.candelaMultiplier, 1.0);
    QCOMPARE(profile.ballastFactor, 1.0);
    QCOMPARE(profile.lumensPerLamp, e.lumensPerLamp);
    QCOMPARE(int(profile.units), e.units);
    QCOMPARE(profile.inputWatts, e.inputWatts);
    QCOMPARE(profile.verticalAnglesDeg.size(), e.verticalDeg.size());
    for (qsizetype i = 0; i < e.verticalDeg.size(); ++i)
        QVERIFY2(std::abs(profile.verticalAnglesDeg[i] - e.verticalDeg[i]) < 1e-9, qPrintable(QString::number(i)));
    QCOMPARE(profile.horizontalAnglesDeg.size(), e.horizontalDeg.size());
    for (qsizetype i = 0; i < e.horizontalDeg.size(); ++i)
        QVERIFY2(std::abs(profile.horizontalAnglesDeg[i] - e.horizontalDeg[i]) < 1e-9, qPrintable(QString::number(i)));
    QCOMPARE(profile.candelaTable.size(), e.verticalDeg.size() * e.horizontalDeg.size());
    QVERIFY2(std::abs(profile.peakCandela() - e.peakCandela) < 0.05,
             qPrintable(QString::number(profile.peakCandela())));
}

} // namespace sceneprofiles

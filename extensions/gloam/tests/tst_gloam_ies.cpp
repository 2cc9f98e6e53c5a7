// The IES LM-63 reader and the IES atlas: the six profiles the fog scene ships, small fixtures
// of each edition and angle layout, sampling with the symmetries of each layout, a table of
// malformed files (each with its error and no crash) and the atlas IESTextureData builds.
#include "iesatlas.h"
#include "iesprofile.h"
#include "iestexturedata.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// An unreadable file ends the whole run through qFatal instead of coming back empty. Empty input
// is itself something the reader must refuse, so a wrong path would otherwise look like a parse
// error.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// GLOAM_FIXTURES has to be a macro that expands to a string literal: it is joined to "/" by
// literal concatenation inside QStringLiteral, which a variable could not take part in. The same
// holds for DUSKMERE_ASSETS below.
QString fixture(const char *name) { return QStringLiteral(GLOAM_FIXTURES "/") + QLatin1String(name); }
QString sceneProfile(const char *name) { return QStringLiteral(DUSKMERE_ASSETS "/") + QLatin1String(name); }

// For tests that need a valid profile. It returns the profile by value, so nothing refers to the
// parse result after the call. qFatal is used because QVERIFY leaves its function with a plain
// return, which a function with a result cannot do. The path doubles as the name that the reader
// puts in front of its errors.
IesProfile parseOrFail(const QString &path)
{
    const IesParseResult result = parseIesProfile(readFile(path), path);
    if (!result.profile)
        qFatal("%s", qPrintable(result.error));
    return *result.profile;
}

// Both ends are included: steps(0, 90, 2.5) gives 37 values and steps(62.5, 90, 2.5) gives 12. The
// slack of 1e-9 keeps the last value when repeated addition has drifted slightly above the end.
// The step must be positive, or the loop does not finish.
QList<double> steps(double from, double to, double by)
{
    QList<double> values;
    for (double v = from; v <= to + 1e-9; v += by)
        values.append(v);
    return values;
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once per row, so renaming one of a pair
// without the other cuts it off from its rows.
class TestIes : public QObject
{
    Q_OBJECT

private slots:
    void sceneProfiles_data();
    void sceneProfiles();
    void fixtureValues_data();
    void fixtureValues();
    void symmetry_data();
    void symmetry();
    void malformed_data();
    void malformed();
    void everyTruncationIsAnErrorNotACrash();
    void atlas();
};

// Each value streamed into a row must have exactly the type of its column, hence the int casts and
// the decimal points in numbers such as 9000.0. String literals are accepted for QString columns.
void TestIes::sceneProfiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("edition");
    QTest::addColumn<QList<double>>("vertical");
    QTest::addColumn<QList<double>>("horizontal");
    QTest::addColumn<double>("lumens");
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("watts");
    QTest::addColumn<double>("peak");

    using E = IesProfile::Edition;
    // 37 vertical angles by 37 horizontal ones, so the size check in sceneProfiles expects 1369
    // candela values.
    QTest::newRow("l0: 2002, half sphere, 90 to 270")
        << "l0.ies" << int(E::Lm63_2002) << steps(0, 90, 2.5) << steps(90, 270, 5) << -1.0 << 2 << 51.0 << 4843.8;
    QTest::newRow("l1: 1995, half sphere, rotational")
        << "l1.ies" << int(E::Lm63_1995) << steps(0, 90, 2.5) << QList<double> { 0 } << -1.0 << 2 << 14.0 << 2244.1;
    QTest::newRow("l2: 2002, full sphere, 0 to 180")
        << "l2.ies" << int(E::Lm63_2002) << steps(0, 180, 2.5) << steps(0, 180, 5) << -1.0 << 2 << 83.0 << 3659.3;
    // The + between lists binds tighter than <<, so the pieces are joined into one list before it
    // is streamed. Here that is 13 + 12 + 1 + 8 + 1 = 35 vertical angles, with the step changing
    // at 60, 90, 95 and 175.
    QTest::newRow("l3: 2002, uneven full sphere, rotational")
        << "l3.ies" << int(E::Lm63_2002)
        << steps(0, 60, 5) + steps(62.5, 90, 2.5) + QList<double> { 95 } + steps(105, 175, 10) + QList<double> { 180 }
        << QList<double> { 0 } << 9000.0 << 1 << 100.0 << 1425.0;
    // 25 vertical angles by 2 + 8 + 2 + 8 + 1 = 21 horizontal ones, 525 values. With steps this
    // uneven, a reader that assumed constant spacing would fail the angle comparison.
    QTest::newRow("l4: 2002, uneven half sphere, 0 to 180")
        << "l4.ies" << int(E::Lm63_2002) << steps(0, 60, 5) + steps(62.5, 90, 2.5)
        << QList<double> { 0, 5 } + steps(15, 85, 10) + QList<double> { 90, 95 } + steps(105, 175, 10) + QList<double> { 180 }
        << 22000.0 << 1 << 250.0 << 10333.0;
    QTest::newRow("l5: 1991, 1 degree steps, rotational")
        << "l5.ies" << int(E::Lm63_1991) << steps(0, 90, 1) << QList<double> { 0 } << -1.0 << 2 << 140.0 << 322186.9;
}

void TestIes::sceneProfiles()
{
    QFETCH(QString, file);
    const IesProfile profile = parseOrFail(sceneProfile(file.toLatin1().constData()));
    // QTEST compares with the column of the given name in the current row and needs the same type
    // on both sides, so the enum is cast to the int that the column holds.
    QTEST(int(profile.edition), "edition");
    QFETCH(QList<double>, vertical);
    QFETCH(QList<double>, horizontal);
    // The sizes are compared first because QCOMPARE leaves the function on a mismatch, which keeps
    // the index in the loop below inside both lists.
    QCOMPARE(profile.verticalAnglesDeg.size(), vertical.size());
    for (qsizetype i = 0; i < vertical.size(); ++i)
        QVERIFY2(std::abs(profile.verticalAnglesDeg[i] - vertical[i]) < 1e-9, qPrintable(QString::number(i)));
    QCOMPARE(profile.horizontalAnglesDeg.size(), horizontal.size());
    for (qsizetype i = 0; i < horizontal.size(); ++i)
        QVERIFY2(std::abs(profile.horizontalAnglesDeg[i] - horizontal[i]) < 1e-9, qPrintable(QString::number(i)));
    // One candela value for each pair of a vertical and a horizontal angle.
    QCOMPARE(profile.candelaTable.size(), vertical.size() * horizontal.size());
    QTEST(profile.lumensPerLamp, "lumens");
    QTEST(int(profile.units), "units");
    QTEST(profile.inputWatts, "watts");
    QCOMPARE(profile.lampCount, 1);
    QCOMPARE(profile.candelaMultiplier, 1.0);
    QCOMPARE(profile.ballastFactor, 1.0);
    // The expected peaks are written with one decimal, so 0.05 is half a unit of their last digit.
    QFETCH(double, peak);
    QVERIFY2(std::abs(profile.peakCandela() - peak) < 0.05, qPrintable(QString::number(profile.peakCandela())));
    // The sampled profile never exceeds the peak and reaches it at a tabulated angle.
    double sampledPeak = 0.0;
    // Only tabulated pairs are visited. There the interpolation should return the table value
    // itself, so a lookup that picks the wrong neighbour shows up as a peak that is missed or too
    // high.
    for (double h : profile.horizontalAnglesDeg)
        for (double v : profile.verticalAnglesDeg)
            sampledPeak = std::max(sampledPeak, profile.sample(v, h));
    QVERIFY(std::abs(sampledPeak - peak) < 0.05);
}

// Fixture values at and between tabulated angles: the table times multiplier and ballast
// factor, bilinear in between.
void TestIes::fixtureValues_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("vertical");
    QTest::addColumn<double>("horizontal");
    QTest::addColumn<double>("candela");

    QTest::newRow("1986 nadir, multiplier 2") << "lm63_1986_rotational.ies" << 0.0 << 0.0 << 200.0;
    // 22.5 lies half way between 0 and 45, so 150 is the mean of 200 at the nadir and 100 at 45.
    // The horizontal angle 123 is arbitrary, since a rotational file has a single column.
    QTest::newRow("1986 half way 0..45") << "lm63_1986_rotational.ies" << 22.5 << 123.0 << 150.0;
    QTest::newRow("1986 at 90") << "lm63_1986_rotational.ies" << 90.0 << 0.0 << 0.0;
    // Outside the measured vertical range the result is 0; the value at the last angle is not
    // carried on.
    QTest::newRow("1986 above the measured range") << "lm63_1986_rotational.ies" << 120.0 << 0.0 << 0.0;
    QTest::newRow("1991 corner") << "lm63_1991_quadrant.ies" << 45.0 << 45.0 << 40.0;
    // The centre of a cell, where each of the four corners has weight 1/4: 100 / 4 = 25. The row
    // above pins the corner that holds 40.
    QTest::newRow("1991 bilinear") << "lm63_1991_quadrant.ies" << 22.5 << 22.5 << (10 + 20 + 30 + 40) / 4.0;
    QTest::newRow("1995 commas, 270") << "lm63_1995_full.ies" << 180.0 << 270.0 << 4.0;
    QTest::newRow("1995 between 270 and 360") << "lm63_1995_full.ies" << 0.0 << 315.0 << 25.0;
    QTest::newRow("2002 multiplier 0.5") << "lm63_2002_90to270.ies" << 0.0 << 180.0 << 100.0;
    // 64 is a table value of 80 times the ballast factor 0.8.
    QTest::newRow("2002 ballast factor 0.8") << "lm63_2002_upper.ies" << 180.0 << 0.0 << 64.0;
    QTest::newRow("2002 upper only: below 90 is dark") << "lm63_2002_upper.ies" << 45.0 << 0.0 << 0.0;
    QTest::newRow("2002 upper between") << "lm63_2002_upper.ies" << 157.5 << 0.0 << 48.0;
}

void TestIes::fixtureValues()
{
    QFETCH(QString, file);
    QFETCH(double, vertical);
    QFETCH(double, horizontal);
    // The temporary from toLatin1() lives until the end of the full expression, long enough for
    // fixture() to copy the characters into the path.
    const IesProfile profile = parseOrFail(fixture(file.toLatin1().constData()));
    const double value = profile.sample(vertical, horizontal);
    QFETCH(double, candela);
    QVERIFY2(std::abs(value - candela) < 1e-9, qPrintable(QString::number(value)));
}

// Horizontal angles outside the measured range mirror into it; pairs of angles that the
// layout's symmetry makes equal must sample equal, at several vertical angles.
void TestIes::symmetry_data()
{
    // This column holds complete paths, not bare names as in the tables above, because the rows
    // draw on both directories.
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("h1");
    QTest::addColumn<double>("h2");

    QTest::newRow("rotational: any angle") << sceneProfile("l1.ies") << 0.0 << 237.0;
    // A range of 0 to 180 is mirrored at the plane through 0 and 180: 360 - 200 = 160, and 360 -
    // 359 = 1 in the next row.
    QTest::newRow("0..180: 200 mirrors 160") << sceneProfile("l2.ies") << 200.0 << 160.0;
    QTest::newRow("0..180: 359 mirrors 1") << sceneProfile("l4.ies") << 359.0 << 1.0;
    // A range of 90 to 270 is mirrored at the plane through 90 and 270: 180 - 30 = 150, and for
    // the next row 540 - 300 = 240.
    QTest::newRow("90..270: 30 mirrors 150") << sceneProfile("l0.ies") << 30.0 << 150.0;
    QTest::newRow("90..270: 300 mirrors 240") << sceneProfile("l0.ies") << 300.0 << 240.0;
    // A negative angle is first brought into the circle, -60 + 360 = 300, and then mirrored like
    // any other.
    QTest::newRow("90..270: -60 is 300") << sceneProfile("l0.ies") << -60.0 << 300.0;
    // A quadrant is mirrored twice. The three rows take one angle from each of the other
    // quadrants: 180 - 100 = 80, 200 - 180 = 20 and 360 - 330 = 30.
    QTest::newRow("0..90: 100 mirrors 80") << fixture("lm63_1991_quadrant.ies") << 100.0 << 80.0;
    QTest::newRow("0..90: 200 mirrors 20") << fixture("lm63_1991_quadrant.ies") << 200.0 << 20.0;
    QTest::newRow("0..90: 330 mirrors 30") << fixture("lm63_1991_quadrant.ies") << 330.0 << 30.0;
    QTest::newRow("0..360: 360 is 0") << fixture("lm63_1995_full.ies") << 360.0 << 0.0;
}

void TestIes::symmetry()
{
    QFETCH(QString, file);
    QFETCH(double, h1);
    QFETCH(double, h2);
    const IesProfile profile = parseOrFail(file);
    // All of these stay below 90, because in a profile of the lower half sphere two samples above
    // 90 would both be 0 and agree whatever the mirroring does.
    for (double v : { 0.0, 12.5, 33.3, 60.0, 85.0 }) {
        const double a = profile.sample(v, h1), b = profile.sample(v, h2);
        // The tolerance is relative for large candela values and does not fall below 1e-9 for
        // small ones.
        QVERIFY2(std::abs(a - b) <= 1e-9 * std::max(1.0, a), qPrintable(QStringLiteral("v %1: %2 vs %3").arg(v).arg(a).arg(b)));
    }
    // Not a trivially flat profile (except the rotational case, which has one column).
    if (profile.horizontalAnglesDeg.size() > 1)
        QVERIFY(profile.sample(40.0, h1) != profile.sample(40.0, h1 + 37.0) || profile.sample(60.0, h1) != profile.sample(60.0, h1 + 37.0));
}

void TestIes::malformed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    const QByteArray head = "IESNA:LM-63-2002\n[TEST] x\nTILT=NONE\n";
    // In order: lamps, lumens per lamp, candela multiplier, number of vertical and of horizontal
    // angles, photometric type, units and three dimensions. The second line starts with the
    // ballast factor. With 3 by 1 angles, a file needs 3 candela values.
    const QByteArray counts = "1 -1 1 3 1 1 2 0 0 0\n1 1 10\n";
    const QByteArray good = head + counts + "0 45 90\n0\n10 5 0\n";
    // If the base itself were refused, a row would no longer show that its own change is the
    // reason for the error.
    QVERIFY(parseIesProfile(good, "good").profile); // the base the rows break

    QTest::newRow("empty") << QByteArray() << "t:1: expected a 'TILT=' line";
    QTest::newRow("no TILT line") << QByteArray("IESNA:LM-63-2002\n[TEST] x\n1 -1 1 3 1 1 2 0 0 0\n") << "t:3: expected a 'TILT=' line before the photometric data, found end of file";
    QTest::newRow("TILT=INCLUDE") << QByteArray("IESNA:LM-63-2002\nTILT=INCLUDE\n1\n") << "t:2: expected 'TILT=NONE' (lamp tilt tables are not supported)";
    QTest::newRow("TILT without =") << QByteArray("IESNA:LM-63-2002\nTILT NONE\n") << "t:2: expected 'TILT=NONE'";
    QTest::newRow("unknown format line") << QByteArray("IESNA:LM-63-1977\nTILT=NONE\n") << "t:1: expected a known format line";
    QTest::newRow("non-number lamp count") << head + "one -1 1 3 1 1 2 0 0 0\n" << "t:4: expected the number of lamps, found 'one'";
    QTest::newRow("NaN multiplier") << head + "1 -1 nan 3 1 1 2 0 0 0\n" << "t:4: expected the candela multiplier, found 'nan'";
    QTest::newRow("infinite lumens") << head + "1 inf 1 3 1 1 2 0 0 0\n" << "t:4: expected the lumens per lamp, found 'inf'";
    QTest::newRow("zero multiplier") << head + "1 -1 0 3 1 1 2 0 0 0\n" << "t:4: expected the candela multiplier > 0, found 0";
    QTest::newRow("fractional count") << head + "1 -1 1 3.5 1 1 2 0 0 0\n" << "t:4: expected the number of vertical angles, found 3.5";
    QTest::newRow("huge vertical count") << head + "1 -1 1 100000000 1 1 2 0 0 0\n" << "expected the number of vertical angles, found 1e+08 (allowed: 2 to 4096)";
    // Each count is within its own limit of 4096, but the product, 16777216, is above the limit
    // for the table.
    QTest::newRow("huge product") << head + "1 -1 1 4096 4096 1 2 0 0 0\n1 1 10\n" << "expected at most 1048576 candela values, found 4096 x 4096";
    QTest::newRow("negative count") << head + "1 -1 1 -3 1 1 2 0 0 0\n" << "expected the number of vertical angles, found -3";
    QTest::newRow("type B") << head + "1 -1 1 3 1 2 2 0 0 0\n" << "t:4: expected the photometric type (1: type C), found 2";
    QTest::newRow("units 3") << head + "1 -1 1 3 1 1 3 0 0 0\n" << "expected the units type (1: feet, 2: metres), found 3";
    QTest::newRow("zero ballast factor") << head + "1 -1 1 3 1 1 2 0 0 0\n0 1 10\n" << "t:5: expected the ballast factor > 0, found 0";
    QTest::newRow("truncated in the counts") << head + "1 -1 1 3 1" << "t:4: expected the photometric type (1: type C), found end of file";
    QTest::newRow("truncated in the angles") << head + counts + "0 45\n" << "t:7: expected a vertical angle, found end of file";
    QTest::newRow("too few candela values") << head + counts + "0 45 90\n0\n10 5\n" << "t:9: expected candela value 3 of 3, found end of file";
    QTest::newRow("too many candela values") << head + counts + "0 45 90\n0\n10 5 0 7\n" << "t:8: expected the end of the file after 3 candela values, found '7'";
    QTest::newRow("negative candela") << head + counts + "0 45 90\n0\n10 -5 0\n" << "t:8: expected candela value 2 of 3 >= 0, found -5";
    QTest::newRow("NaN candela") << head + counts + "0 45 90\n0\n10 NaN 0\n" << "t:8: expected candela value 2 of 3, found 'NaN'";
    QTest::newRow("descending angles") << head + counts + "0 90 45\n0\n1 1 1\n" << "t:6: expected a vertical angle in ascending order";
    QTest::newRow("vertical not from 0 or 90") << head + counts + "10 45 90\n0\n1 1 1\n" << "t:6: expected vertical angles from 0 or 90 to 90 or 180 degrees, found 10 to 90";
    QTest::newRow("angle above 360") << head + counts + "0 45 400\n0\n1 1 1\n" << "t:6: expected a vertical angle in 0 to 360 degrees, found 400";
    // Two horizontal angles come with 6 candela values, so the amount of data is right and only
    // the range can be refused.
    QTest::newRow("horizontal 0 to 270") << head + "1 -1 1 3 2 1 2 0 0 0\n1 1 10\n0 45 90\n0 270\n1 1 1 1 1 1\n" << "t:7: expected horizontal angles 0, 0 to 90, 0 to 180, 90 to 270 or 0 to 360 degrees, found 0 to 270";
    QTest::newRow("single horizontal not 0") << head + counts + "0 45 90\n45\n1 1 1\n" << "found 45 to 45";
    QTest::newRow("byte order mark, then no TILT") << QByteArray("\xEF\xBB\xBFIESNA:LM-63-2002\n[TEST] x\n") << "t:2: expected a 'TILT=' line";
    // The length is passed explicitly because the data starts with a zero byte, at which the
    // constructor without a length would stop. The count is 4 + 10 + 2 = 16 bytes.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\x01\nTILT=NONE\n\x80\x81", 16) << "t:3: expected the number of lamps, found";
}

// The expected text is matched as a part of the error, so a row may leave out the prefix or the
// tail. The name "t" passed here is the one the expected "t:4:" prefixes start with.
void TestIes::malformed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const IesParseResult result = parseIesProfile(text, QStringLiteral("t"));
    QVERIFY(!result.profile);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
}

void TestIes::everyTruncationIsAnErrorNotACrash()
{
    const QByteArray text = readFile(sceneProfile("l4.ies"));
    // Without trimming, cuts inside the trailing whitespace would leave a complete file and parse.
    const QByteArray trimmed = text.trimmed();
    for (qsizetype length = 0; length < trimmed.size(); ++length) {
        // The view ends at the cut while the rest of the file follows it in memory, with no
        // terminating zero between, so the reader has to respect the length it is given.
        const IesParseResult result = parseIesProfile(QByteArrayView(trimmed).first(length), QStringLiteral("l4"));
        // A cut that happens to fall right after a complete number of the last value still
        // parses; every other cut is an error that names a line.
        if (result.profile)
            QVERIFY(length > trimmed.size() - 12);
        else
            QVERIFY2(result.error.startsWith(QStringLiteral("l4:")), qPrintable(result.error));
    }
    QVERIFY(parseIesProfile(trimmed, QStringLiteral("l4")).profile);
}

void TestIes::atlas()
{
    IESTextureData data;
    // The messages have to be announced before setSources() runs. An announced message that does
    // not arrive fails the test, so these two lines also check that the warnings are issued.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("missing.ies: cannot be read"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("broken.ies:4: expected the number of lamps"));
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.ies"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("IESNA:LM-63-2002\n[TEST] x\nTILT=NONE\nx\n");
    broken.close();
    // Two bad sources stand between two good ones, to show that a failure does not move the
    // profiles after it. The last source is a qrc URL, so resources are covered along with local
    // files.
    data.setSources({ QUrl::fromLocalFile(sceneProfile("l0.ies")), QUrl::fromLocalFile(dir.filePath("missing.ies")),
                      QUrl::fromLocalFile(broken.fileName()), QUrl(QStringLiteral("qrc:/fixtures/lm63_1991_quadrant.ies")) });

    // The errors are listed without gaps, whereas the peaks and the atlas blocks below keep one
    // place per source, including those that failed.
    QCOMPARE(data.errors().size(), 2);
    QVERIFY(data.errors()[0].contains("missing.ies"));
    QVERIFY(data.errors()[1].contains("broken.ies:4"));
    QCOMPARE(data.format(), QQuick3DTextureData::R32F);
    QCOMPARE(data.size(), QSize(IES_ATLAS_WIDTH, 4 * IES_ATLAS_ROWS_PER_PROFILE));
    // The last factor is the 4 bytes of one R32F texel.
    QCOMPARE(data.textureData().size(), qsizetype(IES_ATLAS_WIDTH) * 4 * IES_ATLAS_ROWS_PER_PROFILE * 4);
    QCOMPARE(data.peakCandela().size(), 4);
    QCOMPARE(data.peakCandela()[1], 0.0);

    const float *texels = reinterpret_cast<const float *>(data.textureData().constData());
    // Each source owns a block of consecutive rows. Within a block the row selects the horizontal
    // angle and the column the vertical one.
    auto texel = [&](int profile, int row, int column) {
        return texels[(profile * IES_ATLAS_ROWS_PER_PROFILE + row) * IES_ATLAS_WIDTH + column];
    };
    const IesProfile l0 = parseOrFail(sceneProfile("l0.ies"));
    const IesProfile quadrant = parseOrFail(fixture("lm63_1991_quadrant.ies"));
    float maxValue = 0.0f;
    for (int row = 0; row < IES_ATLAS_ROWS_PER_PROFILE; ++row) {
        for (int column = 0; column < IES_ATLAS_WIDTH; ++column) {
            // The rows divide the circle without repeating 360, which equals 0, while the columns
            // divide by the width minus 1 so that the last one falls on 180 exactly.
            const double h = row * 360.0 / IES_ATLAS_ROWS_PER_PROFILE, v = column * 180.0 / (IES_ATLAS_WIDTH - 1);
            // Each block is scaled by the peak of its own profile, so its texels lie in 0 to 1 and
            // the candela come back by multiplying with peakCandela(). The tolerance covers the
            // rounding to float.
            QVERIFY(std::abs(texel(0, row, column) - l0.sample(v, h) / l0.peakCandela()) < 1e-6);
            QVERIFY(std::abs(texel(3, row, column) - quadrant.sample(v, h) / quadrant.peakCandela()) < 1e-6);
            QCOMPARE(texel(1, row, column), 0.0f);
            QCOMPARE(texel(2, row, column), 0.0f);
            maxValue = std::max(maxValue, texel(0, row, column));
        }
    }
    // The maximum may stay a little under 1, since the direction of the peak need not fall on a
    // texel of the grid.
    QVERIFY(maxValue > 0.9f && maxValue <= 1.0f);
    // Lower-hemisphere profile: the upper half of each row is dark.
    QCOMPARE(texel(0, 10, IES_ATLAS_WIDTH - 1), 0.0f);
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included at the
// end, after the class is known.
QTEST_MAIN(TestIes)
#include "tst_gloam_ies.moc"

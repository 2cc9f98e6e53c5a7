// The IES LM-63 reader and the IES atlas: the six profiles the fog scene ships, small fixtures
// of each edition, format line, angle layout, photometric type and tilt table, sampling with
// the symmetries of each layout, what may follow the table, a table of malformed files (each
// with its error and no crash) and the atlas IESTextureData builds.
#include "iesatlas.h"
#include "iesprofile.h"
#include "iestexturedata.h"
#include "sceneprofiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

using namespace gloam;

namespace {

// The run ends here if a file cannot be opened. Returning an empty array would let a wrong path
// pass for a parse error, as empty input is one of the cases the reader refuses.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The directory comes from a macro that must expand to a string literal, because it is
// concatenated with "/" at compile time.
QString fixture(const char *name)
{
    return QStringLiteral(GLOAM_FIXTURES "/") + QLatin1String(name);
}
QString sceneProfile(const char *name)
{
    return QStringLiteral(DUSKMERE_ASSETS "/") + QLatin1String(name);
}

// Tests that need a valid profile get it by value from here. QVERIFY cannot be used, as it leaves
// its function with a plain return, so a failed parse ends the run with the reader's own message,
// which starts with the path given as the name.
IesProfile parseOrFail(const QString &path)
{
    const IesParseResult result = parseIesProfile(readFile(path), path);
    if (!result.profile)
        qFatal("%s", qPrintable(result.error));
    return *result.profile;
}

} // namespace

// Qt Test calls the private slots; one ending in _data builds the rows for its namesake, which
// runs once per row. The tests share no members, so each can be run alone.
class IesTest : public QObject
{
    Q_OBJECT

private slots:
    void sceneProfiles_data();
    void sceneProfiles();
    void fixtureValues_data();
    void fixtureValues();
    void formatLine_data();
    void formatLine();
    void closingTextIgnored_data();
    void closingTextIgnored();
    void tiltFactor_data();
    void tiltFactor();
    void typeBAtlas();
    void symmetry_data();
    void symmetry();
    void malformed_data();
    void malformed();
    void limitValuesAccepted_data();
    void limitValuesAccepted();
    void nonFiniteAnglesSampleZero_data();
    void nonFiniteAnglesSampleZero();
    void everyTruncationIsAnErrorNotACrash_data();
    void everyTruncationIsAnErrorNotACrash();
    void atlas();
};

void IesTest::sceneProfiles_data()
{
    sceneprofiles::addRows();
}

// A row carries only an index into the table of expected profiles. The entry is copied, which
// keeps it valid whether all() returns a reference or a temporary.
void IesTest::sceneProfiles()
{
    QFETCH(int, index);
    const sceneprofiles::Expected expected = sceneprofiles::all()[index];
    const IesProfile profile = parseOrFail(sceneProfile(expected.file));
    sceneprofiles::compare(profile, expected);
    // A failed check inside compare() returns from that helper only, so this function has to ask
    // for the failure and stop; otherwise it would go on with a profile already known to be wrong.
    if (QTest::currentTestFailed())
        return;
    const double peak = expected.peakCandela;
    // The sampled profile never exceeds the peak and reaches it at a tabulated angle.
    double sampledPeak = 0.0;
    // The loop visits the tabulated pairs, where the interpolation should give back the table
    // value, so choosing the wrong neighbour shows as a peak missed or exceeded.
    for (double h : profile.horizontalAnglesDeg)
        for (double v : profile.verticalAnglesDeg)
            sampledPeak = std::max(sampledPeak, profile.sample(v, h));
    QVERIFY(std::abs(sampledPeak - peak) < 0.05);
}

// Fixture values at and between tabulated angles: the table times multiplier and ballast
// factor, bilinear in between.
void IesTest::fixtureValues_data()
{
    // The file column holds bare fixture names; fixtureValues() adds the directory.
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("vertical");
    QTest::addColumn<double>("horizontal");
    QTest::addColumn<double>("candela");

    QTest::newRow("1986 nadir, multiplier 2") << "lm63_1986_rotational.ies" << 0.0 << 0.0 << 200.0;
    // Half way between 0 and 45, so 150 is the mean of 200 and 100. The horizontal angle is
    // arbitrary because the file is rotational.
    QTest::newRow("1986 half way 0..45") << "lm63_1986_rotational.ies" << 22.5 << 123.0 << 150.0;
    QTest::newRow("1986 at 90") << "lm63_1986_rotational.ies" << 90.0 << 0.0 << 0.0;
    // Past the last measured vertical angle the light is dark; the value at the edge is not held.
    QTest::newRow("1986 above the measured range") << "lm63_1986_rotational.ies" << 120.0 << 0.0 << 0.0;
    QTest::newRow("1991 corner") << "lm63_1991_quadrant.ies" << 45.0 << 45.0 << 40.0;
    // In the middle of the cell the four corners count equally, which gives 25.
    QTest::newRow("1991 bilinear") << "lm63_1991_quadrant.ies" << 22.5 << 22.5 << (10 + 20 + 30 + 40) / 4.0;
    QTest::newRow("1995 commas, 270") << "lm63_1995_full.ies" << 180.0 << 270.0 << 4.0;
    QTest::newRow("1995 between 270 and 360") << "lm63_1995_full.ies" << 0.0 << 315.0 << 25.0;
    QTest::newRow("2002 multiplier 0.5") << "lm63_2002_90to270.ies" << 0.0 << 180.0 << 100.0;
    // The table value is 80, and 80 x 0.8 = 64.
    QTest::newRow("2002 ballast factor 0.8") << "lm63_2002_upper.ies" << 180.0 << 0.0 << 64.0;
    QTest::newRow("2002 upper only: below 90 is dark") << "lm63_2002_upper.ies" << 45.0 << 0.0 << 0.0;
    QTest::newRow("2002 upper between") << "lm63_2002_upper.ies" << 157.5 << 0.0 << 48.0;

    // A full circle that stops at 345: the plane at 360 is the plane at 0 (10 at 45 degrees),
    // so the last step interpolates toward it.
    QTest::newRow("0..345: at 345") << "lm63_2002_full_circle_345.ies" << 45.0 << 345.0 << 33.0;
    // Half way from 345 to 360: (33 + 10) / 2 = 21.5. Holding the last plane instead of wrapping
    // round would give 33.
    QTest::newRow("0..345: between 345 and 360") << "lm63_2002_full_circle_345.ies" << 45.0 << 352.5 << 21.5;
    QTest::newRow("0..345: 360 is 0") << "lm63_2002_full_circle_345.ies" << 45.0 << 360.0 << 10.0;
    // -7.5 + 360 = 352.5, so the wrap of negative angles and the closing step of the circle are
    // exercised together.
    QTest::newRow("0..345: -7.5 is 352.5") << "lm63_2002_full_circle_345.ies" << 45.0 << -7.5 << 21.5;
    QTest::newRow("1986 closed by END, DOS") << "lm63_1986_end_dos.ies" << 22.5 << 0.0 << 75.0;
    // 90 is a table value of 50 times the multiplier 2 and the tilt factor 0.9.
    QTest::newRow("tilt factor at 0 (0.9), multiplier 2") << "lm63_2002_tilt_include.ies" << 0.0 << 0.0 << 90.0;
    QTest::newRow("IESNA95") << "iesna95_format_line.ies" << 45.0 << 0.0 << 5.0;
    QTest::newRow("2019 keywords") << "lm63_2019_keywords.ies" << 22.5 << 0.0 << 7.5;

    // Types B and A: the fixtures hold candela 300 + H + 2 V in their own angles (linear, so
    // bilinear interpolation gives it exactly), aim on the nadir, H toward the light's right
    // axis (type C plane 0), V toward its up axis (plane 90). Type C (vertical, horizontal) is
    // the direction (sin v cos h, sin v sin h, cos v) in (right, up, forward).
    const char *typeB = "lm63_2002_typeb_flood.ies";
    const char *typeA = "lm63_1995_typea_symmetric.ies";
    // On the aim H and V are both 0, so only the constant 300 is left.
    QTest::newRow("B: aim") << typeB << 0.0 << 0.0 << 300.0;
    // In plane 0 the vertical angle is H itself: 300 + 30. The opposite plane in the next row
    // negates it: 300 - 30 = 270.
    QTest::newRow("B: 30 right is H 30") << typeB << 30.0 << 0.0 << 330.0;
    QTest::newRow("B: 30 left is H -30") << typeB << 30.0 << 180.0 << 270.0;
    // In plane 90 the vertical angle is V, which counts twice: 300 + 2 x 40 = 380, and 300 - 2 x
    // 40 = 220 in plane 270. The different weights of H and V make a swap of the two axes visible.
    QTest::newRow("B: 40 up is V 40") << typeB << 40.0 << 90.0 << 380.0;
    QTest::newRow("B: 40 down is V -40") << typeB << 40.0 << 270.0 << 220.0;
    // More than 90 degrees from the aim lies outside the angles a type B or A table covers, so the
    // result is 0 here too.
    QTest::newRow("B: behind is dark") << typeB << 120.0 << 90.0 << 0.0;
    // H 30, V 45 of type B: (sin 30, cos 30 sin 45, cos 30 cos 45) = (1/2, sqrt 6/4, sqrt 6/4),
    // vertical acos(sqrt 6/4) = 52.2387..., horizontal atan(sqrt 6/2) = 50.7684...
    QTest::newRow("B: H 30, V 45") << typeB << 52.23875609296496 << 50.768479516407744 << 300.0 + 30.0 + 90.0;
    // H 30, V 45 of type A: (cos 45 sin 30, sin 45, cos 45 cos 30) = (sqrt 2/4, sqrt 2/2, sqrt 6/4),
    // vertical acos(sqrt 6/4), horizontal atan(2) = 63.4349...; read as type B that direction
    // is H asin(sqrt 2/4) = 20.7048..., V atan(2/sqrt 3) = 49.1066...
    QTest::newRow("B: type A's H 30, V 45")
        << typeB << 52.23875609296496 << 63.43494882292201 << 300.0 + 20.704811054635428 + 2 * 49.10660535086909;
    // The same direction as in the row above, but read as type A it gives 420 where type B gives
    // about 418.92. The gap is small, so only an exact comparison can tell the two conversions
    // apart.
    QTest::newRow("A: H 30, V 45") << typeA << 52.23875609296496 << 63.43494882292201 << 300.0 + 30.0 + 90.0;
    // Type B's H 30, V 45 read as type A: H atan(2/sqrt 6) = 39.2315..., V asin(sqrt 6/4) = 37.7612...
    QTest::newRow("A: type B's H 30, V 45")
        << typeA << 52.23875609296496 << 50.768479516407744 << 300.0 + 39.231520483592256 + 2 * 37.76124390703503;
    // On the principal planes types A and B agree; they differ only where H and V are both
    // non-zero, as in the rows above.
    QTest::newRow("A: 40 up is V 40") << typeA << 40.0 << 90.0 << 380.0;
    // This file stores one side only, so H -30 is read as H 30 and gives 330. The type B file,
    // which has both sides, gives 270 for the same direction.
    QTest::newRow("A: 30 left mirrors 30 right") << typeA << 30.0 << 180.0 << 330.0;
    QTest::newRow("A: behind is dark") << typeA << 100.0 << 0.0 << 0.0;
}

// The edition each format line reads as, and the warning (naming the line) where it names no
// edition; the file loads either way.
void IesTest::formatLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<IesProfile::Edition>("edition");
    QTest::addColumn<QString>("warning");   // empty: none

    using E = IesProfile::Edition;
    const QByteArray rest = "TILT=NONE\n1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n10 5 0\n";
    QTest::newRow("IESNA91") << "IESNA91\n" + rest << E::Lm63_1991 << QString();
    QTest::newRow("IESNA:LM-63-1995") << "IESNA:LM-63-1995\n" + rest << E::Lm63_1995 << QString();
    QTest::newRow("IESNA95, fixture") << readFile(fixture("iesna95_format_line.ies")) << E::Lm63_1995 << QString();
    QTest::newRow("IESNA:LM-63-2002, CRLF") << "IESNA:LM-63-2002\r\n" + rest << E::Lm63_2002 << QString();
    QTest::newRow("IESNA:LM-63-2019, fixture")
        << readFile(fixture("lm63_2019_keywords.ies")) << E::Lm63_2019 << QString();
    // 1994 is one year from 1995 and three from 1991, so the nearest edition is 1995.
    QTest::newRow("IESNA94") << "IESNA94\n" + rest << E::Lm63_1995
                             << "t:1: format line 'IESNA94' names no LM-63 edition; read as the nearest, LM-63-1995";
    QTest::newRow("a year before the first edition")
        << "IESNA:LM-63-1977\n" + rest << E::Lm63_1986 << "read as the nearest, LM-63-1986";
    // 1993 is two years from both 1991 and 1995; a tie goes to the later edition.
    QTest::newRow("a year between two, the later")
        << "IESNA:LM-63-1993\n" + rest << E::Lm63_1995 << "read as the nearest, LM-63-1995";
    QTest::newRow("a later year") << "IESNA:LM-63-2031\n" + rest << E::Lm63_2019 << "read as the nearest, LM-63-2019";
    // Without a year there is nothing to be near to, so the latest edition is taken and the
    // warning says "latest" instead of "nearest".
    QTest::newRow("no year") << "IESNA:LM-63\n" + rest << E::Lm63_2019
                             << "t:1: format line 'IESNA:LM-63' names no LM-63 edition; read as the latest, LM-63-2019";
    // Text that is not a format line at all is accepted as the first edition without a warning.
    QTest::newRow("free text is 1986") << "Downlight by hand\n" + rest << E::Lm63_1986 << QString();
}

// A row with an empty warning requires an empty list, and any other row exactly one entry, so an
// extra warning fails the test as much as a missing one.
void IesTest::formatLine()
{
    QFETCH(QByteArray, text);
    QFETCH(IesProfile::Edition, edition);
    QFETCH(QString, warning);
    const IesParseResult result = parseIesProfile(text, QStringLiteral("t"));
    QVERIFY2(result.profile, qPrintable(result.error));
    QCOMPARE(result.profile->edition, edition);
    QCOMPARE(result.profile->peakCandela(), 10.0);
    if (warning.isEmpty()) {
        QCOMPARE(result.warnings, QStringList());
    } else {
        QCOMPARE(result.warnings.size(), 1);
        QVERIFY2(result.warnings.first().contains(warning), qPrintable(result.warnings.first()));
    }
}

// What may follow the last candela value: whitespace, the DOS end-of-file mark and one closing
// keyword, in any mix; each reads the table as the bare file does.
void IesTest::closingTextIgnored_data()
{
    // The bytes are appended straight after the last digit of the table, so each row brings its
    // own separator, or none.
    QTest::addColumn<QByteArray>("closing");

    QTest::newRow("nothing, no final newline") << QByteArray();
    QTest::newRow("END") << QByteArray("\nEND\n");
    QTest::newRow("end, lower case, no newline") << QByteArray(" end");
    QTest::newRow("blank lines") << QByteArray("\n\n  \t\n\n");
    // The mark touches the last digit, so it has to end the number without becoming part of it.
    QTest::newRow("Ctrl-Z right after the value") << QByteArray("\x1a");
    QTest::newRow("CRLF, END, blank line, Ctrl-Z") << QByteArray("\r\nEND\r\n\r\n\x1a");
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the E of END would be read as part of \x1a.
    QTest::newRow("Ctrl-Z, then END") << QByteArray("\r\n\x1a"
                                                    "END");
}

void IesTest::closingTextIgnored()
{
    QFETCH(QByteArray, closing);
    // There are 3 by 2 values and no newline after the last. That value is 1 and not 0, so a
    // closing text that damaged or replaced it would show.
    const QByteArray table = "IESNA:LM-63-2002\nTILT=NONE\n1 -1 1 3 2 1 2 0 0 0\n1 1 10\n0 45 90\n0 180\n10 5 0 20 7 1";
    const IesParseResult bare = parseIesProfile(table, QStringLiteral("t"));
    QVERIFY2(bare.profile, qPrintable(bare.error));
    const IesParseResult closed = parseIesProfile(table + closing, QStringLiteral("t"));
    QVERIFY2(closed.profile, qPrintable(closed.error));
    // The bare file is the reference, and the whole table is compared with it, not just the number
    // of values.
    QCOMPARE(closed.profile->candelaTable, bare.profile->candelaTable);
    QCOMPARE(closed.profile->candelaTable.last(), 1.0);
}

// TILT=INCLUDE: the candela values are scaled by the tilt table's factor at tilt 0 (the
// luminaire as photometered), interpolated where 0 lies between two tilt angles.
void IesTest::tiltFactor_data()
{
    QTest::addColumn<QByteArray>("tilt");   // the numbers after TILT=INCLUDE
    QTest::addColumn<double>("factor");

    // The numbers are the geometry, the count of angles, that many angles and then as many
    // factors. This table starts at tilt 0, so the factor is the first one, 0.9.
    QTest::newRow("geometry 1, from 0") << QByteArray("1\n7\n0 15 30 45 60 75 90\n0.9 .88 .85 .8 .78 .76 .75\n") << 0.9;
    QTest::newRow("geometry 2") << QByteArray("2 3\n0 45 90\n1.1 1 0.9\n") << 1.1;
    // With a single angle there is nothing to interpolate between, and its factor is used as it
    // is.
    QTest::newRow("geometry 3, one angle") << QByteArray("3 1 0 0.75\n") << 0.75;
    // 0 lies in the middle between -10 and 10, so the factor is (0.8 + 1.0) / 2 = 0.9.
    QTest::newRow("0 between -10 and 10") << QByteArray("3\n3\n-10 10 90\n0.8 1.0 0.5\n") << 0.9;
    // Line breaks separate numbers just as spaces do, so a table may be spread over as many lines
    // as it likes.
    QTest::newRow("wrapped across lines") << QByteArray("1\n4\n0\n30\n60\n90\n0.95\n0.9\n0.85\n0.8\n") << 0.95;
}

void IesTest::tiltFactor()
{
    QFETCH(QByteArray, tilt);
    QFETCH(double, factor);
    // The tilt numbers sit between the TILT line and the counts, so a reader that took one too
    // many or too few of them would misread all that follows.
    const QByteArray text = "IESNA:LM-63-2002\n[TEST] tilt\nTILT=INCLUDE\n" + tilt
                            + "1 -1 2 3 1 1 2 0 0 0\n0.5 1 10\n0 45 90\n0\n100 40 0\n";
    const IesParseResult result = parseIesProfile(text, QStringLiteral("t"));
    QVERIFY2(result.profile, qPrintable(result.error));
    // Candela multiplier 2, ballast factor 0.5: only the tilt factor is left.
    QVERIFY(std::abs(result.profile->peakCandela() - 100.0 * factor) < 1e-12);
    // A second point shows that the factor applies to the whole table and not just the peak: with
    // 0.9, the 40 at 45 degrees becomes 36. The tolerance allows for the rounding of an
    // interpolated factor.
    QVERIFY(std::abs(result.profile->sample(45.0, 0.0) - 40.0 * factor) < 1e-12);
}

// A type B floodlight as the fog scene gets it: through IESTextureData into the atlas. Along
// the light's principal planes the type B angles are plain: plane 0 (right) has H = vertical,
// V = 0; plane 90 (up) V = vertical, H = 0; planes 180 and 270 the same negated. So each texel
// is (300 + H + 2 V) / 570 there, and 0 behind the luminaire (vertical above 90).
void IesTest::typeBAtlas()
{
    IESTextureData data;
    data.setSources({ QUrl::fromLocalFile(fixture("lm63_2002_typeb_flood.ies")) });
    QVERIFY2(data.errors().isEmpty(), qPrintable(data.errors().join('\n')));
    // The largest value of 300 + H + 2 V is at H = V = 90: 300 + 90 + 180 = 570.
    QCOMPARE(data.peakCandela(), QList<double> { 570.0 });
    const float *texels = reinterpret_cast<const float *>(data.textureData().constData());
    // One of the four planes in which a texel can be computed by hand: its row within the atlas
    // block and the slope of the candela along it.
    struct Plane
    {
        int row;
        double perDegree;   // candela per degree of the type C vertical angle
    };
    // The rows cover the circle evenly, so a quarter of them is 90 degrees. That is exact only
    // while the number of rows is a multiple of 4.
    const int rowsPerQuarter = iesAtlasRowsPerProfile / 4;
    for (const Plane plane : { Plane { 0, 1.0 }, Plane { rowsPerQuarter, 2.0 }, Plane { 2 * rowsPerQuarter, -1.0 },
                               Plane { 3 * rowsPerQuarter, -2.0 } }) {
        for (int column = 0; column < iesAtlasWidth; ++column) {
            const double verticalDeg = column * 180.0 / (iesAtlasWidth - 1);
            // At vertical 45, for example, the plane pointing up expects (300 + 90) / 570 = 0.684
            // and the one pointing down (300 - 90) / 570 = 0.368.
            const double expected = verticalDeg < 90.0 ? (300.0 + plane.perDegree * verticalDeg) / 570.0 : 0.0;
            const float texel = texels[plane.row * iesAtlasWidth + column];
            QVERIFY2(std::abs(texel - expected) < 1e-6, qPrintable(QStringLiteral("row %1, column %2: %3, expected %4")
                                                                       .arg(plane.row)
                                                                       .arg(column)
                                                                       .arg(texel)
                                                                       .arg(expected)));
        }
    }
}

void IesTest::fixtureValues()
{
    QFETCH(QString, file);
    QFETCH(double, vertical);
    QFETCH(double, horizontal);
    // The temporary byte array lasts until the full expression ends, by which time fixture() has
    // copied the name into the path.
    const IesProfile profile = parseOrFail(fixture(file.toLatin1().constData()));
    const double value = profile.sample(vertical, horizontal);
    QFETCH(double, candela);
    QVERIFY2(std::abs(value - candela) < 1e-9, qPrintable(QString::number(value)));
}

// Horizontal angles outside the measured range mirror into it; pairs of angles that the
// layout's symmetry makes equal must sample equal, at several vertical angles.
void IesTest::symmetry_data()
{
    // Complete paths, since the rows mix scene profiles with fixtures; symmetry() therefore passes
    // them on unchanged.
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("h1");
    QTest::addColumn<double>("h2");

    QTest::newRow("rotational: any angle") << sceneProfile("l1.ies") << 0.0 << 237.0;
    // Mirrored at the plane through 0 and 180: 360 - 200 = 160, and 360 - 359 = 1 in the next row.
    QTest::newRow("0..180: 200 mirrors 160") << sceneProfile("l2.ies") << 200.0 << 160.0;
    QTest::newRow("0..180: 359 mirrors 1") << sceneProfile("l4.ies") << 359.0 << 1.0;
    // Mirrored at the plane through 90 and 270: 180 - 30 = 150, and 540 - 300 = 240 in the next
    // row.
    QTest::newRow("90..270: 30 mirrors 150") << sceneProfile("l0.ies") << 30.0 << 150.0;
    QTest::newRow("90..270: 300 mirrors 240") << sceneProfile("l0.ies") << 300.0 << 240.0;
    // The angle is wrapped before it is mirrored: -60 + 360 = 300.
    QTest::newRow("90..270: -60 is 300") << sceneProfile("l0.ies") << -60.0 << 300.0;
    // Three rows for the three quadrants that are not stored: 180 - 100 = 80, 200 - 180 = 20, 360
    // - 330 = 30.
    QTest::newRow("0..90: 100 mirrors 80") << fixture("lm63_1991_quadrant.ies") << 100.0 << 80.0;
    QTest::newRow("0..90: 200 mirrors 20") << fixture("lm63_1991_quadrant.ies") << 200.0 << 20.0;
    QTest::newRow("0..90: 330 mirrors 30") << fixture("lm63_1991_quadrant.ies") << 330.0 << 30.0;
    QTest::newRow("0..360: 360 is 0") << fixture("lm63_1995_full.ies") << 360.0 << 0.0;
}

void IesTest::symmetry()
{
    QFETCH(QString, file);
    QFETCH(double, h1);
    QFETCH(double, h2);
    const IesProfile profile = parseOrFail(file);
    // The angles stay below 90, where the half-sphere profiles have light; above it both samples
    // would be 0 and the comparison would prove nothing.
    for (double v : { 0.0, 12.5, 33.3, 60.0, 85.0 }) {
        const double a = profile.sample(v, h1), b = profile.sample(v, h2);
        // Relative to the value for large candela, with a floor of 1e-9 so that samples near 0 are
        // not held to an impossible precision.
        QVERIFY2(std::abs(a - b) <= 1e-9 * std::max(1.0, a),
                 qPrintable(QStringLiteral("v %1: %2 vs %3").arg(v).arg(a).arg(b)));
    }
    // Not a trivially flat profile (except the rotational case, which has one column).
    if (profile.horizontalAnglesDeg.size() > 1)
        QVERIFY(profile.sample(40.0, h1) != profile.sample(40.0, h1 + 37.0)
                || profile.sample(60.0, h1) != profile.sample(60.0, h1 + 37.0));
}

void IesTest::malformed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    const QByteArray head = "IESNA:LM-63-2002\n[TEST] x\nTILT=NONE\n";
    // The order is lamps, lumens per lamp, multiplier, vertical count, horizontal count,
    // photometric type, units, three dimensions, and then the ballast factor at the start of the
    // next line. Most rows replace one of these and keep the rest valid.
    const QByteArray counts = "1 -1 1 3 1 1 2 0 0 0\n1 1 10\n";
    const QByteArray good = head + counts + "0 45 90\n0\n10 5 0\n";
    // The unbroken text has to load; only then does an error in a row come from what that row
    // changes.
    QVERIFY(parseIesProfile(good, "good").profile); // the base the rows break

    QTest::newRow("empty") << QByteArray() << "t:1: expected a 'TILT=' line";
    QTest::newRow("no TILT line") << QByteArray("IESNA:LM-63-2002\n[TEST] x\n1 -1 1 3 1 1 2 0 0 0\n")
                                  << "t:3: expected a 'TILT=' line before the photometric data, found end of file";
    // Valid counts follow the TILT line, so the refusal comes from the file name and not from a
    // lack of data.
    QTest::newRow("TILT=<file>") << QByteArray("IESNA:LM-63-2002\nTILT=lamp.tlt\n" + counts)
                                 << "t:2: expected 'TILT=NONE' or 'TILT=INCLUDE', found 'TILT=lamp.tlt' (a tilt "
                                    "table in a file of its own, which is not read)";
    QTest::newRow("TILT without =") << QByteArray("IESNA:LM-63-2002\nTILT NONE\n")
                                    << "t:2: expected 'TILT=NONE' or 'TILT=INCLUDE', found 'TILT NONE'";
    const QByteArray tiltHead = "IESNA:LM-63-2002\nTILT=INCLUDE\n";
    QTest::newRow("tilt table cut short") << tiltHead + "1\n"
                                          << "t:4: expected the number of tilt angles, found end of file";
    QTest::newRow("tilt geometry 4") << tiltHead + "4 1 0 1\n" + counts
                                     << "t:3: expected the lamp-to-luminaire geometry (1 to 3), found 4";
    QTest::newRow("tilt angles descending")
        << tiltHead + "1 3 0 30 15 1 1 1\n" + counts << "t:3: expected a tilt angle in ascending order";
    // The angles run from 10 to 20 and do not enclose 0, so there is no factor at tilt 0 to scale
    // the candela with, and nothing is extrapolated.
    QTest::newRow("tilt angles not reaching 0")
        << tiltHead + "1 2 10 20 1 1\n" + counts
        << "t:3: expected tilt angles that reach 0 degrees (the luminaire as photometered), found 10 to 20";
    QTest::newRow("tilt factor NaN") << tiltHead + "1 2 0 20 nan 1\n" + counts
                                     << "t:3: expected a tilt multiplying factor, found 'nan'";
    QTest::newRow("tilt factor negative")
        << tiltHead + "1 2 0 20 1 -1\n" + counts << "t:3: expected a tilt multiplying factor >= 0, found -1";
    QTest::newRow("tilt factor 0 at tilt 0")
        << tiltHead + "1 2 0 20 0 1\n" + counts
        << "t:5: expected a candela multiplier times ballast factor times tilt factor that is finite and > 0, found "
           "1 x 1 x 0";
    QTest::newRow("non-number lamp count") << head + "one -1 1 3 1 1 2 0 0 0\n"
                                           << "t:4: expected the number of lamps, found 'one'";
    QTest::newRow("NaN multiplier") << head + "1 -1 nan 3 1 1 2 0 0 0\n"
                                    << "t:4: expected the candela multiplier, found 'nan'";
    QTest::newRow("infinite lumens") << head + "1 inf 1 3 1 1 2 0 0 0\n"
                                     << "t:4: expected the lumens per lamp, found 'inf'";
    QTest::newRow("zero multiplier") << head + "1 -1 0 3 1 1 2 0 0 0\n"
                                     << "t:4: expected the candela multiplier > 0, found 0";
    QTest::newRow("fractional count") << head + "1 -1 1 3.5 1 1 2 0 0 0\n"
                                      << "t:4: expected the number of vertical angles, found 3.5";
    QTest::newRow("huge vertical count") << head + "1 -1 1 100000000 1 1 2 0 0 0\n"
                                         << "expected the number of vertical angles, found 1e+08 (allowed: 2 to 4096)";
    // Both counts pass their own limit of 4096, but their product, 16777216, exceeds the 1048576
    // allowed for the table.
    QTest::newRow("huge product") << head + "1 -1 1 4096 4096 1 2 0 0 0\n1 1 10\n"
                                  << "expected at most 1048576 candela values, found 4096 x 4096";
    QTest::newRow("negative count") << head + "1 -1 1 -3 1 1 2 0 0 0\n"
                                    << "expected the number of vertical angles, found -3";
    // Types 1 to 3 are all read, so 4 is the first number past the valid ones.
    QTest::newRow("photometric type 4") << head + "1 -1 1 3 1 4 2 0 0 0\n"
                                        << "t:4: expected the photometric type (1: C, 2: B, 3: A), found 4";
    QTest::newRow("units 3") << head + "1 -1 1 3 1 1 3 0 0 0\n"
                             << "expected the units type (1: feet, 2: metres), found 3";
    QTest::newRow("zero ballast factor") << head + "1 -1 1 3 1 1 2 0 0 0\n0 1 10\n"
                                         << "t:5: expected the ballast factor > 0, found 0";
    QTest::newRow("truncated in the counts")
        << head + "1 -1 1 3 1" << "t:4: expected the photometric type (1: C, 2: B, 3: A), found end of file";
    // Fewer numbers than the counts declare: said as such, with the line where they end (read
    // one by one, the candela values were taken for angles and refused as out of order).
    QTest::newRow("short: in the angles")
        << head + counts + "0 45\n"
        << "t:6: expected 7 numbers after the counts of line 4 (3 vertical angles, 1 horizontal angle and 3 candela "
           "values), found 2 (the values end on line 6)";
    // 3 + 1 + 3 = 7 numbers are due and 4 angles plus 2 values are there. The line named is the
    // one that holds the last number, not the empty one after it.
    QTest::newRow("short: a candela value")
        << head + counts + "0 45 90\n0\n10 5\n"
        << "t:8: expected 7 numbers after the counts of line 4 (3 vertical angles, 1 horizontal angle and 3 candela "
           "values), found 6";
    QTest::newRow("short: nothing after the counts")
        << head + counts
        << "t:5: expected 7 numbers after the counts of line 4 (3 vertical angles, 1 horizontal angle and 3 candela "
           "values), found 0 (the values end on line 5)";
    // The closing word is not a number, so it neither fills the gap nor moves the line at which
    // the values are said to end.
    QTest::newRow("short: END does not count") << head + counts + "0 45 90\n0\n10 5\nEND\n"
                                               << "t:8: expected 7 numbers after the counts of line 4";
    // The counts ask for 3 + 5 + 15 = 23 numbers. One plane less lacks its angle and its 3 values,
    // which leaves 3 + 4 + 12 = 19.
    QTest::newRow("short: a horizontal plane missing, fixture")
        << readFile(fixture("lm63_2002_short.ies"))
        << "t:11: expected 23 numbers after the counts of line 4 (3 vertical angles, 5 horizontal angles and 15 "
           "candela values), found 19 (the values end on line 11)";
    QTest::newRow("too many candela values") << head + counts + "0 45 90\n0\n10 5 0 7\n"
                                             << "t:8: expected the end of the file after 3 candela values, found '7'";
    // The closing word does not stop the reading: data after it is still found and refused, with
    // the line it stands on.
    QTest::newRow("a number after END") << head + counts + "0 45 90\n0\n10 5 0\nEND\n7\n"
                                        << "t:10: expected the end of the file after 3 candela values, found '7'";
    // The literal is split because the 0 after \x1a is a hex digit and would join the escape. The
    // mark ends the number before it, yet what follows is still checked.
    QTest::newRow("a number after Ctrl-Z") << head + counts
                                                  + "0 45 90\n0\n10 5 0\x1a"
                                                    "0.5"
                                           << "t:8: expected the end of the file after 3 candela values, found '0.5'";
    QTest::newRow("two words after the table")
        << head + counts + "0 45 90\n0\n10 5 0\nEND\nEND\n"
        << "t:10: expected the end of the file after 3 candela values, found 'END'";
    QTest::newRow("a word with digits after the table")
        << head + counts + "0 45 90\n0\n10 5 0\nEND2\n"
        << "t:9: expected the end of the file after 3 candela values, found 'END2'";
    QTest::newRow("negative candela") << head + counts + "0 45 90\n0\n10 -5 0\n"
                                      << "t:8: expected candela value 2 of 3 >= 0, found -5";
    QTest::newRow("NaN candela") << head + counts + "0 45 90\n0\n10 NaN 0\n"
                                 << "t:8: expected candela value 2 of 3, found 'NaN'";
    QTest::newRow("descending angles") << head + counts + "0 90 45\n0\n1 1 1\n"
                                       << "t:6: expected a vertical angle in ascending order";
    QTest::newRow("vertical not from 0 or 90")
        << head + counts + "10 45 90\n0\n1 1 1\n"
        << "t:6: expected vertical angles from 0 or 90 to 90 or 180 degrees, found 10 to 90";
    QTest::newRow("angle above 360") << head + counts + "0 45 400\n0\n1 1 1\n"
                                     << "t:6: expected a vertical angle in 0 to 360 degrees, found 400";
    // The circle counts as closed only if the gap to 360 is no larger than one step. Here the gap
    // is 360 - 200 = 160 and the last step 110. The nine candela values match the counts, so the
    // range is the only thing wrong.
    QTest::newRow("horizontal 0 to 200, short of a full circle")
        << head + "1 -1 1 3 3 1 2 0 0 0\n1 1 10\n0 45 90\n0 90 200\n1 1 1 1 1 1 1 1 1\n"
        << "t:7: expected horizontal angles 0, 0 to 90, 0 to 180, 90 to 270 or 0 to 360 degrees (or from 0 to within "
           "one step of 360), found 0 to 200";
    // The rule for a circle that stops short applies to angles that start at 0, so ending at 345
    // does not help here.
    QTest::newRow("horizontal 90 to 345")
        << head + "1 -1 1 3 3 1 2 0 0 0\n1 1 10\n0 45 90\n90 180 345\n1 1 1 1 1 1 1 1 1\n"
        << "found 90 to 345";
    // The sixth number, 2, selects type B, whose angles have ranges of their own. With 3 by 3
    // angles the rows below need 9 values each.
    const QByteArray typeB = head + "1 -1 1 3 3 2 2 0 0 0\n1 1 10\n";
    QTest::newRow("type B: vertical 0 to 90") << typeB + "0 45 90\n-90 0 90\n1 1 1 1 1 1 1 1 1\n"
                                              << "t:6: expected vertical angles from -90 to 90 degrees (type B or A), "
                                                 "found 0 to 90";
    QTest::newRow("type B: horizontal -90 to 45")
        << typeB + "-90 0 90\n-90 0 45\n1 1 1 1 1 1 1 1 1\n"
        << "t:7: expected horizontal angles from -90 or 0 to 90 degrees (type B or A), found -90 to 45";
    // The type is 3 here. The limits of -90 and 90 are checked angle by angle, before the range as
    // a whole, so the error names -100 itself.
    QTest::newRow("type A: angle below -90")
        << head + "1 -1 1 3 3 3 2 0 0 0\n1 1 10\n-100 0 90\n0 45 90\n1 1 1 1 1 1 1 1 1\n"
        << "t:6: expected a vertical angle in -90 to 90 degrees, found -100";
    QTest::newRow("single horizontal not 0") << head + counts + "0 45 90\n45\n1 1 1\n" << "found 45 to 45";
    QTest::newRow("byte order mark, then no TILT")
        << QByteArray("\xEF\xBB\xBFIESNA:LM-63-2002\n[TEST] x\n") << "t:2: expected a 'TILT=' line";
    // Numbers near the limits of a double: each is refused where it stands, and no value or
    // product of the profile may overflow (an infinite peak made the atlas NaN).
    QTest::newRow("overflowing value x multiplier")
        << head + "1 -1 1e300 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1e10 5 0\n"
        << "t:8: expected candela value 1 of 3 times the candela multiplier and ballast factor (1e+300) to be finite, found 1e+10";
    // The two zeros pass, as 0 times 1e300 is 0; the third product would be 1e600. The check is
    // therefore made per value and names the one that fails.
    QTest::newRow("overflowing value x ballast factor")
        << head + "1 -1 1 3 1 1 2 0 0 0\n1e300 1 10\n0 45 90\n0\n0 0 1e300\n"
        << "t:8: expected candela value 3 of 3 times the candela multiplier and ballast factor (1e+300) to be finite";
    // The factors alone overflow, which is reported on their own line before any candela value is
    // looked at.
    QTest::newRow("overflowing multiplier x ballast factor")
        << head + "1 -1 1e300 3 1 1 2 0 0 0\n1e300 1 10\n"
        << "t:5: expected a candela multiplier times ballast factor that is finite and > 0, found 1e+300 x 1e+300";
    // The product 1e-400 is too small for a double and becomes 0, which would make every value of
    // the profile 0.
    QTest::newRow("underflowing multiplier x ballast factor")
        << head + "1 -1 1e-200 3 1 1 2 0 0 0\n1e-200 1 10\n"
        << "t:5: expected a candela multiplier times ballast factor that is finite and > 0, found 1e-200 x 1e-200";
    QTest::newRow("value beyond a double") << head + counts + "0 45 90\n0\n1e309 5 0\n"
                                           << "t:8: expected candela value 1 of 3, found '1e309'";
    // A number that underflows is refused like one that overflows, not silently read as 0. The
    // error quotes the text because there is no value to print.
    QTest::newRow("value below the smallest double") << head + counts + "0 45 90\n0\n1e-400 5 0\n"
                                                     << "t:8: expected candela value 1 of 3, found '1e-400'";
    QTest::newRow("infinite candela") << head + counts + "0 45 90\n0\n10 inf 0\n"
                                      << "t:8: expected candela value 2 of 3, found 'inf'";
    QTest::newRow("negative infinite candela") << head + counts + "0 45 90\n0\n10 -inf 0\n"
                                               << "t:8: expected candela value 2 of 3, found '-inf'";
    QTest::newRow("NaN angle") << head + counts + "0 nan 90\n0\n1 1 1\n"
                               << "t:6: expected a vertical angle, found 'nan'";
    QTest::newRow("infinite angle") << head + counts + "0 45 90\n-inf\n1 1 1\n"
                                    << "t:7: expected a horizontal angle, found '-inf'";
    QTest::newRow("angle beyond a double") << head + counts + "0 45 1e400\n0\n1 1 1\n"
                                           << "t:6: expected a vertical angle, found '1e400'";
    QTest::newRow("huge exponent in a count") << head + "1 -1 1 3e999 1 1 2 0 0 0\n"
                                              << "t:4: expected the number of vertical angles, found '3e999'";
    // The size is given because the text starts with a zero byte: 4 + 10 + 2 = 16 bytes. The first
    // line is taken as free text, so the error comes from the bytes after the TILT line.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\x01\nTILT=NONE\n\x80\x81", 16)
                                    << "t:3: expected the number of lamps, found";
}

// The error is searched for the expected text, so rows can quote just the part that matters. The
// name "t" supplies the prefix that many of them include.
void IesTest::malformed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const IesParseResult result = parseIesProfile(text, QStringLiteral("t"));
    QVERIFY(!result.profile);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
}

// Files at the edge of what is allowed still load, and everything derived from them (peak,
// samples anywhere, the atlas) stays finite.
void IesTest::limitValuesAccepted_data()
{
    QTest::addColumn<QByteArray>("numbers");   // the photometric data after TILT=NONE
    QTest::addColumn<double>("peak");

    // Neighbouring values are both the largest double, so an interpolation that adds them before
    // weighting them would overflow to infinity.
    QTest::newRow("largest double, multiplier 1")
        << QByteArray("1 -1 1 3 2 1 2 0 0 0\n1 1 10\n0 45 90\n0 90\n1.7976931348623157e308 1.7976931348623157e308 0 "
                      "1.7976931348623157e308 1e308 1.7976931348623157e308\n")
        << 1.7976931348623157e308;
    // The factors multiply to 1e308 and the value raises that to 1.7e308, still below the limit of
    // about 1.8e308.
    QTest::newRow("product just below the largest double")
        << QByteArray("1 -1 1e154 3 1 1 2 0 0 0\n1e154 1 10\n0 45 90\n0\n1.7e0 1 0\n") << 1.7e308;
    // Negative zero passes the check for >= 0, but limitValuesAccepted() requires that no sign bit
    // is left in the table.
    QTest::newRow("negative zero value and angle")
        << QByteArray("1 -1 1 3 1 1 2 0 0 0\n1 1 10\n-0 45 90\n-0\n4 -0 -0\n") << 4.0;
    // The peak is so small that 1 / peak overflows, so scaling the atlas by a reciprocal would
    // give infinity where a division by the peak gives 1.
    QTest::newRow("subnormal values") << QByteArray("1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1e-310 4.9e-324 0\n")
                                      << 1e-310;
    // The factors multiply to 1e-300, which is small but not 0, and the value brings the peak back
    // to 1.
    QTest::newRow("tiny factors") << QByteArray("1 -1 1e-150 3 1 1 2 0 0 0\n1e-150 1 10\n0 45 90\n0\n1e300 0 0\n")
                                  << 1.0;
}

// The text is written to a file because IESTextureData takes URLs; the direct parse and the atlas
// then work from the same bytes.
void IesTest::limitValuesAccepted()
{
    QFETCH(QByteArray, numbers);
    QFETCH(double, peak);
    QTemporaryDir dir;
    QFile file(dir.filePath("limit.ies"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("IESNA:LM-63-2002\nTILT=NONE\n" + numbers);
    file.close();
    const IesParseResult result = parseIesProfile(readFile(file.fileName()), QStringLiteral("t"));
    QVERIFY2(result.profile, qPrintable(result.error));
    const IesProfile &profile = *result.profile;
    QCOMPARE(profile.peakCandela(), peak);
    // signbit() is needed here, since -0.0 compares equal to 0.0 and would slip through a test for
    // < 0.
    for (double value : profile.candelaTable)
        QVERIFY(!std::signbit(value));
    // Both ranges go past their ends, below 0 and above 180 or 360, so the dark region and the
    // wrapping are sampled as well. Interpolated values must also stay between 0 and the peak.
    for (double v = -5.0; v <= 185.0; v += 2.5) {
        for (double h = -30.0; h <= 390.0; h += 7.5) {
            const double c = profile.sample(v, h);
            QVERIFY2(std::isfinite(c) && c >= 0.0 && c <= peak,
                     qPrintable(QStringLiteral("%1 at v %2, h %3").arg(c).arg(v).arg(h)));
        }
    }

    IESTextureData data;
    data.setSources({ QUrl::fromLocalFile(file.fileName()) });
    QVERIFY(data.errors().isEmpty());
    QCOMPARE(data.peakCandela(), QList<double> { peak });
    // The byte array is kept in a variable, so the pointer taken from it stays valid for the loop.
    const QByteArray bytes = data.textureData();
    const float *texels = reinterpret_cast<const float *>(bytes.constData());
    float largest = 0.0f;
    for (qsizetype i = 0; i < bytes.size() / qsizetype(sizeof(float)); ++i) {
        QVERIFY2(std::isfinite(texels[i]) && texels[i] >= 0.0f && texels[i] <= 1.0f, qPrintable(QString::number(i)));
        largest = std::max(largest, texels[i]);
    }
    QCOMPARE(largest, 1.0f);   // the peak's direction is on the atlas grid in every row
}

// sample() is public: an angle that names no direction gives 0 and reads nothing outside
// the table (it used to bracket a NaN past the end of the angle list).
void IesTest::nonFiniteAnglesSampleZero_data()
{
    // Each angle is tried as the only bad one, since a check on one of the two would not cover the
    // other.
    QTest::addColumn<double>("vertical");
    QTest::addColumn<double>("horizontal");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN vertical") << nan << 10.0;
    QTest::newRow("NaN horizontal") << 10.0 << nan;
    QTest::newRow("both NaN") << nan << nan;
    QTest::newRow("+inf vertical") << inf << 10.0;
    QTest::newRow("-inf vertical") << -inf << 10.0;
    QTest::newRow("+inf horizontal") << 10.0 << inf;
    QTest::newRow("-inf horizontal") << 10.0 << -inf;
}

void IesTest::nonFiniteAnglesSampleZero()
{
    QFETCH(double, vertical);
    QFETCH(double, horizontal);
    // One profile per horizontal layout, since each mirrors the angle its own way.
    for (const QString &path :
         { sceneProfile("l0.ies"), sceneProfile("l1.ies"), sceneProfile("l2.ies"), fixture("lm63_1991_quadrant.ies"),
           fixture("lm63_1995_full.ies"), fixture("lm63_2002_full_circle_345.ies"),
           fixture("lm63_2002_typeb_flood.ies"), fixture("lm63_1995_typea_symmetric.ies") }) {
        const IesProfile profile = parseOrFail(path);
        // The profile gives light at an ordinary direction, so the 0 that follows comes from the
        // bad angle and not from a dark profile.
        QVERIFY(profile.sample(10.0, 10.0) > 0.0);   // not dark anyway
        QCOMPARE(profile.sample(vertical, horizontal), 0.0);
    }
}

// The tilt table and the type B angles add places where a file can end that l4 does not have.
void IesTest::everyTruncationIsAnErrorNotACrash_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("l4") << sceneProfile("l4.ies");
    QTest::newRow("tilt table") << fixture("lm63_2002_tilt_include.ies");
    QTest::newRow("type B") << fixture("lm63_2002_typeb_flood.ies");
}

void IesTest::everyTruncationIsAnErrorNotACrash()
{
    QFETCH(QString, file);
    // Trimmed first, because a cut within trailing whitespace would leave a complete file.
    const QByteArray trimmed = readFile(file).trimmed();
    for (qsizetype length = 0; length < trimmed.size(); ++length) {
        // The view is not zero-terminated and the rest of the file follows it in memory, so a
        // reader that ran past the length would see valid data instead of the end.
        const IesParseResult result = parseIesProfile(QByteArrayView(trimmed).first(length), QStringLiteral("cut"));
        // A cut that happens to fall right after a complete number of the last value still
        // parses; every other cut is an error that names a line.
        if (result.profile)
            QVERIFY(length > trimmed.size() - 12);
        else
            QVERIFY2(result.error.startsWith(QStringLiteral("cut:")), qPrintable(result.error));
    }
    QVERIFY(parseIesProfile(trimmed, QStringLiteral("cut")).profile);
}

void IesTest::atlas()
{
    IESTextureData data;
    // Messages must be announced before setSources() issues them, and each announced one has to
    // arrive or the test fails. The patterns thus check the warnings for the three bad files and
    // for the one with an unknown format line.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("missing.ies: cannot be read"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("broken.ies:4: expected the number of lamps"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("overflow.ies:7: expected candela value 1 of 3 times .* to be finite"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("iesna94.ies:1: format line 'IESNA94' names no LM-63 "
                                                          "edition; read as the nearest, LM-63-1995"));
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.ies"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("IESNA:LM-63-2002\n[TEST] x\nTILT=NONE\nx\n");
    broken.close();
    QFile overflow(dir.filePath("overflow.ies"));
    QVERIFY(overflow.open(QIODevice::WriteOnly));
    overflow.write("IESNA:LM-63-2002\nTILT=NONE\n1 -1 1e300 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1e10 5 0\n");
    overflow.close();
    QFile iesna94(dir.filePath("iesna94.ies"));
    QVERIFY(iesna94.open(QIODevice::WriteOnly));
    iesna94.write("IESNA94\nTILT=NONE\n1 -1 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n12 5 0\n");
    // Each file is closed before setSources() is called, so that its content has been flushed when
    // it is read.
    iesna94.close();
    // Good and bad sources alternate in part, so that a failed file that did not keep its place
    // would shift a later profile and be noticed. One source is a resource URL.
    data.setSources({ QUrl::fromLocalFile(sceneProfile("l0.ies")), QUrl::fromLocalFile(dir.filePath("missing.ies")),
                      QUrl::fromLocalFile(broken.fileName()),
                      QUrl(QStringLiteral("qrc:/fixtures/lm63_1991_quadrant.ies")),
                      QUrl::fromLocalFile(overflow.fileName()), QUrl::fromLocalFile(iesna94.fileName()) });

    // Errors are listed without gaps and in the order of the sources, while the peaks below are
    // indexed by source. The file with the unknown format line adds a message but no error.
    QCOMPARE(data.errors().size(), 3);
    QVERIFY(data.errors()[0].contains("missing.ies"));
    QVERIFY(data.errors()[1].contains("broken.ies:4"));
    QVERIFY(data.errors()[2].contains("overflow.ies:7"));
    QCOMPARE(data.format(), QQuick3DTextureData::R32F);
    QCOMPARE(data.size(), QSize(iesAtlasWidth, 6 * iesAtlasRowsPerProfile));
    QCOMPARE(data.textureData().size(), qsizetype(iesAtlasWidth) * 6 * iesAtlasRowsPerProfile * 4);
    QCOMPARE(data.peakCandela().size(), 6);
    QCOMPARE(data.peakCandela()[1], 0.0);
    QCOMPARE(data.peakCandela()[4], 0.0);   // a refused file contributes nothing
    QCOMPARE(data.peakCandela()[5], 12.0);  // a warning is no error: the file loads

    const float *texels = reinterpret_cast<const float *>(data.textureData().constData());
    // One block of rows per source, in the order given; within it the row stands for the
    // horizontal angle and the column for the vertical one.
    auto texel = [&](int profile, int row, int column) {
        return texels[(profile * iesAtlasRowsPerProfile + row) * iesAtlasWidth + column];
    };
    const IesProfile l0 = parseOrFail(sceneProfile("l0.ies"));
    const IesProfile quadrant = parseOrFail(fixture("lm63_1991_quadrant.ies"));
    float maxValue = 0.0f;
    for (int row = 0; row < iesAtlasRowsPerProfile; ++row) {
        for (int column = 0; column < iesAtlasWidth; ++column) {
            // The rows stop one step short of 360, which is the same plane as 0. The columns
            // include both ends, so the last one is exactly 180.
            const double h = row * 360.0 / iesAtlasRowsPerProfile, v = column * 180.0 / (iesAtlasWidth - 1);
            // Texels are relative to the peak of their own profile; the shader or caller needs
            // peakCandela() to get candela back. The tolerance allows for storing them as float.
            QVERIFY(std::abs(texel(0, row, column) - l0.sample(v, h) / l0.peakCandela()) < 1e-6);
            QVERIFY(std::abs(texel(3, row, column) - quadrant.sample(v, h) / quadrant.peakCandela()) < 1e-6);
            QCOMPARE(texel(1, row, column), 0.0f);
            QCOMPARE(texel(2, row, column), 0.0f);
            QCOMPARE(texel(4, row, column), 0.0f);
            maxValue = std::max(maxValue, texel(0, row, column));
        }
    }
    // The grid may miss the exact direction of the peak, so the maximum is only required to come
    // close to 1 and not to exceed it.
    QVERIFY(maxValue > 0.9f && maxValue <= 1.0f);
    // Lower-hemisphere profile: the upper half of each row is dark.
    QCOMPARE(texel(0, 10, iesAtlasWidth - 1), 0.0f);
}

// The moc output is included after this line because the class with Q_OBJECT is defined in this
// .cpp file and has to be complete first.
QTEST_MAIN(IesTest)
#include "tst_ies.moc"

// Reading of IES LM-63 photometric files (the 1986, 1991, 1995, 2002 and 2019 editions, TILT=NONE
// or TILT=INCLUDE, photometric types C, B and A) into a candela table, and sampling of that
// table by direction with the symmetries the file's angle ranges imply.
//
// Sampling takes type C angles in the luminaire's frame, the frame of the IES atlas: the
// vertical angle is measured from the nadir (0 deg, straight down the luminaire's axis, the
// light's forward axis) to the zenith (180 deg); the horizontal angle turns around that axis,
// 0 deg to 360 deg, from the light's right axis toward its up axis. A type C table is held as
// the file gives it (a full circle of planes stopping short of 360 gets its 0 plane repeated
// at 360). A type B or A table is held in its own angles, -90 to 90 deg, with its aim (0, 0)
// on the nadir, positive horizontal angles toward the right axis and positive vertical angles
// toward the up axis; sample() turns the type C direction into the table's angles:
//   direction in the light's frame   d = (sin V cos H, sin V sin H, cos V) (right, up, forward)
//   type B (polar axis: right)        horizontal = asin(d.right), vertical = atan2(d.up, d.forward)
//   type A (polar axis: up)           vertical = asin(d.up), horizontal = atan2(d.right, d.forward)
// Candela values are stored already multiplied by the file's candela multiplier, ballast
// factor and (TILT=INCLUDE) the tilt factor of the luminaire as photometered, at tilt 0; a file
// whose numbers, factors or products are not finite is refused, so every number of a profile
// is finite.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace gloam {

struct IesProfile
{
    enum class Edition { Lm63_1986, Lm63_1991, Lm63_1995, Lm63_2002, Lm63_2019 };
    enum class Units { Feet = 1, Metres = 2 };
    // The file's numbering: 1 type C (vertical polar axis), 2 type B (floodlights, polar
    // axis horizontal across the aim), 3 type A (automotive, polar axis vertical across it).
    enum class PhotometricType { C = 1, B = 2, A = 3 };

    Edition edition = Edition::Lm63_2002;
    PhotometricType photometricType = PhotometricType::C;
    int lampCount = 1;
    double lumensPerLamp = -1.0;   // -1: absolute photometry
    double candelaMultiplier = 1.0;
    Units units = Units::Metres;
    double width = 0.0, length = 0.0, height = 0.0; // luminous opening, in `units`
    double ballastFactor = 1.0;
    double inputWatts = 0.0;

    // In the table's own photometric type: type C 0..180 and 0..360, types B and A -90..90.
    QList<double> verticalAnglesDeg;   // ascending
    QList<double> horizontalAnglesDeg; // ascending
    // candelaTable[h * verticalAnglesDeg.size() + v], in candela.
    QList<double> candelaTable;

    double candela(int horizontalIndex, int verticalIndex) const
    {
        return candelaTable[horizontalIndex * verticalAnglesDeg.size() + verticalIndex];
    }
    double peakCandela() const;

    // Candela toward the type C direction (verticalDeg, horizontalDeg), bilinear between the
    // tabulated angles of the table's own type. Directions outside the measured range give 0;
    // type C horizontal angles outside the measured range are mirrored by the symmetry the
    // range implies (one angle: rotational; 0-90: quadrants; 0-180: bilateral about the 0-180
    // plane; 90-270: bilateral about the 90-270 plane; 0-360: none); a type B or A table given
    // from 0 to 90 horizontally is mirrored left to right. A NaN or infinite angle names no
    // direction and gives 0. The result is finite, >= 0 and at most peakCandela().
    double sample(double verticalDeg, double horizontalDeg) const;
};

struct IesParseResult
{
    std::optional<IesProfile> profile;
    // "<source>:<line>: <what was expected and what was found>" when `profile` is empty.
    QString error;
    // "<source>:<line>: <what was read in doubt, and how>" for a profile read all the same
    // (a format line that names no known edition).
    QStringList warnings;
};

// Parses the text of one file; `sourceName` names it in messages. Never reads outside `text`
// (nor any other file: a TILT=<file name> is refused); any malformed input gives an error
// instead of a profile.
IesParseResult parseIesProfile(QByteArrayView text, const QString &sourceName);

// Limits beyond which a file is rejected rather than allocated.
constexpr int iesMaxAngles = 4096;            // per axis, and in a tilt table
constexpr qsizetype iesMaxCandelaValues = 1 << 20;

} // namespace gloam

// Reading of IES LM-63 photometric files (the 1986, 1991, 1995 and 2002 editions, TILT=NONE,
// photometric type C) into a candela table, and sampling of that table by direction with
// the symmetries the file's angle ranges imply.
//
// Angles follow the format: the vertical angle is measured from the nadir (0 deg, straight
// down the luminaire's axis) to the zenith (180 deg); the horizontal angle turns around the
// axis, 0 deg to 360 deg. Candela values are stored already multiplied by the file's candela
// multiplier and ballast factor; a file whose numbers, factors or products are not finite
// is refused, so every number of a profile is finite.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace gloam {

struct IesProfile
{
    enum class Edition { Lm63_1986, Lm63_1991, Lm63_1995, Lm63_2002 };
    enum class Units { Feet = 1, Metres = 2 };

    Edition edition = Edition::Lm63_2002;
    int lampCount = 1;
    double lumensPerLamp = -1.0;   // -1: absolute photometry
    double candelaMultiplier = 1.0;
    Units units = Units::Metres;
    double width = 0.0, length = 0.0, height = 0.0; // luminous opening, in `units`
    double ballastFactor = 1.0;
    double inputWatts = 0.0;

    QList<double> verticalAnglesDeg;   // ascending
    QList<double> horizontalAnglesDeg; // ascending
    // candelaTable[h * verticalAnglesDeg.size() + v], in candela.
    QList<double> candelaTable;

    double candela(int horizontalIndex, int verticalIndex) const
    {
        return candelaTable[horizontalIndex * verticalAnglesDeg.size() + verticalIndex];
    }
    double peakCandela() const;

    // Candela toward (verticalDeg, horizontalDeg), bilinear between the tabulated angles.
    // Directions outside the measured vertical range give 0; horizontal angles outside the
    // measured range are mirrored by the symmetry the range implies (one angle: rotational;
    // 0-90: quadrants; 0-180: bilateral about the 0-180 plane; 90-270: bilateral about the
    // 90-270 plane; 0-360: none). A NaN or infinite angle names no direction and gives 0.
    // The result is finite, >= 0 and at most peakCandela().
    double sample(double verticalDeg, double horizontalDeg) const;
};

struct IesParseResult
{
    std::optional<IesProfile> profile;
    // "<source>:<line>: <what was expected and what was found>" when `profile` is empty.
    QString error;
};

// Parses the text of one file; `sourceName` names it in error messages. Never reads outside
// `text`; any malformed input gives an error instead of a profile.
IesParseResult parseIesProfile(QByteArrayView text, const QString &sourceName);

// Limits beyond which a file is rejected rather than allocated.
constexpr int iesMaxAngles = 4096;            // per axis
constexpr qsizetype iesMaxCandelaValues = 1 << 20;

} // namespace gloam

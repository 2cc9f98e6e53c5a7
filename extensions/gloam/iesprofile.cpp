// Reading of IES LM-63 photometric files; see iesprofile.h for the conventions.
//
// The file is a header of text lines ending with the TILT= line, then whitespace- or
// comma-separated numbers that may wrap across lines at will: the tilt table (TILT=INCLUDE
// only), the counts and factors, the angles and the candela values. Every number is read with
// its line, so that an error can say where it is and what was expected there.
#include "iesprofile.h"

#include <QByteArray>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

namespace gloam {

namespace {

struct Token
{
    QByteArrayView text;
    int line = 0;
};

// What closes a table in files that makers ship: a lone word such as END (no digits, so it
// cannot be a value the counts forgot).
bool isClosingKeyword(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

class NumberReader
{
public:
    NumberReader(QByteArrayView data, int firstLine, const QString &source)
        : m_data(data), m_line(firstLine), m_lastLine(firstLine), m_source(source)
    {
    }

    // The next number, which must be finite; `what` says what it stands for.
    bool number(const QString &what, double *out)
    {
        const Token token = take();
        if (token.text.isEmpty())
            return fail(m_line, what, QStringLiteral("end of file"));
        bool ok = false;
        const double value = QByteArray(token.text.data(), token.text.size()).toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return fail(token.line, what, quoted(token.text));
        *out = value;
        m_lastLine = token.line;
        return true;
    }
    bool number(const char *what, double *out) { return number(QString::fromLatin1(what), out); }

    // The next number, which must be an integer in [min, max].
    bool integer(const char *what, int min, int max, int *out)
    {
        double value = 0.0;
        if (!number(what, &value))
            return false;
        if (value != std::floor(value) || value < min || value > max) {
            return fail(m_lastLine, what, QStringLiteral("%1 (allowed: %2 to %3)").arg(value).arg(min).arg(max));
        }
        *out = int(value);
        return true;
    }

    // The next token, read; its text is empty at the end of the file.
    Token take()
    {
        while (m_pos < m_data.size() && isSeparator(m_data[m_pos])) {
            if (m_data[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_data.size() && !isSeparator(m_data[m_pos]))
            ++m_pos;
        return { m_data.sliced(start, m_pos - start), m_line };
    }

    // How many values are left, not counting a closing keyword at the very end, and the line
    // of the last of them (the last number read when none is left); nothing is read.
    std::pair<qsizetype, int> valuesLeft()
    {
        const qsizetype savedPos = m_pos;
        const int savedLine = m_line;
        qsizetype count = 0;
        Token last { {}, m_lastLine }, beforeLast { {}, m_lastLine };
        for (Token token = take(); !token.text.isEmpty(); token = take()) {
            beforeLast = last;
            last = token;
            ++count;
        }
        m_pos = savedPos;
        m_line = savedLine;
        if (count > 0 && isClosingKeyword(last.text))
            return { count - 1, beforeLast.line };
        return { count, last.line };
    }

    bool fail(int line, const QString &expected, const QString &found)
    {
        m_error = QStringLiteral("%1:%2: expected %3, found %4").arg(m_source).arg(line).arg(expected, found);
        return false;
    }
    bool fail(int line, const char *expected, const QString &found)
    {
        return fail(line, QString::fromLatin1(expected), found);
    }

    int lastLine() const { return m_lastLine; }
    QString error() const { return m_error; }

    static QString quoted(QByteArrayView text)
    {
        return QLatin1Char('\'') + QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 40)))
               + QLatin1Char('\'');
    }

private:
    // Ctrl-Z (0x1a) is the end-of-file mark of DOS text files, which some files still carry.
    static bool isSeparator(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '\n' || c == '\f' || c == '\v' || c == '\x1a';
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    int m_line;
    int m_lastLine;
    QString m_source;
    QString m_error;
};

struct KnownEdition
{
    IesProfile::Edition edition;
    int year;
    const char *name;
};
constexpr std::array<KnownEdition, 5> knownEditions { {
    { IesProfile::Edition::Lm63_1986, 1986, "LM-63-1986" },
    { IesProfile::Edition::Lm63_1991, 1991, "LM-63-1991" },
    { IesProfile::Edition::Lm63_1995, 1995, "LM-63-1995" },
    { IesProfile::Edition::Lm63_2002, 2002, "LM-63-2002" },
    { IesProfile::Edition::Lm63_2019, 2019, "LM-63-2019" },
} };

// The edition a format line "IESNA..." names: "IESNA91" and "IESNA:LM-63-2002" as the
// editions wrote them, and the year forms files carry beside them ("IESNA95"). A year that
// is no edition's reads as the nearest edition (the later of two as near), a line without a
// year as the latest; both with a warning, since the data blocks of all editions since 1991
// read alike and refusing the file would help no one.
std::pair<IesProfile::Edition, QString> editionOfFormatLine(QByteArrayView line)
{
    QByteArrayView label = line.sliced(5);
    if (label.startsWith(':'))
        label = label.sliced(1);
    if (label.startsWith("LM-63-"))
        label = label.sliced(6);
    const qsizetype digits
        = std::find_if(label.begin(), label.end(), [](char c) { return c < '0' || c > '9'; }) - label.begin();
    int year = 0;
    if (digits == 4 || digits == 2) {
        year = QByteArray(label.data(), digits).toInt();
        if (digits == 2)
            year += year >= 50 ? 1900 : 2000;
    }
    if (year == 0) {
        const KnownEdition &latest = knownEditions.back();
        return { latest.edition, QStringLiteral("format line %1 names no LM-63 edition; read as the latest, %2")
                                     .arg(NumberReader::quoted(line), QLatin1String(latest.name)) };
    }
    const KnownEdition *nearest = &knownEditions.front();
    for (const KnownEdition &known : knownEditions) {
        if (std::abs(known.year - year) <= std::abs(nearest->year - year))
            nearest = &known;
    }
    if (nearest->year == year)
        return { nearest->edition, QString() };
    return { nearest->edition, QStringLiteral("format line %1 names no LM-63 edition; read as the nearest, %2")
                                   .arg(NumberReader::quoted(line), QLatin1String(nearest->name)) };
}

bool strictlyAscending(const QList<double> &values)
{
    return std::adjacent_find(values.begin(), values.end(), [](double a, double b) { return !(a < b); })
           == values.end();
}

// Linear interpolation weights of `x` in the ascending `grid`: index i and the weight of i + 1.
std::pair<int, double> bracket(const QList<double> &grid, double x)
{
    if (grid.size() == 1 || x <= grid.front())
        return { 0, 0.0 };
    if (x >= grid.back())
        return { int(grid.size()) - 1, 0.0 };
    const auto upper = std::upper_bound(grid.begin(), grid.end(), x);
    const int i = int(upper - grid.begin()) - 1;
    return { i, (x - grid[i]) / (grid[i + 1] - grid[i]) };
}

// Bilinear in the table's own angles; outside the tabulated angles the edge values hold.
double interpolate(const IesProfile &p, double verticalDeg, double horizontalDeg)
{
    const auto [hi, hw] = bracket(p.horizontalAnglesDeg, horizontalDeg);
    const auto [vi, vw] = bracket(p.verticalAnglesDeg, verticalDeg);
    const int hi1 = std::min(hi + 1, int(p.horizontalAnglesDeg.size()) - 1);
    const int vi1 = std::min(vi + 1, int(p.verticalAnglesDeg.size()) - 1);
    // std::lerp stays between its ends, so values near the largest double cannot round up
    // to infinity and the sample never exceeds the peak.
    const double c0 = std::lerp(p.candela(hi, vi), p.candela(hi, vi1), vw);
    const double c1 = std::lerp(p.candela(hi1, vi), p.candela(hi1, vi1), vw);
    return std::lerp(c0, c1, hw);
}

constexpr double angleEpsilonDeg = 1e-6;

bool within(double angleDeg, const QList<double> &grid)
{
    return angleDeg >= grid.front() - angleEpsilonDeg && angleDeg <= grid.back() + angleEpsilonDeg;
}

// `count` angles in [minDeg, maxDeg], strictly ascending; `what` names one of them.
bool readAngles(NumberReader &in, const char *what, int count, double minDeg, double maxDeg, QList<double> *angles)
{
    angles->reserve(count);
    for (int i = 0; i < count; ++i) {
        double angle = 0.0;
        if (!in.number(what, &angle))
            return false;
        if (angle < minDeg || angle > maxDeg)
            return in.fail(in.lastLine(),
                           QStringLiteral("%1 in %2 to %3 degrees").arg(QLatin1String(what)).arg(minDeg).arg(maxDeg),
                           QString::number(angle));
        angles->append(angle);
    }
    if (!strictlyAscending(*angles))
        return in.fail(in.lastLine(), QStringLiteral("%1 in ascending order").arg(QLatin1String(what)),
                       QStringLiteral("an angle not above the one before it"));
    return true;
}

// The table after TILT=INCLUDE: the lamp-to-luminaire geometry, the number of tilt angles, the
// angles and a multiplying factor for each. The candela values were measured with the
// luminaire as photometered, at tilt 0: in geometry 1 with the lamp vertical, in 2 and 3 with
// it horizontal (they differ in how the lamp moves once the luminaire is tilted, about an axis
// along the lamp or across it). A scene light aims its profile along its forward axis, so the
// luminaire stands as photometered and the factor at tilt 0 applies, whatever the geometry,
// which is read only to be checked.
bool readTiltFactor(NumberReader &in, double *factorAtZero)
{
    int geometry = 0, count = 0;
    QList<double> anglesDeg, factors;
    if (!in.integer("the lamp-to-luminaire geometry (1 to 3)", 1, 3, &geometry)
        || !in.integer("the number of tilt angles", 1, iesMaxAngles, &count)
        || !readAngles(in, "a tilt angle", count, -180.0, 180.0, &anglesDeg))
        return false;
    factors.reserve(count);
    for (int i = 0; i < count; ++i) {
        double factor = 0.0;
        if (!in.number("a tilt multiplying factor", &factor))
            return false;
        if (factor < 0.0)
            return in.fail(in.lastLine(), "a tilt multiplying factor >= 0", QString::number(factor));
        factors.append(factor);
    }
    if (!within(0.0, anglesDeg)) {
        return in.fail(in.lastLine(), "tilt angles that reach 0 degrees (the luminaire as photometered)",
                       QStringLiteral("%1 to %2").arg(anglesDeg.front()).arg(anglesDeg.back()));
    }
    const auto [i, weight] = bracket(anglesDeg, 0.0);
    *factorAtZero = std::lerp(factors[i], factors[std::min(i + 1, count - 1)], weight);
    return true;
}

double sampleTypeC(const IesProfile &p, double verticalDeg, double horizontalDeg)
{
    if (!within(verticalDeg, p.verticalAnglesDeg))
        return 0.0;
    double h = std::fmod(horizontalDeg, 360.0);
    if (h < 0.0)
        h += 360.0;
    const double first = p.horizontalAnglesDeg.front();
    const double last = p.horizontalAnglesDeg.back();
    if (p.horizontalAnglesDeg.size() == 1) {
        h = first;
    } else if (first == 0.0 && last == 90.0) {
        if (h > 270.0)
            h = 360.0 - h;
        else if (h > 180.0)
            h = h - 180.0;
        else if (h > 90.0)
            h = 180.0 - h;
    } else if (first == 0.0 && last == 180.0) {
        if (h > 180.0)
            h = 360.0 - h;
    } else if (first == 90.0 && last == 270.0) {
        if (h < 90.0)
            h = 180.0 - h;
        else if (h > 270.0)
            h = 540.0 - h;
    }
    return interpolate(p, verticalDeg, h);
}

// Types B and A: the type C direction in the light's frame (right, up, forward), turned into
// the table's angles about its own polar axis (iesprofile.h gives the formulas).
double sampleTypeBA(const IesProfile &p, double verticalDeg, double horizontalDeg)
{
    const double v = qDegreesToRadians(verticalDeg), h = qDegreesToRadians(horizontalDeg);
    const double right = std::sin(v) * std::cos(h), up = std::sin(v) * std::sin(h), forward = std::cos(v);
    double tableVerticalDeg = 0.0, tableHorizontalDeg = 0.0;
    if (p.photometricType == IesProfile::PhotometricType::B) {
        tableHorizontalDeg = qRadiansToDegrees(std::asin(std::clamp(right, -1.0, 1.0)));
        tableVerticalDeg = qRadiansToDegrees(std::atan2(up, forward));
    } else {
        tableVerticalDeg = qRadiansToDegrees(std::asin(std::clamp(up, -1.0, 1.0)));
        tableHorizontalDeg = qRadiansToDegrees(std::atan2(right, forward));
    }
    if (p.horizontalAnglesDeg.front() == 0.0)   // given for one side: mirrored left to right
        tableHorizontalDeg = std::abs(tableHorizontalDeg);
    if (!within(tableVerticalDeg, p.verticalAnglesDeg) || !within(tableHorizontalDeg, p.horizontalAnglesDeg))
        return 0.0;
    return interpolate(p, tableVerticalDeg, tableHorizontalDeg);
}

} // namespace

double IesProfile::peakCandela() const
{
    return candelaTable.isEmpty() ? 0.0 : *std::max_element(candelaTable.begin(), candelaTable.end());
}

double IesProfile::sample(double verticalDeg, double horizontalDeg) const
{
    // A NaN passes every range test and would bracket past the end of the grid.
    if (verticalAnglesDeg.isEmpty() || horizontalAnglesDeg.isEmpty() || !std::isfinite(verticalDeg)
        || !std::isfinite(horizontalDeg))
        return 0.0;
    return photometricType == PhotometricType::C ? sampleTypeC(*this, verticalDeg, horizontalDeg)
                                                 : sampleTypeBA(*this, verticalDeg, horizontalDeg);
}

IesParseResult parseIesProfile(QByteArrayView text, const QString &sourceName)
{
    IesProfile profile;
    QStringList warnings;
    auto failure = [&](int line, const QString &message) {
        return IesParseResult { std::nullopt, QStringLiteral("%1:%2: %3").arg(sourceName).arg(line).arg(message), {} };
    };

    // Header lines up to and including TILT=; a UTF-8 byte order mark before them is skipped.
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    int line = 0;
    bool sawTilt = false, tiltIncluded = false;
    while (pos < text.size() && !sawTilt) {
        ++line;
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        QByteArrayView content = text.sliced(pos, end - pos).trimmed();
        pos = end + 1;
        if (line == 1) {
            if (content.startsWith("IESNA")) {
                const auto [edition, warning] = editionOfFormatLine(content);
                profile.edition = edition;
                if (!warning.isEmpty())
                    warnings.append(QStringLiteral("%1:%2: %3").arg(sourceName).arg(line).arg(warning));
                continue;
            }
            // The 1986 edition has no format line: its header is free text.
            profile.edition = IesProfile::Edition::Lm63_1986;
        }
        if (content.startsWith("TILT")) {
            const QByteArrayView value = content.sliced(4).trimmed();
            const QByteArrayView tilt = value.startsWith("=") ? value.sliced(1).trimmed() : QByteArrayView();
            if (tilt.compare("NONE", Qt::CaseInsensitive) == 0) {
                sawTilt = true;
            } else if (tilt.compare("INCLUDE", Qt::CaseInsensitive) == 0) {
                sawTilt = tiltIncluded = true;
            } else {
                // Any other value names a file holding the tilt table.
                const QString why = tilt.isEmpty() ? QString()
                                                   : QStringLiteral(" (a tilt table in a file of its own, which is "
                                                                    "not read)");
                return failure(line, QStringLiteral("expected 'TILT=NONE' or 'TILT=INCLUDE', found %1%2")
                                         .arg(NumberReader::quoted(content), why));
            }
        }
    }
    if (!sawTilt) {
        return failure(std::max(line, 1),
                       QStringLiteral("expected a 'TILT=' line before the photometric data, found end of file"));
    }

    NumberReader in(text.sliced(std::min(pos, text.size())), line + 1, sourceName);
    auto readerFailure = [&]() { return IesParseResult { std::nullopt, in.error(), {} }; };

    double tiltFactor = 1.0;
    if (tiltIncluded && !readTiltFactor(in, &tiltFactor))
        return readerFailure();
    const QString factorNames = tiltIncluded ? QStringLiteral("candela multiplier, ballast factor and tilt factor")
                                             : QStringLiteral("candela multiplier and ballast factor");

    int verticalCount = 0, horizontalCount = 0, photometricType = 0, units = 0;
    double future = 0.0;
    auto positive = [&](const char *what, double *out, bool absoluteAllowed) {
        if (!in.number(what, out))
            return false;
        if (*out > 0.0 || (absoluteAllowed && *out == -1.0))
            return true;
        return in.fail(in.lastLine(),
                       QStringLiteral("%1 > 0%2")
                           .arg(QLatin1String(what), absoluteAllowed ? QStringLiteral(" or -1 (absolute)") : QString()),
                       QString::number(*out));
    };
    // Every candela value is stored multiplied by all factors: their product must be a
    // usable number itself (1e300 x 1e300 overflows, 1e-200 x 1e-200 underflows to 0).
    auto finiteScale = [&]() {
        const double scale = profile.candelaMultiplier * profile.ballastFactor * tiltFactor;
        if (std::isfinite(scale) && scale > 0.0)
            return true;
        QString factors = QStringLiteral("%1 x %2").arg(profile.candelaMultiplier).arg(profile.ballastFactor);
        if (tiltIncluded)
            factors += QStringLiteral(" x %1").arg(tiltFactor);
        return in.fail(in.lastLine(),
                       tiltIncluded
                           ? QStringLiteral("a candela multiplier times ballast factor times tilt factor that "
                                            "is finite and > 0")
                           : QStringLiteral("a candela multiplier times ballast factor that is finite and > 0"),
                       factors);
    };
    if (!in.integer("the number of lamps", 1, 1000, &profile.lampCount)
        || !positive("the lumens per lamp", &profile.lumensPerLamp, true)
        || !positive("the candela multiplier", &profile.candelaMultiplier, false)
        || !in.integer("the number of vertical angles", 2, iesMaxAngles, &verticalCount)
        || !in.integer("the number of horizontal angles", 1, iesMaxAngles, &horizontalCount))
        return readerFailure();
    const int countsLine = in.lastLine();
    if (!in.integer("the photometric type (1: C, 2: B, 3: A)", 1, 3, &photometricType)
        || !in.integer("the units type (1: feet, 2: metres)", 1, 2, &units)
        || !in.number("the luminous width", &profile.width) || !in.number("the luminous length", &profile.length)
        || !in.number("the luminous height", &profile.height)
        || !positive("the ballast factor", &profile.ballastFactor, false) || !finiteScale()
        || !in.number("the ballast-lamp photometric factor (future use)", &future)
        || !in.number("the input watts", &profile.inputWatts))
        return readerFailure();
    profile.photometricType = IesProfile::PhotometricType(photometricType);
    profile.units = IesProfile::Units(units);
    const bool typeC = profile.photometricType == IesProfile::PhotometricType::C;
    if (qsizetype(verticalCount) * horizontalCount > iesMaxCandelaValues) {
        return failure(in.lastLine(), QStringLiteral("expected at most %1 candela values, found %2 x %3")
                                          .arg(iesMaxCandelaValues)
                                          .arg(verticalCount)
                                          .arg(horizontalCount));
    }
    // A file that gives fewer numbers than its counts declare would otherwise be read out of
    // step (candela values taken for angles) and refused for the wrong reason.
    const qsizetype valueCount = qsizetype(verticalCount) * horizontalCount;
    const qsizetype numbersDeclared = verticalCount + horizontalCount + valueCount;
    if (const auto [numbersLeft, lastLine] = in.valuesLeft(); numbersLeft < numbersDeclared) {
        // "1 horizontal angle" in a rotational file, "3 vertical angles".
        auto counted = [](qsizetype n, const char *what) {
            return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(what), n == 1 ? "" : "s");
        };
        return failure(lastLine,
                       QStringLiteral("expected %1 numbers after the counts of line %2 (%3, %4 and %5), "
                                      "found %6 (the values end on line %7)")
                           .arg(numbersDeclared)
                           .arg(countsLine)
                           .arg(counted(verticalCount, "vertical angle"), counted(horizontalCount, "horizontal angle"),
                                counted(valueCount, "candela value"))
                           .arg(numbersLeft)
                           .arg(lastLine));
    }

    const double minAngleDeg = typeC ? 0.0 : -90.0, maxAngleDeg = typeC ? 360.0 : 90.0;
    if (!readAngles(in, "a vertical angle", verticalCount, minAngleDeg, maxAngleDeg, &profile.verticalAnglesDeg))
        return readerFailure();
    const double vFirst = profile.verticalAnglesDeg.front(), vLast = profile.verticalAnglesDeg.back();
    if (typeC && !((vFirst == 0.0 || vFirst == 90.0) && (vLast == 90.0 || vLast == 180.0))) {
        return failure(in.lastLine(),
                       QStringLiteral("expected vertical angles from 0 or 90 to 90 or 180 degrees, found %1 to %2")
                           .arg(vFirst)
                           .arg(vLast));
    }
    if (!typeC && !(vFirst == -90.0 && vLast == 90.0)) {
        return failure(in.lastLine(), QStringLiteral("expected vertical angles from -90 to 90 degrees (type B or A), "
                                                     "found %1 to %2")
                                          .arg(vFirst)
                                          .arg(vLast));
    }
    if (!readAngles(in, "a horizontal angle", horizontalCount, minAngleDeg, maxAngleDeg, &profile.horizontalAnglesDeg))
        return readerFailure();
    const QList<double> &horizontal = profile.horizontalAnglesDeg;
    const double hFirst = horizontal.front(), hLast = horizontal.back();
    // A full circle measured from 0 that stops one step short of 360: the plane at 360 is
    // the plane at 0, repeated below once the values are read.
    const bool wrapsAt360 = typeC && horizontalCount > 1 && hFirst == 0.0 && hLast != 90.0 && hLast != 180.0
                            && hLast < 360.0
                            && 360.0 - hLast <= hLast - horizontal[horizontalCount - 2] + angleEpsilonDeg;
    bool horizontalOk = false;
    if (!typeC)
        horizontalOk = (hFirst == -90.0 || hFirst == 0.0) && hLast == 90.0;
    else if (horizontalCount == 1)
        horizontalOk = hFirst == 0.0;
    else
        horizontalOk = (hFirst == 0.0 && (hLast == 90.0 || hLast == 180.0 || hLast == 360.0))
                       || (hFirst == 90.0 && hLast == 270.0) || wrapsAt360;
    if (!horizontalOk) {
        return failure(in.lastLine(),
                       typeC ? QStringLiteral("expected horizontal angles 0, 0 to 90, 0 to 180, 90 to 270 or 0 to 360 "
                                              "degrees (or from 0 to within one step of 360), found %1 to %2")
                                   .arg(hFirst)
                                   .arg(hLast)
                             : QStringLiteral("expected horizontal angles from -90 or 0 to 90 degrees (type B or A), "
                                              "found %1 to %2")
                                   .arg(hFirst)
                                   .arg(hLast));
    }

    const double scale = profile.candelaMultiplier * profile.ballastFactor * tiltFactor;
    profile.candelaTable.reserve(valueCount + (wrapsAt360 ? verticalCount : 0));
    for (qsizetype i = 0; i < valueCount; ++i) {
        double value = 0.0;
        const QString what = QStringLiteral("candela value %1 of %2").arg(i + 1).arg(valueCount);
        if (!in.number(what, &value))
            return readerFailure();
        if (value < 0.0)
            return failure(in.lastLine(), QStringLiteral("expected %1 >= 0, found %2").arg(what).arg(value));
        // A finite value times finite factors can still overflow; an infinite candela would
        // make the peak infinite and every normalised texel of the atlas NaN or 0.
        const double scaled = value * scale;
        if (!std::isfinite(scaled)) {
            return failure(in.lastLine(), QStringLiteral("expected %1 times the %2 (%3) to be finite, found %4")
                                              .arg(what, factorNames)
                                              .arg(scale)
                                              .arg(value));
        }
        profile.candelaTable.append(scaled + 0.0);   // + 0.0: -0 is stored as 0
    }
    // After the table: whitespace, a DOS end-of-file mark or one closing keyword (END) are
    // ignored; a number, or more words, mean the counts did not match the file.
    Token extra = in.take();
    if (isClosingKeyword(extra.text))
        extra = in.take();
    if (!extra.text.isEmpty()) {
        return failure(extra.line, QStringLiteral("expected the end of the file after %1 candela values, found %2")
                                       .arg(valueCount)
                                       .arg(NumberReader::quoted(extra.text)));
    }
    if (wrapsAt360) {
        profile.horizontalAnglesDeg.append(360.0);
        for (int v = 0; v < verticalCount; ++v)
            profile.candelaTable.append(profile.candelaTable[v]);
    }
    return { std::move(profile), QString(), warnings };
}

} // namespace gloam

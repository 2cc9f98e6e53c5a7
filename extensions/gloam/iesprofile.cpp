// Reading of IES LM-63 photometric files; see iesprofile.h for the conventions.
//
// The file is a header of text lines ending with the TILT= line, then whitespace- or
// comma-separated numbers that may wrap across lines at will. Every number is read with its
// line, so that an error can say where it is and what was expected there.
#include "iesprofile.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace gloam {

namespace {

struct Token
{
    QByteArrayView text;
    int line = 0;
};

class NumberReader
{
public:
    NumberReader(QByteArrayView data, int firstLine, const QString &source)
        : m_data(data), m_line(firstLine), m_source(source)
    {
    }

    // The next number, which must be finite; `what` says what it stands for.
    bool number(const char *what, double *out)
    {
        const Token token = next();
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

    // The next token, left unread; its text is empty at the end of the file.
    Token peek()
    {
        const qsizetype savedPos = m_pos;
        const int savedLine = m_line;
        const Token token = next();
        m_pos = savedPos;
        m_line = savedLine;
        return token;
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
    static bool isSeparator(char c)
    {
        return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '\n' || c == '\f' || c == '\v';
    }

    Token next()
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

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    int m_line;
    int m_lastLine = 0;
    QString m_source;
    QString m_error;
};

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

} // namespace

double IesProfile::peakCandela() const
{
    return candelaTable.isEmpty() ? 0.0 : *std::max_element(candelaTable.begin(), candelaTable.end());
}

double IesProfile::sample(double verticalDeg, double horizontalDeg) const
{
    // A NaN passes every range test below and would bracket past the end of the grid.
    if (verticalAnglesDeg.isEmpty() || horizontalAnglesDeg.isEmpty() || !std::isfinite(verticalDeg)
        || !std::isfinite(horizontalDeg))
        return 0.0;
    constexpr double angleEpsilonDeg = 1e-6;
    if (verticalDeg < verticalAnglesDeg.front() - angleEpsilonDeg
        || verticalDeg > verticalAnglesDeg.back() + angleEpsilonDeg)
        return 0.0;

    double h = std::fmod(horizontalDeg, 360.0);
    if (h < 0.0)
        h += 360.0;
    const double first = horizontalAnglesDeg.front();
    const double last = horizontalAnglesDeg.back();
    if (horizontalAnglesDeg.size() == 1) {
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

    const auto [hi, hw] = bracket(horizontalAnglesDeg, h);
    const auto [vi, vw] = bracket(verticalAnglesDeg, verticalDeg);
    const int hi1 = std::min(hi + 1, int(horizontalAnglesDeg.size()) - 1);
    const int vi1 = std::min(vi + 1, int(verticalAnglesDeg.size()) - 1);
    // std::lerp stays between its ends, so values near the largest double cannot round up
    // to infinity and the sample never exceeds the peak.
    const double c0 = std::lerp(candela(hi, vi), candela(hi, vi1), vw);
    const double c1 = std::lerp(candela(hi1, vi), candela(hi1, vi1), vw);
    return std::lerp(c0, c1, hw);
}

IesParseResult parseIesProfile(QByteArrayView text, const QString &sourceName)
{
    IesProfile profile;
    auto failure = [&](int line, const QString &message) {
        return IesParseResult { std::nullopt, QStringLiteral("%1:%2: %3").arg(sourceName).arg(line).arg(message) };
    };

    // Header lines up to and including TILT=; a UTF-8 byte order mark before them is skipped.
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    int line = 0;
    bool sawTilt = false;
    while (pos < text.size() && !sawTilt) {
        ++line;
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        QByteArrayView content = text.sliced(pos, end - pos).trimmed();
        pos = end + 1;
        if (line == 1) {
            if (content.startsWith("IESNA:LM-63-2002")) {
                profile.edition = IesProfile::Edition::Lm63_2002;
                continue;
            }
            if (content.startsWith("IESNA:LM-63-1995")) {
                profile.edition = IesProfile::Edition::Lm63_1995;
                continue;
            }
            if (content.startsWith("IESNA91")) {
                profile.edition = IesProfile::Edition::Lm63_1991;
                continue;
            }
            if (content.startsWith("IESNA")) {
                return failure(line, QStringLiteral("expected a known format line (IESNA91, IESNA:LM-63-1995 "
                                                    "or IESNA:LM-63-2002), found %1")
                                         .arg(NumberReader::quoted(content)));
            }
            // The 1986 edition has no format line: its header is free text.
            profile.edition = IesProfile::Edition::Lm63_1986;
        }
        if (content.startsWith("TILT")) {
            const QByteArrayView value = content.sliced(4).trimmed();
            if (!value.startsWith("=")) {
                return failure(line,
                               QStringLiteral("expected 'TILT=NONE', found %1").arg(NumberReader::quoted(content)));
            }
            const QByteArrayView tilt = value.sliced(1).trimmed();
            if (tilt.compare("NONE", Qt::CaseInsensitive) != 0) {
                return failure(line,
                               QStringLiteral("expected 'TILT=NONE' (lamp tilt tables are not supported), found %1")
                                   .arg(NumberReader::quoted(content)));
            }
            sawTilt = true;
        }
    }
    if (!sawTilt) {
        return failure(std::max(line, 1),
                       QStringLiteral("expected a 'TILT=' line before the photometric data, found end of file"));
    }

    NumberReader in(text.sliced(std::min(pos, text.size())), line + 1, sourceName);
    auto readerFailure = [&]() { return IesParseResult { std::nullopt, in.error() }; };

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
    // Every candela value is stored multiplied by both factors: their product must be a
    // usable number itself (1e300 x 1e300 overflows, 1e-200 x 1e-200 underflows to 0).
    auto finiteScale = [&]() {
        const double scale = profile.candelaMultiplier * profile.ballastFactor;
        if (std::isfinite(scale) && scale > 0.0)
            return true;
        return in.fail(in.lastLine(),
                       QStringLiteral("a candela multiplier times ballast factor that is finite and > 0"),
                       QStringLiteral("%1 x %2").arg(profile.candelaMultiplier).arg(profile.ballastFactor));
    };
    if (!in.integer("the number of lamps", 1, 1000, &profile.lampCount)
        || !positive("the lumens per lamp", &profile.lumensPerLamp, true)
        || !positive("the candela multiplier", &profile.candelaMultiplier, false)
        || !in.integer("the number of vertical angles", 2, iesMaxAngles, &verticalCount)
        || !in.integer("the number of horizontal angles", 1, iesMaxAngles, &horizontalCount)
        || !in.integer("the photometric type (1: type C)", 1, 1, &photometricType)
        || !in.integer("the units type (1: feet, 2: metres)", 1, 2, &units)
        || !in.number("the luminous width", &profile.width) || !in.number("the luminous length", &profile.length)
        || !in.number("the luminous height", &profile.height)
        || !positive("the ballast factor", &profile.ballastFactor, false) || !finiteScale()
        || !in.number("the ballast-lamp photometric factor (future use)", &future)
        || !in.number("the input watts", &profile.inputWatts))
        return readerFailure();
    profile.units = IesProfile::Units(units);
    if (qsizetype(verticalCount) * horizontalCount > iesMaxCandelaValues) {
        return failure(in.lastLine(), QStringLiteral("expected at most %1 candela values, found %2 x %3")
                                          .arg(iesMaxCandelaValues)
                                          .arg(verticalCount)
                                          .arg(horizontalCount));
    }

    auto readAngles = [&](const char *what, int count, QList<double> *angles) {
        angles->reserve(count);
        for (int i = 0; i < count; ++i) {
            double angle = 0.0;
            if (!in.number(what, &angle))
                return false;
            if (angle < 0.0 || angle > 360.0)
                return in.fail(in.lastLine(), QStringLiteral("%1 in 0 to 360 degrees").arg(QLatin1String(what)),
                               QString::number(angle));
            angles->append(angle);
        }
        if (!strictlyAscending(*angles))
            return in.fail(in.lastLine(), QStringLiteral("%1 in ascending order").arg(QLatin1String(what)),
                           QStringLiteral("an angle not above the one before it"));
        return true;
    };
    if (!readAngles("a vertical angle", verticalCount, &profile.verticalAnglesDeg))
        return readerFailure();
    const double vFirst = profile.verticalAnglesDeg.front(), vLast = profile.verticalAnglesDeg.back();
    if (!((vFirst == 0.0 || vFirst == 90.0) && (vLast == 90.0 || vLast == 180.0) && vLast <= 180.0)) {
        return failure(in.lastLine(),
                       QStringLiteral("expected vertical angles from 0 or 90 to 90 or 180 degrees, found %1 to %2")
                           .arg(vFirst)
                           .arg(vLast));
    }
    if (!readAngles("a horizontal angle", horizontalCount, &profile.horizontalAnglesDeg))
        return readerFailure();
    const double hFirst = profile.horizontalAnglesDeg.front(), hLast = profile.horizontalAnglesDeg.back();
    const bool horizontalOk = horizontalCount == 1
                                  ? hFirst == 0.0
                                  : (hFirst == 0.0 && (hLast == 90.0 || hLast == 180.0 || hLast == 360.0))
                                        || (hFirst == 90.0 && hLast == 270.0);
    if (!horizontalOk) {
        return failure(in.lastLine(), QStringLiteral("expected horizontal angles 0, 0 to 90, 0 to 180, 90 to 270 or "
                                                     "0 to 360 degrees, found %1 to %2")
                                          .arg(hFirst)
                                          .arg(hLast));
    }

    const double scale = profile.candelaMultiplier * profile.ballastFactor;
    const qsizetype valueCount = qsizetype(verticalCount) * horizontalCount;
    profile.candelaTable.reserve(valueCount);
    for (qsizetype i = 0; i < valueCount; ++i) {
        double value = 0.0;
        const QString what = QStringLiteral("candela value %1 of %2").arg(i + 1).arg(valueCount);
        if (!in.number(what.toLatin1().constData(), &value))
            return readerFailure();
        if (value < 0.0)
            return failure(in.lastLine(), QStringLiteral("expected %1 >= 0, found %2").arg(what).arg(value));
        // A finite value times finite factors can still overflow; an infinite candela would
        // make the peak infinite and every normalised texel of the atlas NaN or 0.
        const double scaled = value * scale;
        if (!std::isfinite(scaled)) {
            return failure(in.lastLine(), QStringLiteral("expected %1 times the candela multiplier and ballast factor "
                                                         "(%2) to be finite, found %3")
                                              .arg(what)
                                              .arg(scale)
                                              .arg(value));
        }
        profile.candelaTable.append(scaled + 0.0);   // + 0.0: -0 is stored as 0
    }
    if (const Token extra = in.peek(); !extra.text.isEmpty()) {
        return failure(extra.line, QStringLiteral("expected the end of the file after %1 candela values, found %2")
                                       .arg(valueCount)
                                       .arg(NumberReader::quoted(extra.text)));
    }
    return { std::move(profile), QString() };
}

} // namespace gloam

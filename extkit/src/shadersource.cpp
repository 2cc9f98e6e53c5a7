// Shader files from URLs with `#include "file"` inlined and every line's origin kept in a
// table. (glslang in QShaderBaker drops the source-string part of #line directives, so
// the code carries none and messages are mapped by physical line.)
#include <Quick3DExtKit/shadersource.h>

#include <QtCore/qfile.h>
#include <QtCore/qregularexpression.h>

namespace extkit {

namespace {
// Reads shader text, replaces each include line with the file it names, and translates compiler
// messages back to the user's files and lines. load() reads the root file and hands it to
// fromCode(), which starts the recursive expand(). That recursion fills three members together:
// the flat code, the list of files, and one origin per line of code. describeErrors() depends on
// this pairing, so nothing may add a line to the code without adding its origin.
constexpr int maxIncludeDepth = 16;

QString localPath(const QUrl &url)
{
    // Qt's file classes want resources as ":/path", so "qrc:/a/b.frag" becomes ":/a/b.frag". A
    // scheme not handled here ends as an empty path, which readUrl() reports as unsupported.
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme().isEmpty())
        return url.path();   // ":/x" or a plain path
    return {};
}
} // namespace

bool ShaderSource::readUrl(const QUrl &url, QByteArray *data, QString *error)
{
    const QString path = localPath(url);
    if (path.isEmpty()) {
        *error = QStringLiteral("%1: only qrc: and file: shader URLs are supported").arg(url.toString());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot read shader file (%2)").arg(url.toString(), file.errorString());
        return false;
    }
    *data = file.readAll();
    return true;
}

ShaderSource ShaderSource::load(const QUrl &url)
{
    ShaderSource s;
    QByteArray code;
    if (!readUrl(url, &code, &s.m_error))
        return s;
    // Nothing to compile: say so, rather than let the compiler miss MAIN() in it.
    if (code.trimmed().isEmpty()) {
        s.m_error = QStringLiteral("%1: the shader file is empty").arg(url.toString());
        return s;
    }
    return fromCode(code, url);
}

ShaderSource ShaderSource::fromCode(const QByteArray &code, const QUrl &origin)
{
    ShaderSource s;
    QList<QUrl> stack;
    // expand() may stop halfway; the partial text is dropped so that it cannot be compiled, while
    // m_error keeps the reason.
    if (!s.expand(origin, code, 0, stack))
        s.m_code.clear();
    return s;
}

bool ShaderSource::expand(const QUrl &url, const QByteArray &code, int depth, QList<QUrl> &stack)
{
    // Matches the quoted form only, alone on its line. An include in angle brackets passes through
    // as ordinary code.
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\"\\s*$"));
    if (stack.contains(url)) {
        m_error = QStringLiteral("%1: include cycle").arg(url.toString());
        return false;
    }
    if (depth > maxIncludeDepth) {
        m_error = QStringLiteral("%1: includes nested deeper than %2").arg(url.toString()).arg(maxIncludeDepth);
        return false;
    }
    // A file included several times keeps a single entry, and all its lines refer to that index.
    qsizetype fileIndex = m_files.indexOf(url);
    if (fileIndex < 0) {
        m_files.append(url);
        fileIndex = m_files.size() - 1;
    }
    stack.append(url);

    QList<QByteArray> lines = code.split('\n');
    // Text ending in a newline splits into one empty piece too many: "a\nb\n" gives three.
    // Dropping it avoids a line that the file does not have.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const auto match = includeLine.match(QString::fromUtf8(line));
        if (!match.hasMatch()) {
            m_code += line;
            m_code += '\n';
            m_origins.append({ int(fileIndex), i + 1 });
            continue;
        }
        // Resolved against the file that contains the include, not the root, so nested includes
        // work relative to their own folder.
        const QUrl included = url.resolved(QUrl(match.captured(1)));
        QByteArray includedCode;
        QString readError;
        if (!readUrl(included, &includedCode, &readError)) {
            m_error = QStringLiteral("%1:%2: %3").arg(url.toString()).arg(i + 1).arg(readError);
            return false;
        }
        if (!expand(included, includedCode, depth + 1, stack))
            return false;
    }
    // The stack holds only files still being expanded. Popping here lets the same file be included
    // twice in a row; only a file that reaches itself again is a cycle.
    stack.removeLast();
    return true;
}

QStringList ShaderSource::describeErrors(const QString &glslangLog, int firstLine, const QString &preambleName) const
{
    // glslang: "ERROR: 1:12: 'foo' : undeclared identifier"
    static const QRegularExpression located(QStringLiteral("^(ERROR|WARNING):\\s*(\\d*):(\\d+):\\s*(.*)$"));
    QStringList out;
    const QStringList lines = glslangLog.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const auto m = located.match(line);
        if (!m.hasMatch()) {
            // Summary lines ("1 compilation errors.") add nothing to the located ones.
            if (!line.contains(QLatin1String("compilation errors")) && !line.isEmpty())
                out.append(line);
            continue;
        }
        if (m.captured(4).contains(QLatin1String("compilation terminated")))
            continue;
        const int physical = m.captured(3).toInt() - 1 - firstLine;   // 0-based line of code()
        QString where = QStringLiteral("%1:%2").arg(preambleName, m.captured(3));
        // A line outside the table belongs to the preamble or the epilogue; it keeps preambleName
        // and the compiler's own line number.
        if (physical >= 0 && physical < m_origins.size()) {
            const Origin &o = m_origins.at(physical);
            where = QStringLiteral("%1:%2").arg(m_files.at(o.file).toString()).arg(o.line);
        }
        out.append(QStringLiteral("%1: %2: %3").arg(where, m.captured(1).toLower(), m.captured(4)));
    }
    return out;
}

} // namespace extkit

// Loads a shader file from a URL (qrc:/, :/ or file:) and inlines `#include "file"` lines,
// resolved relative to the including file. The result keeps the origin of every line, so
// that glslang's messages ("ERROR: :57: ...", physical lines of the whole baked string)
// map back to "<url>:<line>" of the file the line came from.
#pragma once

#include "extkitglobal.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qurl.h>

namespace extkit {

class QUICK3DEXTKIT_EXPORT ShaderSource
{
public:
    ShaderSource() = default;

    // Reads `url` and its includes. On failure (missing file, a file holding nothing but
    // white space, include cycle, include depth above 16) isValid() is false and
    // errorString() names the file and line. (An included file may be empty.)
    static ShaderSource load(const QUrl &url);
    // The same for code already in memory, `origin` naming it in messages and resolving
    // its includes.
    static ShaderSource fromCode(const QByteArray &code, const QUrl &origin);

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // The expanded code (every line ends with a newline); put a preamble before it.
    QByteArray code() const { return m_code; }
    // The files, the loaded one first, then the included ones in the order first included.
    QList<QUrl> files() const { return m_files; }

    // Rewrites a glslang log into one "<url>:<line>: error: <message>" line per message.
    // `firstLine` is the number of lines the baked string had before code(); lines outside
    // code() are attributed to `preambleName`.
    QStringList describeErrors(const QString &glslangLog, int firstLine,
                               const QString &preambleName = QStringLiteral("<generated>")) const;

    // Reads a whole file given as URL; false and a message when it cannot be read.
    static bool readUrl(const QUrl &url, QByteArray *data, QString *error);

private:
    bool expand(const QUrl &url, const QByteArray &code, int depth, QList<QUrl> &stack);

    struct Origin
    {
        int file;   // index into m_files
        int line;   // 1-based
    };
    QByteArray m_code;
    QList<QUrl> m_files;
    QList<Origin> m_origins;   // per line of m_code
    QString m_error;
};

} // namespace extkit

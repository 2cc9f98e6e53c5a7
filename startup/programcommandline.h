// The command line of a program after QGuiApplication has taken Qt's own options
// (-platform, -style, -qwindowgeometry, ...): the standard --help and --version of the
// toolkit's programs, and the program's positional arguments. The programs have no options
// of their own.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

class QCoreApplication;

namespace startup {

class ProgramCommandLine
{
public:
    // description: one line on what the program shows, the first line of --help.
    explicit ProgramCommandLine(const QString &description);

    void addPositionalArgument(const QString &name, const QString &description, const QString &syntax);

    // Parses the application's arguments. Returns the code the program ends with at once:
    // 0 after --help or --version (printed on standard output), 1 after an unknown option
    // (reported on standard error with the usage); nothing when the program goes on.
    std::optional<int> process(const QCoreApplication &app);

    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

private:
    QCommandLineParser m_parser;
};

} // namespace startup

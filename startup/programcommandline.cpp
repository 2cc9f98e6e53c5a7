#include "programcommandline.h"

#include <QCoreApplication>

#include <cstdio>

namespace startup {

namespace {

// The Qt options that reach a Qt Quick program, which QGuiApplication and Qt Quick
// Controls take before this parser sees the command line.
const char *const qtOptionsHelp
    = "\n\nQt's own options apply as well, among them:\n"
      "  -platform <name[:options]>   the windowing platform (xcb, wayland, offscreen, ...)\n"
      "  -display <display>           the X display to open\n"
      "  -qwindowgeometry <geometry>  the first window's geometry (e.g. 800x600+0+0)\n"
      "  -qwindowtitle <title>        the first window's title\n"
      "  -style <style>               the Qt Quick Controls style (Basic, Fusion, ...)\n"
      "  -reverse                     right-to-left layout\n"
      "(--help-all lists all of them) and Qt's environment variables (QSG_RHI_BACKEND,\n"
      "QT_SCALE_FACTOR, ...).";

void print(FILE *stream, const QString &text)
{
    std::fputs(qPrintable(text), stream);
    std::fflush(stream);
}

} // namespace

ProgramCommandLine::ProgramCommandLine(const QString &description)
{
    m_parser.setApplicationDescription(description + QLatin1String(qtOptionsHelp));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
}

void ProgramCommandLine::addPositionalArgument(const QString &name, const QString &description, const QString &syntax)
{
    m_parser.addPositionalArgument(name, description, syntax);
}

std::optional<int> ProgramCommandLine::process(const QCoreApplication &app)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    if (!m_parser.parse(app.arguments())) {
        print(stderr, QCoreApplication::applicationName() + QStringLiteral(": ") + m_parser.errorText()
                          + QStringLiteral("\n\n") + m_parser.helpText());
        return 1;
    }
    // Qt's complete list of generic options: QCommandLineParser prints it only itself, and
    // ends the program there (with 0), before any window or engine exists.
    if (m_parser.isSet(QStringLiteral("help-all")))
        m_parser.process(app);
    if (m_parser.isSet(QStringLiteral("help"))) {
        print(stdout, m_parser.helpText());
        return 0;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        print(stdout, QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n');
        return 0;
    }
    return std::nullopt;
}

} // namespace startup

// Start-up of the deferred-pass program. A failure to create Main is reported by the
// engine's objectCreationFailed signal; the queued connection delivers the exit request
// once the event loop runs, which then ends with -1.
#include "programcommandline.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    startup::ProgramCommandLine commandLine(
        QStringLiteral("A scene drawn only through its own render passes (deferred lighting)."));
    if (const std::optional<int> exitCode = commandLine.process(app))
        return *exitCode;

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, []() { QCoreApplication::exit(-1); },
        Qt::QueuedConnection);
    engine.loadFromModule("Example", "Main");
    return app.exec();
}

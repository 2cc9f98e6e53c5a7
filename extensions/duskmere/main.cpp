// Start-up of the fog scene. The fog types come from libGloamExtension.so, which the
// dynamic linker loads with the executable (it is a needed library though no symbol
// of it is used); loading it registers the module GloamExtension that Main imports.
#include "programcommandline.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    startup::ProgramCommandLine commandLine(
        QStringLiteral("A turning scene of spot, point, directional and IES lights in froxel fog."));
    if (const std::optional<int> exitCode = commandLine.process(app))
        return *exitCode;

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}

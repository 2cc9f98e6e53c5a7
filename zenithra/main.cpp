// Start-up of the sky viewer: one application, one QML engine, the root document
// from the resources. The engine is declared after the application so that it is
// destroyed first.
#include "programcommandline.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QSurfaceFormat>
#include <QtQuick3D/qquick3d.h>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    startup::ProgramCommandLine commandLine(
        QStringLiteral("A physically based sky with volumetric clouds, lighting four metal spheres."));
    if (const std::optional<int> exitCode = commandLine.process(app))
        return *exitCode;
    // Four-sample multisampling for every window; must precede the engine and windows.
    QSurfaceFormat::setDefaultFormat(QQuick3D::idealSurfaceFormat(4));

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}

// Start-up of the glTF inspector: one application, one QML engine, the root document
// from the resources. The engine is declared after the application so that it is
// destroyed first.
//
// The one argument of its own, after Qt's options: the scene file to open in place of
// the carried one, a path (relative to the working directory) or a URL. The window
// checks and loads it like a file the user opens there.
#include "programcommandline.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QSurfaceFormat>
#include <QtQuick3D/qquick3d.h>

// A command-line argument as the URL of a scene file. A name that exists as a file is
// a path even if it looks like a URL ("a:b.glb").
static QUrl sceneUrl(const QString &argument)
{
    const QUrl url(argument, QUrl::StrictMode);
    if (QFileInfo::exists(argument) || !url.isValid() || url.scheme().isEmpty())
        return QUrl::fromLocalFile(QDir::current().absoluteFilePath(argument));
    return url;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    startup::ProgramCommandLine commandLine(
        QStringLiteral("A runtime glTF inspector: the materials, cameras and lights of a .glb or .gltf scene."));
    commandLine.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The scene to open, a path or a URL."),
                                      QStringLiteral("[file]"));
    if (const std::optional<int> exitCode = commandLine.process(app))
        return *exitCode;
    // The engine's preferred format with its default sample count.
    QSurfaceFormat::setDefaultFormat(QQuick3D::idealSurfaceFormat(-1));

    QQmlApplicationEngine engine;
    const QStringList files = commandLine.positionalArguments();
    if (!files.isEmpty())
        engine.setInitialProperties({ { QStringLiteral("sceneSource"), sceneUrl(files.constFirst()) } });
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}

// Start-up of the glTF inspector: one application, one QML engine, the root document
// from the resources. The engine is declared after the application so that it is
// destroyed first.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QSurfaceFormat>
#include <QtQuick3D/qquick3d.h>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // The engine's preferred format with its default sample count.
    QSurfaceFormat::setDefaultFormat(QQuick3D::idealSurfaceFormat(-1));

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}

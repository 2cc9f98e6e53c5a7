// Writes a small test scene (a QML window with one View3D, a rectangle showing a
// texture, and the caller's extra QML) plus shader files into a temporary directory and
// loads it, so that each table row can carry its own shader and declarations.
#pragma once

#include "quickfixture.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <memory>

class ProviderScene
{
public:
    // `files` maps relative file names to contents (shaders); `body` is QML placed inside the
    // View3D; `shown` is the id of the provider the rectangle shows (so the engine runs it).
    bool load(const QByteArray &body, const QMap<QString, QByteArray> &files, const QByteArray &shown,
              const QByteArray &imports = {})
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = m_dir.filePath(it.key());
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write(it.value());
        }
        const QByteArray doc
            = "import QtQuick\nimport QtQuick3D\nimport Quick3DCompat\n" + imports
              + "Window {\n"
                "    width: 64; height: 64; visible: true; color: \"black\"\n"
                "    View3D {\n"
                "        anchors.fill: parent\n"
                "        environment: SceneEnvironment { backgroundMode: SceneEnvironment.Color; clearColor: \"black\" }\n"
                "        camera: cam\n"
                "        OrthographicCamera { id: cam; z: 100 }\n"
                "        Model { source: \"#Rectangle\"; scale: Qt.vector3d(0.64, 0.64, 1)\n"
                "            materials: PrincipledMaterial { lighting: PrincipledMaterial.NoLighting\n"
                "                baseColorMap: Texture { textureProvider: "
              + shown + " } } }\n" + body
              + "    }\n"
                "}\n";
        QFile f(m_dir.filePath(QStringLiteral("scene.qml")));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(doc);
        f.close();
        m_fixture = std::make_unique<QuickFixture>();
        return m_fixture->load(QUrl::fromLocalFile(f.fileName())) && m_fixture->waitFrames(3);
    }

    QuickFixture &fixture() { return *m_fixture; }
    QObject *byId(const QString &id) const { return m_fixture->byId(id); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QuickFixture> m_fixture;
};

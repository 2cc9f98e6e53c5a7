// The .gltf the loader reads in place of the user's file (see scenecopy.h).
#include "scenecopy.h"

#include "glbreader.h"
#include "scenechoices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace scenefile {

namespace {

// A .glb's JSON with buffer 0, its binary chunk, named as the file `glbUri` of `glbBytes`
// bytes: the chunk's data start `binOffset` bytes into the file, so every view of buffer
// 0 starts that much later.
void nameGlbAsBuffer(QJsonObject &json, const QString &glbUri, qint64 glbBytes, qint64 binOffset)
{
    QJsonArray buffers = json.value(QLatin1String("buffers")).toArray();
    QJsonObject first = buffers.at(0).toObject();
    first.insert(QLatin1String("uri"), glbUri);
    first.insert(QLatin1String("byteLength"), glbBytes);
    buffers.replace(0, first);
    json.insert(QLatin1String("buffers"), buffers);

    QJsonArray views = json.value(QLatin1String("bufferViews")).toArray();
    for (qsizetype i = 0; i < views.size(); ++i) {
        QJsonObject view = views.at(i).toObject();
        if (view.value(QLatin1String("buffer")).toInteger(-1) != 0)
            continue;
        view.insert(QLatin1String("byteOffset"), view.value(QLatin1String("byteOffset")).toInteger(0) + binOffset);
        views.replace(i, view);
    }
    json.insert(QLatin1String("bufferViews"), views);
}

} // namespace

SceneCopy::SceneCopy(const QString &scenePath, int scene, int variant)
{
    const QFileInfo info(scenePath);
    const QString name = info.fileName();
    auto failed = [&](const QString &why) {
        m_problem = QStringLiteral("%1: no copy for the loader could be made: %2").arg(name, why);
    };
    // The importer reads the copy's references from the file system.
    if (scenePath.startsWith(QLatin1Char(':'))) {
        failed(QStringLiteral("the file is one of the program's own resources, which a copy cannot name"));
        return;
    }
    QFile file(scenePath);
    if (!m_folder.isValid()) {
        failed(m_folder.errorString());
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        failed(file.errorString());
        return;
    }
    const bool glb = info.suffix().compare(QLatin1String("glb"), Qt::CaseInsensitive) == 0;
    ParsedFile parsed = glb ? readGlb(file, name) : parseJson(file.readAll(), 0, name, "the file");
    if (!parsed.problem.isEmpty()) { // it changed since it was checked
        m_problem = parsed.problem;
        return;
    }
    const QDir copyFolder(m_folder.path());
    const QString sceneFolder = info.absolutePath();
    // The path from the copy's folder to what `uri` names beside the scene.
    auto rebased = [&](const QString &uri) {
        const QString decoded = QUrl::fromPercentEncoding(uri.toUtf8());
        return copyFolder.relativeFilePath(sceneFolder + QLatin1Char('/') + decoded);
    };
    auto rewrite = [&](const char *key, bool encode) {
        QJsonArray items = parsed.json.value(QLatin1String(key)).toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject item = items.at(i).toObject();
            const QString uri = item.value(QLatin1String("uri")).toString();
            if (uri.isEmpty() || uri.startsWith(QLatin1String("data:")))
                continue;
            const QString path = rebased(uri);
            item.insert(QLatin1String("uri"), encode ? QString::fromUtf8(QUrl::toPercentEncoding(path, "/")) : path);
            items.replace(i, item);
        }
        parsed.json.insert(QLatin1String(key), items);
    };
    rewrite("buffers", false);
    rewrite("images", true);

    const QJsonObject firstBuffer = parsed.json.value(QLatin1String("buffers")).toArray().at(0).toObject();
    if (glb && !firstBuffer.isEmpty() && !firstBuffer.contains(QLatin1String("uri"))) {
        // The check refused a file whose buffer 0 has no URI without a binary chunk to be it.
        if (parsed.binChunkOffset < 0) {
            failed(QStringLiteral("buffers[0] is the binary chunk, which the file does not have"));
            return;
        }
        // Named as it stands: the importer opens buffer URIs undecoded.
        nameGlbAsBuffer(parsed.json, copyFolder.relativeFilePath(info.absoluteFilePath()), info.size(),
                        parsed.binChunkOffset);
    }

    const QJsonObject json = withChoice(parsed.json, scene, variant);
    QFile copy(copyFolder.filePath(info.completeBaseName() + QLatin1String(".gltf")));
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size()) {
        failed(copy.errorString());
        return;
    }
    m_url = QUrl::fromLocalFile(copy.fileName());
}

} // namespace scenefile

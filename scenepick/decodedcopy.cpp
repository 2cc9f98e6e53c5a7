// A .gltf's copy with decoded buffer URIs (see decodedcopy.h).
#include "decodedcopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace scenefile {

// Fills m_url only once the copy is completely written; every early return sets m_problem instead
// and leaves m_url empty, so a caller can tell success by either. `json` comes by value, so
// rewriting it here leaves the caller's object as it was.
DecodedCopy::DecodedCopy(const QString &scenePath, QJsonObject json)
{
    const QFileInfo scene(scenePath);
    if (!m_folder.isValid()) {
        m_problem = QStringLiteral("%1: no copy with decoded buffer URIs could be made: %2")
                        .arg(scene.fileName(), m_folder.errorString());
        return;
    }
    const QDir copyFolder(m_folder.path());
    // The path from the copy's folder to what `uri` names beside the scene.
    auto rebased = [&](const QString &uri) {
        // Decoding comes first because relativeFilePath works on real file names:
        // "data%20files/a.bin" must be looked up as "data files/a.bin".
        const QString decoded = QUrl::fromPercentEncoding(uri.toUtf8());
        return copyFolder.relativeFilePath(scene.absolutePath() + QLatin1Char('/') + decoded);
    };
    auto rewrite = [&](const char *key, bool encode) {
        QJsonArray items = json.value(QLatin1String(key)).toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject item = items.at(i).toObject();
            const QString uri = item.value(QLatin1String("uri")).toString();
            // An entry without a URI (its bytes lie in a buffer) or with embedded data names no
            // file, so it stays as it is.
            if (uri.isEmpty() || uri.startsWith(QLatin1String("data:")))
                continue;
            const QString path = rebased(uri);
            // The slash is exempt from encoding, since an escaped one would no longer separate
            // folders.
            item.insert(QLatin1String("uri"), encode ? QString::fromUtf8(QUrl::toPercentEncoding(path, "/")) : path);
            // `item` is a copy of the array's element, so the change must be put back.
            items.replace(i, item);
        }
        json.insert(QLatin1String(key), items);
    };
    rewrite("buffers", false);
    rewrite("images", true);

    QFile copy(copyFolder.filePath(scene.fileName()));
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size()) {
        m_problem = QStringLiteral("%1: no copy with decoded buffer URIs could be made: %2")
                        .arg(scene.fileName(), copy.errorString());
        return;
    }
    m_url = QUrl::fromLocalFile(copy.fileName());
}

} // namespace scenefile

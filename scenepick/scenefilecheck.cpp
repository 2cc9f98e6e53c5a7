// Checks a glTF file before the loader sees it (see scenefilecheck.h).
#include "scenefilecheck.h"

#include "contentcheck.h"
#include "glbreader.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQmlEngine>

namespace scenefile {
namespace {

CheckedFile refused(const QString &why)
{
    return { { why, {} }, nullptr };
}

} // namespace

CheckedFile checkFile(const QUrl &url)
{
    QString path;
    if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    else if (url.isLocalFile())
        path = url.toLocalFile();
    else
        return refused(QStringLiteral("%1 cannot be opened: only local files are read").arg(url.toDisplayString()));

    const QFileInfo info(path);
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    if (!info.exists())
        return refused(QStringLiteral("%1: no such file").arg(path));
    if (info.isDir())
        return refused(QStringLiteral("%1 is a folder, not a glTF file").arg(path));
    if (!info.isFile())
        return refused(QStringLiteral("%1 is not a regular file").arg(path));
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("glb") && suffix != QLatin1String("gltf"))
        return refused(QStringLiteral("%1: not a glTF file (its name ends neither in .glb nor in .gltf)").arg(name));
    if (info.size() > (suffix == QLatin1String("glb") ? maxFileBytes : maxJsonBytes))
        return refused(QStringLiteral("%1: the file has %2 bytes, more than the %3 read")
                           .arg(name)
                           .arg(info.size())
                           .arg(suffix == QLatin1String("glb") ? maxFileBytes : maxJsonBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));

    ParsedFile parsed
        = suffix == QLatin1String("glb") ? readGlb(file, name) : parseJson(file.readAll(), 0, name, "the file");
    if (!parsed.problem.isEmpty())
        return refused(parsed.problem);
    parsed.path = path;
    CheckedFile checked { checkContent(name, info.absolutePath(), parsed), nullptr };
    if (checked.findings.refusal.isEmpty())
        checked.file = std::make_shared<const GltfFile>(std::move(parsed), info.absolutePath(), info.size());
    return checked;
}

} // namespace scenefile

SceneFileCheck::SceneFileCheck(QObject *parent) : QObject(parent) {}

void SceneFileCheck::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // A relative URL names a file beside the document, as it would for the loader.
    const QQmlContext *context = qmlContext(this);
    const QUrl resolved = context ? context->resolvedUrl(source) : source;
    const scenefile::CheckedFile result = source.isEmpty() ? scenefile::CheckedFile() : scenefile::checkFile(resolved);
    m_findings = result.findings;
    m_file = result.file;
    m_decodedCopy.reset();
    if (m_file && m_findings.decodeBufferUris && resolved.isLocalFile()) {
        m_decodedCopy = std::make_unique<scenefile::DecodedCopy>(resolved.toLocalFile(), m_file->json());
        if (!m_decodedCopy->problem().isEmpty()) {
            m_findings = { m_decodedCopy->problem(), {}, false };
            m_file.reset();
        }
    }
    if (source.isEmpty() || !m_findings.refusal.isEmpty())
        m_checkedSource = QUrl();
    else
        m_checkedSource = m_decodedCopy ? m_decodedCopy->url() : resolved;
    emit sourceChanged();
    emit checked();
}

// Checks a glTF file before the loader sees it (see scenefilecheck.h).
#include "scenefilecheck.h"

#include "contentcheck.h"
#include "glbreader.h"
#include "gltffile.h"
#include "scenechoices.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>

namespace scenefile {
namespace {

// Only the reason is filled in. The report stays empty, which setSource() takes as its cue to
// build one from the refusal.
CheckedFile refused(const QString &why)
{
    return { { why, {}, false, {} }, nullptr };
}

} // namespace

// Tests run from the cheapest to the dearest: the URL, the name and size on disk, the container or
// JSON, then the content. The first failure ends the check, so later steps can rely on what
// earlier ones established.
CheckedFile checkFile(const QUrl &url)
{
    QString path;
    // Qt opens resources by a colon path: "qrc:/a/b.glb" becomes ":/a/b.glb".
    if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    else if (url.isLocalFile())
        path = url.toLocalFile();
    else
        return refused(QStringLiteral("%1 cannot be opened: only local files are read").arg(url.toDisplayString()));

    const QFileInfo info(path);
    // A path that ends in a slash has no file name, so messages fall back to the whole path.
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
    // The size is tested before anything is read, because readAll() below takes a .gltf into
    // memory whole. A .gltf is all JSON and so is held to the JSON limit, a .glb to the file
    // limit.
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
    // checkContent() must see `parsed` before it is moved into the shared GltfFile below. On a
    // refusal the move is skipped and `file` stays null.
    CheckedFile checked { checkContent(name, info.absolutePath(), parsed), nullptr };
    if (checked.findings.refusal.isEmpty())
        checked.file = std::make_shared<const GltfFile>(std::move(parsed), info.absolutePath(), info.size());
    return checked;
}

} // namespace scenefile

SceneFileCheck::SceneFileCheck(QObject *parent) : QObject(parent) {}

void SceneFileCheck::setSource(const QUrl &source)
{
    // Setting the same URL again does not read the file again, even if it has changed on disk.
    if (source == m_source)
        return;
    m_source = source;
    // A relative URL names a file beside the document, as it would for the loader.
    const QQmlContext *context = qmlContext(this);
    m_resolved = context ? context->resolvedUrl(source) : source;
    const scenefile::CheckedFile result
        = source.isEmpty() ? scenefile::CheckedFile() : scenefile::checkFile(m_resolved);
    m_findings = result.findings;
    m_file = result.file;
    // Refusals made before the content check carry no report, so the reason becomes its single
    // entry.
    if (!m_findings.refusal.isEmpty() && m_findings.report.isEmpty())
        m_findings.report = { scenefile::refusalFinding(m_findings.refusal) };
    // Without a file the empty object stands in, so names and default scene of the previous file
    // do not linger.
    const QJsonObject json = m_file ? m_file->json() : QJsonObject();
    m_sceneNames = scenefile::sceneNamesOf(json);
    m_defaultScene = scenefile::defaultSceneOf(json);
    m_variantNames = scenefile::variantNamesOf(json);
    const bool choiceWasMade = m_scene >= 0 || m_variant >= 0;
    // Reset before updateCheckedSource(), which reads both: an index chosen in the old file would
    // otherwise be applied to the new one.
    m_scene = m_variant = -1;
    updateCheckedSource();
    emit sourceChanged();
    if (choiceWasMade)
        emit choiceChanged();
    emit checked();
}

void SceneFileCheck::setScene(int scene)
{
    // -1 is accepted and returns to the file's default scene. With two scenes -1, 0 and 1 pass,
    // while 2 is ignored.
    if (scene == m_scene || scene < -1 || scene >= m_sceneNames.size())
        return;
    m_scene = scene;
    updateCheckedSource();
    emit choiceChanged();
    emit checked();
}

void SceneFileCheck::setVariant(int variant)
{
    if (variant == m_variant || variant < -1 || variant >= m_variantNames.size())
        return;
    m_variant = variant;
    updateCheckedSource();
    emit choiceChanged();
    emit checked();
}

// Emits `checked` only for the passage through empty. The caller must emit it again afterwards to
// announce the new URL.
void SceneFileCheck::updateCheckedSource()
{
    if (!m_checkedSource.isEmpty()) {
        // The loader lets go of the scene shown before it loads the next, so that its
        // status passes through Empty and what lists the scene's objects fills again.
        m_checkedSource = QUrl();
        emit checked();
    }
    // Destroying the copy deletes its temporary folder, so this comes after the loader was told to
    // let go of it.
    m_copy.reset();
    m_copyProblem.clear();
    if (m_source.isEmpty() || !m_findings.refusal.isEmpty())
        return;
    if (!m_findings.decodeBufferUris && m_scene < 0 && m_variant < 0) {
        m_checkedSource = m_resolved;
        return;
    }
    const QString path
        = m_resolved.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + m_resolved.path() : m_resolved.toLocalFile();
    m_copy = std::make_unique<scenefile::SceneCopy>(path, m_scene, m_variant);
    // If writing failed, the copy's URL is empty: the loader gets nothing and problem() gives this
    // reason.
    m_copyProblem = m_copy->problem();
    m_checkedSource = m_copy->url();
}

QVariantList SceneFileCheck::report() const
{
    QVariantList entries;
    for (const scenefile::Finding &finding : m_findings.report) {
        // Indexed by the enum's integer value, so the order here must match the order of the
        // severities.
        static const char *const severities[] = { "error", "warning", "info" };
        entries.append(
            QVariantMap { { QStringLiteral("severity"), QString::fromLatin1(severities[int(finding.severity)]) },
                          { QStringLiteral("path"), finding.path },
                          { QStringLiteral("message"), finding.message } });
    }
    return entries;
}

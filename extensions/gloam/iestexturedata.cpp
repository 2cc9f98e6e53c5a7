// IESTextureData: reads the profiles of `sources` into the IES atlas; see iestexturedata.h.
#include "iestexturedata.h"
#include "iesatlas.h"
#include "iesprofile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSize>
#include <QtQml/qqmlcontext.h>
#include <QtQml/qqmlfile.h>
#include <optional>

Q_LOGGING_CATEGORY(lcIes, "gloam.ies")

namespace gloam {

IESTextureData::IESTextureData(QQuick3DObject *parent) : QQuick3DTextureData(parent)
{
    rebuild();
}

void IESTextureData::setSources(const QList<QUrl> &sources)
{
    if (m_sources == sources)
        return;
    m_sources = sources;
    rebuild();
    emit sourcesChanged();
}

void IESTextureData::rebuild()
{
    QList<std::optional<IesProfile>> profiles;
    QStringList errors;
    const QQmlContext *context = qmlContext(this);
    for (const QUrl &source : std::as_const(m_sources)) {
        // Relative names count from the document that set them, like any url in QML.
        const QUrl url = source.isRelative() && context ? context->resolvedUrl(source) : source;
        const QString path = QQmlFile::urlToLocalFileOrQrc(url);
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            errors.append(QStringLiteral("%1: cannot be read (%2)")
                              .arg(url.toString(), path.isEmpty() ? QStringLiteral("not a local file or resource")
                                                                  : file.errorString()));
            profiles.append(std::nullopt);
            continue;
        }
        IesParseResult result = parseIesProfile(file.readAll(), url.toString());
        for (const QString &warning : std::as_const(result.warnings))
            qCWarning(lcIes, "IESTextureData: %s", qPrintable(warning));
        if (!result.profile)
            errors.append(result.error);
        profiles.append(std::move(result.profile));
    }
    for (const QString &error : std::as_const(errors))
        qCWarning(lcIes, "IESTextureData: %s", qPrintable(error));

    QList<const IesProfile *> pointers;
    m_peakCandela.clear();
    for (const auto &profile : std::as_const(profiles)) {
        pointers.append(profile ? &*profile : nullptr);
        m_peakCandela.append(profile ? profile->peakCandela() : 0.0);
    }
    // An empty list still gives a valid one-profile texture of zeros, so a Texture using this
    // data is never without an image.
    if (pointers.isEmpty())
        pointers.append(nullptr);
    setFormat(QQuick3DTextureData::R32F);
    setSize(QSize(iesAtlasWidth, int(pointers.size()) * iesAtlasRowsPerProfile));
    setHasTransparency(false);
    setTextureData(buildIesAtlas(pointers));

    if (errors != m_errors) {
        m_errors = errors;
        emit errorsChanged();
    }
}

} // namespace gloam

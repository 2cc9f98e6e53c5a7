// IESTextureData: the texture data of a Texture that holds every IES profile of `sources`, in
// list order, as one atlas (layout in iesatlas.h). Files are read when `sources` is set; a file
// that cannot be read or parsed is reported with a warning (file, line, what was expected),
// listed in `errors`, and leaves its profile empty; a file read in doubt (a format line of no
// known edition) is reported with a warning and loads.
#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DTextureData>

namespace gloam {

class IESTextureData : public QQuick3DTextureData
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QUrl> sources READ sources WRITE setSources NOTIFY sourcesChanged FINAL)
    Q_PROPERTY(QStringList errors READ errors NOTIFY errorsChanged FINAL)
    Q_PROPERTY(QList<double> peakCandela READ peakCandela NOTIFY sourcesChanged FINAL)

public:
    explicit IESTextureData(QQuick3DObject *parent = nullptr);

    QList<QUrl> sources() const { return m_sources; }
    void setSources(const QList<QUrl> &sources);

    // One message per file that failed, in list order of the failing files.
    QStringList errors() const { return m_errors; }
    // The peak candela of each profile (0 for an empty one), in list order.
    QList<double> peakCandela() const { return m_peakCandela; }

signals:
    void sourcesChanged();
    void errorsChanged();

private:
    void rebuild();

    QList<QUrl> m_sources;
    QStringList m_errors;
    QList<double> m_peakCandela;
};

} // namespace gloam

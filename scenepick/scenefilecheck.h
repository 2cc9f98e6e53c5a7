// SceneFileCheck: the gate in front of the runtime loader. The loader hands a file to a
// bundled importer that does not defend itself (a deeply nested JSON overflows its stack,
// a declared length of gigabytes is allocated before anything is read), so every file a
// user opens is checked here first, and only a file that passes reaches the loader:
// `checkedSource` is what the loader loads, empty while the file is refused.
//
// What is checked, and why, is listed in ../README.md ("What is refused"). Reasons name
// the file, what is wrong and where (a byte offset or a JSON path such as
// "accessors[3]"), so that the user can find the fault.
//
// The check is three layers: the container (glbreader.h), the structure of the JSON
// (contentcheck.h) and, here, the gate that QML binds the loader to. The file it lets
// through is handed on as it was read (`file()`, gltffile.h): nothing reads it again.
#pragma once

#include "contentcheck.h"
#include "decodedcopy.h"
#include "gltffile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace scenefile {

// What the check finds on the scene at `url` (a local file or resource, file: or qrc:;
// other schemes are refused): why it must not be handed to the loader, or the warnings
// of a file that may, with the file as the check has read it.
struct CheckedFile
{
    Findings findings;
    std::shared_ptr<const GltfFile> file; // null while refused
};
CheckedFile checkFile(const QUrl &url);

} // namespace scenefile

class SceneFileCheck : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(QUrl checkedSource READ checkedSource NOTIFY checked FINAL)
    Q_PROPERTY(QString problem READ problem NOTIFY checked FINAL)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY checked FINAL)
    Q_PROPERTY(QString fileName READ fileName NOTIFY sourceChanged FINAL)

public:
    explicit SceneFileCheck(QObject *parent = nullptr);

    // The file to open.
    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    // `source` once it has passed the check (or a copy of it that the importer reads as
    // the file asks, decodedcopy.h); empty while it is refused or unset.
    QUrl checkedSource() const { return m_checkedSource; }
    // Why `source` is refused; empty when it passed or is unset.
    QString problem() const { return m_findings.refusal; }
    // What of `source` will not show as the file asks, one sentence each; empty when
    // nothing is missing, and while it is refused or unset.
    QStringList warnings() const { return m_findings.warnings; }
    // The file's name without its folder (for the window title).
    QString fileName() const { return m_source.fileName(); }
    // `source` as the check has read and parsed it, for everything that reads the file
    // after the loader; null while it is refused or unset.
    std::shared_ptr<const scenefile::GltfFile> file() const { return m_file; }

signals:
    void sourceChanged();
    void checked();

private:
    QUrl m_source;
    QUrl m_checkedSource;
    scenefile::Findings m_findings;
    std::shared_ptr<const scenefile::GltfFile> m_file;
    // What the loader reads instead of `source` when its buffer URIs need decoding.
    std::unique_ptr<scenefile::DecodedCopy> m_decodedCopy;
};

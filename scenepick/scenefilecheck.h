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
// through is handed on as it was read (`file()`, gltffile.h): nothing after the loader reads
// it again. The gate also hands on the validation report and the file's scenes and material
// variants, and lets the user choose one of each: the loader then loads a copy of the file
// that shows it (scenecopy.h).
#pragma once

#include "contentcheck.h"
#include "gltffile.h"
#include "scenecopy.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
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
    Q_PROPERTY(QVariantList report READ report NOTIFY checked FINAL)
    Q_PROPERTY(QStringList sceneNames READ sceneNames NOTIFY checked FINAL)
    Q_PROPERTY(int defaultScene READ defaultScene NOTIFY checked FINAL)
    Q_PROPERTY(QStringList variantNames READ variantNames NOTIFY checked FINAL)
    Q_PROPERTY(int scene READ scene WRITE setScene NOTIFY choiceChanged FINAL)
    Q_PROPERTY(int variant READ variant WRITE setVariant NOTIFY choiceChanged FINAL)

public:
    explicit SceneFileCheck(QObject *parent = nullptr);

    // The file to open.
    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    // `source` once it has passed the check, or a copy of it that the importer reads as the
    // file asks or as the user chose (scenecopy.h); empty while it is refused or unset.
    // The loader loads it.
    QUrl checkedSource() const { return m_checkedSource; }
    // Why `source` is refused, or why the scene or variant chosen cannot be shown; empty
    // when it passed or is unset.
    QString problem() const { return m_findings.refusal.isEmpty() ? m_copyProblem : m_findings.refusal; }
    // What of `source` will not show as the file asks, one sentence each; empty when
    // nothing is missing, and while it is refused or unset.
    QStringList warnings() const { return m_findings.warnings; }
    // The file's name without its folder (for the window title).
    QString fileName() const { return m_source.fileName(); }
    // `source` as the check has read and parsed it, for everything that reads the file
    // after the loader; null while it is refused or unset.
    std::shared_ptr<const scenefile::GltfFile> file() const { return m_file; }

    // The validation report: its refusal, warnings and infos, each a map of "severity"
    // ("error", "warning" or "info"), "path" (a JSON pointer) and "message".
    QVariantList report() const;

    // The file's scenes by name, and the one it shows by default; empty and 0 while the
    // file is refused or unset.
    QStringList sceneNames() const { return m_sceneNames; }
    int defaultScene() const { return m_defaultScene; }
    // The file's material variants by name; empty without.
    QStringList variantNames() const { return m_variantNames; }
    // The scene and the variant chosen, or -1 while the file shows as it is (its default
    // scene, the materials its primitives name). Choosing one hands the loader a copy of the
    // file that shows it; an index out of range is ignored. Both return to -1 with a new
    // `source`.
    int scene() const { return m_scene; }
    void setScene(int scene);
    // The scene the loader shows: the one chosen, else the file's default.
    int shownScene() const { return m_scene >= 0 ? m_scene : m_defaultScene; }
    int variant() const { return m_variant; }
    void setVariant(int variant);

signals:
    void sourceChanged();
    void checked();
    void choiceChanged();

private:
    // Hands the loader `source` itself or the copy that the file and the choice ask for.
    void updateCheckedSource();

    QUrl m_source;
    QUrl m_resolved; // `source` resolved against the document
    QUrl m_checkedSource;
    scenefile::Findings m_findings;
    std::shared_ptr<const scenefile::GltfFile> m_file;
    QStringList m_sceneNames;
    int m_defaultScene = 0;
    QStringList m_variantNames;
    int m_scene = -1;
    int m_variant = -1;
    // What the loader reads instead of `source` when its buffer URIs need decoding or a
    // scene or variant is chosen, and why it could not be written.
    std::unique_ptr<scenefile::SceneCopy> m_copy;
    QString m_copyProblem;
};

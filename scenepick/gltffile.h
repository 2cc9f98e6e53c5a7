// A glTF file that has passed the check in front of the loader (scenefilecheck.h): its
// JSON, parsed once by the check, and the file's buffers, for what the loader does not
// hand on (animations, the node tree and the file's own description). The check makes one
// of each file it lets through and hands it on, shared and immutable, to everything that
// reads the file after the loader, so that a file is read and parsed once per load.
//
// Buffer bytes are read where they are asked for: a buffer view's bytes from the GLB's
// BIN chunk or from the file beside the scene, a data: URI decoded once when the file is
// made. Every read is bounds-checked: a file that passed the check may still hold
// accessors that do not fit their data (or have changed on disk since), and those read as
// nothing.
#pragma once

#include "glbreader.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace scenefile {

class GltfFile
{
public:
    // The file `parsed` (checked), lying in `folder` (where its relative references are
    // resolved as percent-decoded paths, as the check resolves them), of `fileBytes`.
    GltfFile(ParsedFile parsed, const QString &folder, qint64 fileBytes);

    const QJsonObject &json() const { return m_json; }

    // The elements of accessor `index` as floats, `components` per element, integer
    // components normalised as the accessor says; empty when the accessor has another
    // number of components or its data cannot be read.
    QList<float> floats(int index, int components) const;
    // The encoded bytes of image `index` (its buffer view, data: URI or file); empty when
    // they cannot be read.
    QByteArray imageBytes(int index) const;
    // The size of the file itself (not of the files it names).
    qint64 fileBytes() const { return m_fileBytes; }

private:
    QByteArray bufferViewBytes(int index) const;
    // The `length` bytes at `offset` of buffer `index`; empty when they are not all there.
    QByteArray bufferBytes(int index, qint64 offset, qint64 length) const;
    QString referencedPath(const QString &uri) const;

    QJsonObject m_json;
    QString m_path;             // of the scene file
    QString m_folder;           // of the scene file
    qint64 m_binChunkOffset = -1; // where a GLB's BIN chunk's data start; -1 without one
    qint64 m_binChunkBytes = -1;
    QHash<int, QByteArray> m_dataUriBuffers; // decoded, by buffer index
    qint64 m_fileBytes = 0;
};

} // namespace scenefile

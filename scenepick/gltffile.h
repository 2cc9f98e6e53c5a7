// A glTF file's JSON and binary buffers, read again after the loader has read the file,
// for what the loader does not hand on (animations, and the file's own description).
// Every read is bounds-checked: a file that passed the check in front of the loader may
// still hold accessors that do not fit their data, and those read as nothing.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

namespace scenefile {

class GltfFile
{
public:
    // Reads the .glb or .gltf at `source` (a local file or a resource) with the buffers
    // it names: the GLB's binary chunk, data: URIs and files beside it.
    static GltfFile read(const QUrl &source);

    bool isValid() const { return m_error.isEmpty(); }
    // Why the file could not be read; empty when it could.
    QString error() const { return m_error; }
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
    QJsonObject m_json;
    QByteArray bufferViewBytes(int index) const;

    QList<QByteArray> m_buffers;
    QString m_folder;
    qint64 m_fileBytes = 0;
    QString m_error;
};

} // namespace scenefile

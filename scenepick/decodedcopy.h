// DecodedCopy: the .gltf handed to the loader in place of the user's when a buffer URI
// has percent-escapes. glTF URIs are percent-encoded ("data%20files/a.bin" names the file
// "data files/a.bin"), and the 6.11 importer decodes image URIs but opens buffer URIs as
// they stand, so such a valid file would not open. The copy is the file's JSON with every
// relative reference rebased from a private temporary folder onto the scene's folder
// (buffer URIs decoded, image URIs still encoded, as the importer reads each), so nothing
// is written beside the user's file. It is removed with the object.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace scenefile {

class DecodedCopy
{
public:
    // Writes the copy of the .gltf at `scenePath`, whose checked JSON is `json`.
    DecodedCopy(const QString &scenePath, QJsonObject json);

    // The copy; empty when it could not be written (then `problem` says why).
    QUrl url() const { return m_url; }
    QString problem() const { return m_problem; }

private:
    QTemporaryDir m_folder;
    QUrl m_url;
    QString m_problem;
};

} // namespace scenefile

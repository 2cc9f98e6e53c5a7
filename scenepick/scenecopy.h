// SceneCopy: the .gltf handed to the loader in place of the user's file, written into a
// private temporary folder (so nothing is written beside the user's file) and removed
// with the object. It is made for two reasons:
// - a buffer URI with percent-escapes: glTF URIs are percent-encoded ("data%20files/a.bin"
//   names the file "data files/a.bin"), and the 6.11 importer decodes image URIs but opens
//   buffer URIs as they stand, so such a valid file would not open;
// - a scene or material variant the user chose (scenechoices.h): the loader shows only the
//   file's default scene in the materials the primitives name.
// The copy is the file's JSON (with the choice made its own) and every relative reference
// rebased from the temporary folder onto the scene's folder: buffer URIs decoded, image
// URIs still encoded, as the importer reads each. A .glb's binary chunk is not copied: the
// copy names the .glb itself as buffer 0, whose bytes are then the whole file, and moves
// each of that buffer's views by the offset of the chunk's data in it.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace scenefile {

class SceneCopy
{
public:
    // Writes the copy of the .gltf or .glb at `scenePath` (checked before), showing scene
    // `scene` in material variant `variant` (-1 each: as the file shows it).
    SceneCopy(const QString &scenePath, int scene, int variant);

    // The copy; empty when it could not be written (then `problem` says why).
    QUrl url() const { return m_url; }
    QString problem() const { return m_problem; }

private:
    QTemporaryDir m_folder;
    QUrl m_url;
    QString m_problem;
};

} // namespace scenefile

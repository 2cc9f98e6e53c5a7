// What the engine's importer makes of each glTF extension: the runtime loader of Qt Quick
// 3D 6.11 hands a file to Qt's assimp plugin over assimp 6, which reads some extensions
// and drops the rest without a word. Found from the material keys and extension names
// the two libraries carry and from small files of each kind; ../README.md has the table
// ("glTF extensions").
#pragma once

#include <QString>

namespace scenefile {

struct ExtensionSupport
{
    bool supported = false;
    // For an extension that is not supported: what of a file that uses it does not show
    // ("the sheen of materials"); empty for an extension the engine does not know.
    QString lost;
};

ExtensionSupport extensionSupport(const QString &name);

} // namespace scenefile

// Build tool: writes a fog shader that the engine compiles without includes (the effect's, the
// benchmark's baseline) as the shared constants (fogshaderdefines.h) followed by the given
// GLSL files in order.
//   writefogshader <output> <part.glsl>...
#include "fogshaderdefines.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output> <part>...\n", argv[0]);
        return 2;
    }
    QByteArray out = "// Generated at build time: the fog's shared constants, then";
    for (int i = 2; i < argc; ++i)
        out += ' ' + QFileInfo(QString::fromLocal8Bit(argv[i])).fileName().toUtf8();
    out += ".\n" + gloam::fogShaderDefines();
    for (int i = 2; i < argc; ++i) {
        QFile part(QString::fromLocal8Bit(argv[i]));
        if (!part.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            return 1;
        }
        out += part.readAll();
        if (!out.endsWith('\n'))
            out += '\n';
    }
    QFile output(QString::fromLocal8Bit(argv[1]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(out) != out.size()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}

// Writes the fog scene's tree mesh. Usage: make_tree OUT.mesh
#include "treemesh.h"

#include <QFile>

#include <cstdio>

// Builds the whole mesh in memory before opening the output, so a failed build leaves an existing
// file untouched; a short write counts as failure, and wrong usage exits with 2, other errors with
// 1.
int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tree OUT.mesh\n");
        return 2;
    }
    QString error;
    const QByteArray mesh = treemesh::meshFile(&error);
    if (mesh.isEmpty()) {
        std::fprintf(stderr, "make_tree: %s\n", qPrintable(error));
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(mesh) != mesh.size()) {
        std::fprintf(stderr, "make_tree: cannot write %s: %s\n", argv[1], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}

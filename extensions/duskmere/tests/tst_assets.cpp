// The fog scene's shipped assets, read back from the program's resources: the six IES
// profiles through the fog library's own parser, and the tree mesh through the engine's mesh
// reader and byte by byte, compared with a fresh run of its generator.
#include "iesprofile.h"
#include "sceneprofiles.h"
#include "treemesh.h"

#include <QtQuick3DUtils/private/qssgmesh_p.h>

#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <cmath>

using namespace gloam;

namespace {

QByteArray resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint32 u32At(const QByteArray &data, qsizetype offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

} // namespace

class AssetsTest : public QObject
{
    Q_OBJECT

private slots:
    void iesProfiles_data();
    void iesProfiles();
    void treeMeshFile();
    void treeMeshContents();
    void treeMeshRegenerates();
    void treeCrownShades();
};

void AssetsTest::iesProfiles_data()
{
    sceneprofiles::addRows();
}

void AssetsTest::iesProfiles()
{
    QFETCH(int, index);
    const sceneprofiles::Expected expected = sceneprofiles::all()[index];
    const QString file = QString::fromLatin1(expected.file);
    const QByteArray text = resource(QStringLiteral(":/assets/") + file);
    QVERIFY2(!text.isEmpty(), qPrintable(file));
    QCOMPARE(text.left(text.indexOf('\n')), QByteArray(expected.firstLine));
    QVERIFY(text.contains("\nTILT=NONE\n"));

    const IesParseResult parsed = parseIesProfile(text, file);
    QVERIFY2(parsed.profile.has_value(), qPrintable(parsed.error));
    const IesProfile &profile = *parsed.profile;
    sceneprofiles::compare(profile, expected);
    if (QTest::currentTestFailed())
        return;
    const QList<double> &vertical = expected.verticalDeg, &horizontal = expected.horizontalDeg;
    const double peak = expected.peakCandela;
    // The shipped files are written with the peak exactly (the reader's test allows rounding).
    QCOMPARE(profile.peakCandela(), peak);

    // Plausible photometry: no negative candela, one value at the nadir whatever the
    // horizontal plane, and smooth: no neighbouring pair along a plane jumps by more than
    // half the peak.
    for (int h = 0; h < horizontal.size(); ++h) {
        QCOMPARE(profile.candela(h, 0), profile.candela(0, 0));
        for (int v = 0; v < vertical.size(); ++v) {
            QVERIFY(profile.candela(h, v) >= 0.0);
            if (v > 0)
                QVERIFY2(std::abs(profile.candela(h, v) - profile.candela(h, v - 1)) < 0.5 * peak,
                         qPrintable(QStringLiteral("jump at h %1, v %2").arg(horizontal[h]).arg(vertical[v])));
        }
    }
}

void AssetsTest::treeMeshFile()
{
    const QByteArray file = resource(QStringLiteral(":/assets/tree.mesh"));
    QCOMPARE(file.size(), 221300);
    // Mesh header at offset 0: file id, version 7 and flags 0 (16 bits each), data size.
    QCOMPARE(u32At(file, 0), 3365961549u);
    QCOMPARE(qFromLittleEndian<quint16>(file.constData() + 4), quint16(7));
    QCOMPARE(qFromLittleEndian<quint16>(file.constData() + 6), quint16(0));
    QCOMPARE(u32At(file, 8), 221256u);
    // The 16-byte multi-mesh trailer: file id, version 1, entry table offset, entry count.
    const qsizetype trailer = file.size() - 16;
    QCOMPARE(u32At(file, trailer), 555777497u);
    QCOMPARE(u32At(file, trailer + 4), 1u);
    QCOMPARE(u32At(file, trailer + 12), 1u);
    // The one entry, right after the mesh: offset 0 (64 bits), then mesh id 1.
    const quint32 table = u32At(file, trailer + 8);
    QCOMPARE(table, 12u + 221256u);
    QCOMPARE(qFromLittleEndian<quint64>(file.constData() + table), quint64(0));
    QCOMPARE(u32At(file, table + 8), 1u);
}

void AssetsTest::treeMeshContents()
{
    QFile file(QStringLiteral(":/assets/tree.mesh"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QSSGMesh::Mesh mesh = QSSGMesh::Mesh::loadMesh(&file, 1);
    QVERIFY(mesh.isValid());
    QCOMPARE(mesh.drawMode(), QSSGMesh::Mesh::DrawMode::Triangles);
    QCOMPARE(mesh.winding(), QSSGMesh::Mesh::Winding::CounterClockwise);

    const QSSGMesh::Mesh::VertexBuffer vertices = mesh.vertexBuffer();
    QCOMPARE(vertices.stride, 64u);
    struct Entry
    {
        const char *name;
        quint32 components;
        quint32 offset;
    };
    const Entry expected[] = { { "attr_pos", 3, 0 },  { "attr_norm", 3, 12 },   { "attr_uv0", 2, 24 },
                               { "attr_uv1", 2, 32 }, { "attr_textan", 3, 40 }, { "attr_binormal", 3, 52 } };
    QCOMPARE(vertices.entries.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < vertices.entries.size(); ++i) {
        QCOMPARE(vertices.entries[i].name, QByteArray(expected[i].name));
        QCOMPARE(vertices.entries[i].componentType, QSSGMesh::Mesh::ComponentType::Float32);
        QCOMPARE(vertices.entries[i].componentCount, expected[i].components);
        QCOMPARE(vertices.entries[i].offset, expected[i].offset);
    }
    const int vertexCount = int(vertices.data.size() / 64);
    QCOMPARE(vertexCount, 3042);
    QCOMPARE(vertices.data.size(), qsizetype(3042 * 64));

    const QSSGMesh::Mesh::IndexBuffer indices = mesh.indexBuffer();
    QCOMPARE(indices.componentType, QSSGMesh::Mesh::ComponentType::UnsignedInt32);
    QCOMPARE(indices.data.size(), qsizetype(6552 * 4));
    const auto *index = reinterpret_cast<const quint32 *>(indices.data.constData());
    for (int i = 0; i < 6552; ++i)
        QVERIFY2(index[i] < 3042u, qPrintable(QString::number(i)));

    QCOMPARE(mesh.targetBuffer().numTargets, 0u);
    const QList<QSSGMesh::Mesh::Subset> subsets = mesh.subsets();
    QCOMPARE(subsets.size(), 1);
    QCOMPARE(subsets[0].name, QStringLiteral("Material.002"));
    QCOMPARE(subsets[0].offset, 0u);
    QCOMPARE(subsets[0].count, 6552u);
    QCOMPARE(subsets[0].lods.size(), 0);
    const QVector3D boundsMin(-3.2677f, -3.7860f, 0.0f);
    const QVector3D boundsMax(3.3512f, 3.4372f, 7.1098f);
    QCOMPARE(subsets[0].bounds.min, boundsMin);
    QCOMPARE(subsets[0].bounds.max, boundsMax);

    // The stated bounds are those of the vertices; normals, tangents and binormals are unit
    // and mutually perpendicular; the foot stands on z 0 near the axis.
    QVector3D lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    int footVertices = 0;
    for (int v = 0; v < vertexCount; ++v) {
        const auto *f = reinterpret_cast<const float *>(vertices.data.constData() + v * 64);
        const QVector3D p(f[0], f[1], f[2]), n(f[3], f[4], f[5]), t(f[10], f[11], f[12]), b(f[13], f[14], f[15]);
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], p[axis]);
            hi[axis] = std::max(hi[axis], p[axis]);
        }
        for (const QVector3D &unit : { n, t, b })
            QVERIFY2(std::abs(unit.length() - 1.0f) < 1e-4f, qPrintable(QString::number(v)));
        QVERIFY(std::abs(QVector3D::dotProduct(n, t)) < 1e-4f);
        QVERIFY(std::abs(QVector3D::dotProduct(n, b)) < 1e-4f);
        for (int uv = 6; uv < 10; ++uv)
            QVERIFY(f[uv] >= 0.0f && f[uv] <= 1.0f);
        if (p.z() == 0.0f) {
            ++footVertices;
            QVERIFY(QVector2D(p.x(), p.y()).length() < 1.0f);
        }
    }
    QCOMPARE(lo, boundsMin);
    QCOMPARE(hi, boundsMax);
    QVERIFY(footVertices > 0);

    // Every triangle's vertex normals lie on the side its counter-clockwise winding faces,
    // which back-face culling keeps: a flipped normal would light a face from behind, and on
    // the double-sided leaf cards would shade the hidden face instead of the visible one.
    const auto vertexAt = [&](quint32 v, int offset) {
        const auto *f = reinterpret_cast<const float *>(vertices.data.constData() + v * 64 + offset);
        return QVector3D(f[0], f[1], f[2]);
    };
    for (int i = 0; i < 6552; i += 3) {
        const QVector3D a = vertexAt(index[i], 0), b = vertexAt(index[i + 1], 0), c = vertexAt(index[i + 2], 0);
        const QVector3D face = QVector3D::crossProduct(b - a, c - a).normalized();
        for (int k = 0; k < 3; ++k)
            QVERIFY2(QVector3D::dotProduct(face, vertexAt(index[i + k], 12)) > 0.0f,
                     qPrintable(QStringLiteral("triangle %1").arg(i / 3)));
    }
}

void AssetsTest::treeMeshRegenerates()
{
    QString error;
    const QByteArray generated = treemesh::meshFile(&error);
    QVERIFY2(!generated.isEmpty(), qPrintable(error));
    QVERIFY2(generated == resource(QStringLiteral(":/assets/tree.mesh")),
             "assets/tree.mesh differs from what tools/tree generates; run make_tree again");
}

// The crown is a closed mass of foliage, not scattered chips: nearly all vertical rays (as from
// a light high above) within 2.8 units of the trunk's axis, where the crown stands, meet a
// leaf, so it throws a shadow with a few gaps, not noise. (Single cards scattered at random
// angles over the same region left about one ray in six through.)
void AssetsTest::treeCrownShades()
{
    QFile file(QStringLiteral(":/assets/tree.mesh"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QSSGMesh::Mesh mesh = QSSGMesh::Mesh::loadMesh(&file, 1);
    QVERIFY(mesh.isValid());
    const QByteArray vertexData = mesh.vertexBuffer().data;
    const QByteArray indexData = mesh.indexBuffer().data;
    const auto *index = reinterpret_cast<const quint32 *>(indexData.constData());
    const auto xyAt = [&](quint32 v) {
        const auto *f = reinterpret_cast<const float *>(vertexData.constData() + v * 64);
        return QVector2D(f[0], f[1]);
    };
    // Whether the point p lies inside the triangle's projection onto the xy plane.
    const auto covers = [](const QVector2D &p, const QVector2D &a, const QVector2D &b, const QVector2D &c) {
        const auto edge = [&](const QVector2D &u, const QVector2D &v) {
            return (v.x() - u.x()) * (p.y() - u.y()) - (v.y() - u.y()) * (p.x() - u.x());
        };
        const float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
        return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
    };
    int rays = 0, blocked = 0;
    constexpr int gridSteps = 41;
    for (int i = 0; i < gridSteps; ++i) {
        for (int j = 0; j < gridSteps; ++j) {
            const QVector2D p(-2.8f + 5.6f * i / (gridSteps - 1), -2.8f + 5.6f * j / (gridSteps - 1));
            if (p.length() > 2.8f)
                continue;
            ++rays;
            for (qsizetype t = 0; t + 2 < indexData.size() / 4; t += 3) {
                if (covers(p, xyAt(index[t]), xyAt(index[t + 1]), xyAt(index[t + 2]))) {
                    ++blocked;
                    break;
                }
            }
        }
    }
    const double fraction = double(blocked) / rays;
    QVERIFY2(fraction > 0.93, qPrintable(QString::number(fraction)));
}

QTEST_MAIN(AssetsTest)
#include "tst_assets.moc"

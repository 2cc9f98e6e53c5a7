// Builds the tree mesh: tubes swept along curves for the trunk and branches, a hollow crown of
// foliage clumps made of overlapping diamond leaf cards (two back-to-back faces each,
// so that the engine's back-face culling leaves every card visible from both sides, with the
// smooth normals of their clump), then fits the whole into the fixed bounding box and writes
// it through the engine's own mesh writer.
//
// Part counts are chosen so that the mesh has exactly the vertex and index counts of
// treemesh.h: trunk 19 rings of 11 (10 sides and a seam copy), five branches of 11 rings of
// 7, and 306 leaf cards of 8 vertices and 4 triangles in eleven clumps.
#include "treemesh.h"

#include <QtQuick3DUtils/private/qssgmesh_p.h>

#include <QBuffer>
#include <QVector2D>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace treemesh {
namespace {

constexpr int trunkRings = 19;
constexpr int trunkSides = 10;
constexpr int branchCount = 5;
constexpr int branchRings = 11;
constexpr int branchSides = 6;
constexpr int leafCount = 306;
// The lightmap UV set (attr_uv1) gives every part its own cell of a square grid.
constexpr int atlasCells = 18; // per side: 18 x 18 >= 1 + 5 + 306 parts
constexpr float atlasMargin = 0.08f; // of a cell, kept free around each chart
// The least cosine between a leaf corner's normal and its card's face normal.
constexpr float minNormalAgreement = 0.25f;

struct Vertex
{
    QVector3D position;
    QVector3D normal;
    QVector2D uv0;
    QVector2D uv1;
    QVector3D tangent; // along increasing uv0.x
};

// A small deterministic generator (xorshift32), so that the file is the same on every run.
class Random
{
public:
    float uniform(float lo, float hi)
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return lo + (hi - lo) * float(m_state % 1000003u) / 1000002.0f;
    }

private:
    std::uint32_t m_state = 0x2545F491u;
};

class Builder
{
public:
    // Sweeps a circle of the given radii along the curve `centres`, one ring per point.
    void addTube(const std::vector<QVector3D> &centres, const std::vector<float> &radii, int sides)
    {
        const QVector2D cell = nextCell();
        const int rings = int(centres.size());
        const quint32 base = quint32(m_vertices.size());
        // Parallel-transported frame (side1, side2, axis), right-handed.
        QVector3D axis = (centres[1] - centres[0]).normalized();
        QVector3D side1
            = QVector3D::crossProduct(axis, std::abs(axis.x()) < 0.9f ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0))
                  .normalized();
        for (int i = 0; i < rings; ++i) {
            const QVector3D next = centres[std::min(i + 1, rings - 1)];
            const QVector3D previous = centres[std::max(i - 1, 0)];
            const QVector3D newAxis = (next - previous).normalized();
            side1 = (side1 - newAxis * QVector3D::dotProduct(side1, newAxis)).normalized();
            axis = newAxis;
            const QVector3D side2 = QVector3D::crossProduct(axis, side1);
            const float v = float(i) / float(rings - 1);
            for (int j = 0; j <= sides; ++j) {
                const double angle = 2.0 * M_PI * j / sides;
                const float c = float(std::cos(angle));
                const float s = float(std::sin(angle));
                const QVector3D outward = side1 * c + side2 * s;
                const QVector2D uv(float(j) / sides, v);
                m_vertices.push_back(
                    { centres[i] + outward * radii[i], outward, uv, atlas(cell, uv), -side1 * s + side2 * c });
            }
        }
        const quint32 ring = quint32(sides + 1);
        for (int i = 0; i + 1 < rings; ++i) {
            for (int j = 0; j < sides; ++j) {
                const quint32 a = base + quint32(i) * ring + quint32(j);
                quad(a, a + 1, a + ring + 1, a + ring);
            }
        }
    }

    // A diamond leaf card of a foliage clump: `along` and `across` are its half-length and
    // half-width vectors, their cross product (across x along) the side facing out of the
    // clump. Its normals are those of the clump's spheroid (centre `clumpCentre`, semi-axes
    // `clumpAxes`), not of the flat card, so that the cards of one clump shade as one smooth
    // rounded mass instead of as many separately lit chips; the back face carries the
    // opposite normals.
    void addLeaf(const QVector3D &centre, const QVector3D &along, const QVector3D &across, const QVector3D &clumpCentre,
                 const QVector3D &clumpAxes)
    {
        const QVector2D cell = nextCell();
        const QVector3D corners[4] = { centre - along, centre + across, centre + along, centre - across };
        const QVector2D uvs[4] = { { 0.5f, 0.0f }, { 1.0f, 0.5f }, { 0.5f, 1.0f }, { 0.0f, 0.5f } };
        for (int side = 0; side < 2; ++side) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            const quint32 base = quint32(m_vertices.size());
            for (int k = 0; k < 4; ++k) {
                // Bent toward the card's own face where the two would disagree (at the thin rim
                // of a flat clump a corner can stand where the spheroid faces another way), so
                // that no corner is lit from the side its face turns away from.
                const QVector3D smooth = ((corners[k] - clumpCentre) / (clumpAxes * clumpAxes)).normalized() * sign;
                const QVector3D faceNormal = QVector3D::crossProduct(across, along).normalized() * sign;
                const float agreement = QVector3D::dotProduct(smooth, faceNormal);
                const QVector3D normal
                    = agreement >= minNormalAgreement
                          ? smooth
                          : (smooth + faceNormal * (minNormalAgreement - agreement) * 2.0f).normalized();
                // The back face mirrors u, so its tangent flips with its normal.
                const QVector3D t = across.normalized() * sign;
                const QVector2D uv(side == 0 ? uvs[k].x() : 1.0f - uvs[k].x(), uvs[k].y());
                m_vertices.push_back({ corners[k], normal, uv, atlas(cell, uv),
                                       (t - normal * QVector3D::dotProduct(t, normal)).normalized() });
            }
            if (side == 0)
                quad(base, base + 1, base + 2, base + 3);
            else
                quad(base, base + 3, base + 2, base + 1);
        }
    }

    // Maps every position into [lo, hi] per axis; normals and tangents follow the scale.
    void fitInto(const QVector3D &lo, const QVector3D &hi)
    {
        QVector3D min(1e30f, 1e30f, 1e30f), max(-1e30f, -1e30f, -1e30f);
        for (const Vertex &vertex : m_vertices) {
            min = QVector3D(std::min(min.x(), vertex.position.x()), std::min(min.y(), vertex.position.y()),
                            std::min(min.z(), vertex.position.z()));
            max = QVector3D(std::max(max.x(), vertex.position.x()), std::max(max.y(), vertex.position.y()),
                            std::max(max.z(), vertex.position.z()));
        }
        const QVector3D scale = (hi - lo) / (max - min);
        for (Vertex &vertex : m_vertices) {
            QVector3D p = lo + (vertex.position - min) * scale;
            // The extreme vertices land exactly on the box, without rounding past it.
            for (int axis = 0; axis < 3; ++axis) {
                if (vertex.position[axis] == min[axis])
                    p[axis] = lo[axis];
                if (vertex.position[axis] == max[axis])
                    p[axis] = hi[axis];
            }
            vertex.position = p;
            vertex.normal = (vertex.normal / scale).normalized();
            const QVector3D t = vertex.tangent * scale;
            vertex.tangent = (t - vertex.normal * QVector3D::dotProduct(t, vertex.normal)).normalized();
        }
    }

    QByteArray vertexData() const
    {
        QByteArray data;
        data.reserve(int(m_vertices.size()) * vertexStride);
        for (const Vertex &vertex : m_vertices) {
            const QVector3D binormal = QVector3D::crossProduct(vertex.normal, vertex.tangent);
            const float values[16] = {
                vertex.position.x(), vertex.position.y(), vertex.position.z(), vertex.normal.x(),
                vertex.normal.y(),   vertex.normal.z(),   vertex.uv0.x(),      vertex.uv0.y(),
                vertex.uv1.x(),      vertex.uv1.y(),      vertex.tangent.x(),  vertex.tangent.y(),
                vertex.tangent.z(),  binormal.x(),        binormal.y(),        binormal.z(),
            };
            data.append(reinterpret_cast<const char *>(values), sizeof(values));
        }
        return data;
    }

    QByteArray indexData() const
    {
        return QByteArray(reinterpret_cast<const char *>(m_indices.data()),
                          qsizetype(m_indices.size() * sizeof(quint32)));
    }

    int vertexCount() const { return int(m_vertices.size()); }
    int indexCount() const { return int(m_indices.size()); }

private:
    void quad(quint32 a, quint32 b, quint32 c, quint32 d) { m_indices.insert(m_indices.end(), { a, b, c, a, c, d }); }

    QVector2D nextCell()
    {
        const int cell = m_parts++;
        return QVector2D(float(cell % atlasCells), float(cell / atlasCells)) / atlasCells;
    }

    static QVector2D atlas(const QVector2D &cell, const QVector2D &uv)
    {
        const float size = 1.0f / atlasCells;
        return cell + QVector2D(atlasMargin, atlasMargin) * size + uv * (1.0f - 2.0f * atlasMargin) * size;
    }

    std::vector<Vertex> m_vertices;
    std::vector<quint32> m_indices;
    int m_parts = 0;
};

QVector3D trunkCentre(float z)
{
    // A gentle S-bend, so the trunk does not read as a post.
    return QVector3D(0.18f * std::sin(0.55f * z), 0.10f * std::sin(0.9f * z + 0.6f), z);
}

constexpr float trunkTopZ = 5.5f;
constexpr float goldenAngle = 2.39996f; // radians

// Where the branches end: on a ring under the crown.
constexpr float branchTipRadius = 2.5f;
constexpr float branchTipZ = 5.75f;

struct Branch
{
    std::vector<QVector3D> centres;
    float azimuth; // radians, of its tip about the trunk's axis
};

// A rounded mass of foliage: leaf cards spread over a spheroid (horizontal radius `radius`,
// vertical radius `radius * flatness`), or over its cap above `lowestZ` (the height on the unit
// sphere before flattening: -1 keeps the whole spheroid, cos a the cap of half-angle a).
struct Clump
{
    QVector3D centre;
    float radius;
    float flatness;
    float lowestZ;
    int cards = 0;
};

Branch makeBranch(int index)
{
    // Five branches at golden-angle azimuths, leaving the trunk one above the other, reaching
    // out nearly level and turning up at the tip: a quadratic curve from the trunk through a
    // point over the trunk's side to the tip.
    const float azimuth = goldenAngle * index + 0.4f;
    const QVector3D outward(std::cos(azimuth), std::sin(azimuth), 0.0f);
    const QVector3D start = trunkCentre(3.5f + 0.3f * index);
    const QVector3D bend = QVector3D(0, 0, start.z() + 0.25f) + outward * (0.55f * branchTipRadius);
    const QVector3D tip = QVector3D(0, 0, branchTipZ + 0.1f * (index % 2)) + outward * branchTipRadius;
    Branch branch { {}, azimuth };
    for (int i = 0; i < branchRings; ++i) {
        const float t = float(i) / (branchRings - 1);
        branch.centres.push_back(start * ((1 - t) * (1 - t)) + bend * (2 * t * (1 - t)) + tip * (t * t));
    }
    return branch;
}

// Surface area of a clump: of its spheroid (Thomsen's approximation, within about 1 %), times the
// share of it the cap keeps (exact for a sphere).
float clumpArea(const Clump &clump)
{
    constexpr float p = 1.6075f;
    const float a = clump.radius, c = clump.radius * clump.flatness;
    const float spheroid
        = 4.0f * float(M_PI) * std::pow((std::pow(a * a, p) + 2.0f * std::pow(a * c, p)) / 3.0f, 1.0f / p);
    return spheroid * (1.0f - clump.lowestZ) / 2.0f;
}

} // namespace

QByteArray meshFile(QString *error)
{
    Builder builder;
    Random random;

    std::vector<QVector3D> trunk;
    std::vector<float> trunkRadii;
    for (int i = 0; i < trunkRings; ++i) {
        const float t = float(i) / (trunkRings - 1);
        trunk.push_back(trunkCentre(trunkTopZ * t));
        // Tapering, with a root flare over the lowest tenth.
        trunkRadii.push_back(0.40f - 0.28f * t + 0.22f * std::exp(-t * 22.0f));
    }
    builder.addTube(trunk, trunkRadii, trunkSides);

    std::vector<Branch> branches;
    for (int b = 0; b < branchCount; ++b) {
        branches.push_back(makeBranch(b));
        std::vector<float> radii;
        for (int i = 0; i < branchRings; ++i)
            radii.push_back(0.15f - 0.11f * float(i) / (branchRings - 1));
        builder.addTube(branches.back().centres, radii, branchSides);
    }

    // The crown is a hollow shell of foliage, as a real crown is leaves outside and branches
    // within: a ring of flattened clumps of overlapping leaf cards (one at each branch tip, one
    // in each gap between neighbouring tips) under a shallow dome over the trunk's axis, whose
    // rim sinks into the ring. Seen from above it is one closed mass with a ragged outline, so
    // light from high up passes only through a few gaps, in patches. Inside it is open: under
    // the ring around the trunk, and in the hollow under the dome, whose floor is open around
    // the axis, so that lights hung there shine down and out past the branches instead of into
    // leaves. (A dome rather than a flat spheroid: the cards round a spheroid's thin rim stand
    // upright and would reach down into the hollow.)
    // Each clump's cards lie on a Fibonacci spiral over its surface, so they cover it evenly
    // (each is about 1.3 times the area a card has to itself), tangent to it up to a small
    // tilt, so that they overlap like shingles.
    std::vector<Clump> clumps;
    const float tipRadii[branchCount] = { 1.0f, 0.95f, 0.95f, 0.9f, 0.9f };
    for (int b = 0; b < branchCount; ++b)
        clumps.push_back({ branches[b].centres.back() + QVector3D(0, 0, 0.3f), tipRadii[b], 0.6f, -1.0f });
    const int dome = int(clumps.size());
    constexpr float domeRadius = 4.5f, domeApexZ = 7.05f, domeHalfAngle = 22.0f; // the sphere it is cut from
    clumps.push_back(
        { QVector3D(0, 0, domeApexZ - domeRadius), domeRadius, 1.0f, std::cos(qDegreesToRadians(domeHalfAngle)) });
    // The gaps lie half-way between the tips' azimuths in order around the trunk.
    std::vector<float> azimuths;
    for (const Branch &branch : branches)
        azimuths.push_back(std::remainder(branch.azimuth, 2.0f * float(M_PI)));
    std::sort(azimuths.begin(), azimuths.end());
    for (int b = 0; b < branchCount; ++b) {
        const float next = b + 1 < branchCount ? azimuths[b + 1] : azimuths[0] + 2.0f * float(M_PI);
        const float middle = 0.5f * (azimuths[b] + next);
        clumps.push_back(
            { QVector3D(std::cos(middle), std::sin(middle), 0) * 2.2f + QVector3D(0, 0, 6.35f), 0.8f, 0.6f, -1.0f });
    }
    // Cards in proportion to each clump's surface; the rounding remainder goes to the dome.
    float totalArea = 0.0f;
    for (const Clump &clump : clumps)
        totalArea += clumpArea(clump);
    int assigned = 0;
    for (Clump &clump : clumps) {
        clump.cards = int(float(leafCount) * clumpArea(clump) / totalArea);
        assigned += clump.cards;
    }
    clumps[dome].cards += leafCount - assigned;

    for (const Clump &clump : clumps) {
        const float phase = random.uniform(0.0f, 2.0f * float(M_PI));
        const float cardSize = std::sqrt(clumpArea(clump) / float(clump.cards));
        const QVector3D semiAxes(clump.radius, clump.radius, clump.radius * clump.flatness);
        for (int k = 0; k < clump.cards; ++k) {
            const float z = 1.0f - (1.0f - clump.lowestZ) * (float(k) + 0.5f) / float(clump.cards);
            const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const float azimuth = phase + goldenAngle * float(k);
            const QVector3D onSphere(ring * std::cos(azimuth), ring * std::sin(azimuth), z);
            // The spheroid's outward normal there: the gradient of its implicit function.
            const QVector3D out = (onSphere / semiAxes).normalized();
            // A frame tangent to the spheroid at that point, turned by a random twist about it.
            const QVector3D east = QVector3D::crossProduct(QVector3D(0, 0, 1), out).lengthSquared() > 1e-6f
                                       ? QVector3D::crossProduct(QVector3D(0, 0, 1), out).normalized()
                                       : QVector3D(1, 0, 0);
            const QVector3D north = QVector3D::crossProduct(out, east);
            const float twist = random.uniform(0.0f, float(M_PI));
            const float tilt = random.uniform(-0.15f, 0.15f); // radians, out of the tangent plane
            const QVector3D alongInPlane = east * std::cos(twist) + north * std::sin(twist);
            const QVector3D along = (alongInPlane * std::cos(tilt) + out * std::sin(tilt)).normalized();
            const QVector3D front = (out - along * QVector3D::dotProduct(out, along)).normalized();
            const QVector3D across = QVector3D::crossProduct(along, front);
            const float lift = random.uniform(-0.05f, 0.05f); // a lumpy surface, mesh units
            builder.addLeaf(clump.centre + onSphere * semiAxes + out * lift, along * (0.85f * cardSize),
                            across * (0.75f * cardSize), clump.centre, semiAxes);
        }
    }

    if (builder.vertexCount() != treeVertexCount || builder.indexCount() != treeIndexCount) {
        *error = QStringLiteral("built %1 vertices and %2 indices, expected %3 and %4")
                     .arg(builder.vertexCount())
                     .arg(builder.indexCount())
                     .arg(treeVertexCount)
                     .arg(treeIndexCount);
        return {};
    }
    builder.fitInto(boundsMin, boundsMax);

    using Attribute = QSSGMesh::RuntimeMeshData::Attribute;
    QSSGMesh::RuntimeMeshData data;
    data.m_vertexBuffer = builder.vertexData();
    data.m_indexBuffer = builder.indexData();
    data.m_stride = vertexStride;
    data.m_primitiveType = QSSGMesh::Mesh::DrawMode::Triangles;
    const std::pair<Attribute::Semantic, int> layout[] = {
        { Attribute::PositionSemantic, 0 },   { Attribute::NormalSemantic, 12 },  { Attribute::TexCoord0Semantic, 24 },
        { Attribute::TexCoord1Semantic, 32 }, { Attribute::TangentSemantic, 40 }, { Attribute::BinormalSemantic, 52 },
    };
    for (const auto &[semantic, offset] : layout) {
        Attribute &attribute = data.m_attributes[data.m_attributeCount++];
        attribute.semantic = semantic;
        attribute.componentType = QSSGMesh::Mesh::ComponentType::Float32;
        attribute.offset = offset;
    }
    Attribute &indices = data.m_attributes[data.m_attributeCount++];
    indices.semantic = Attribute::IndexSemantic;
    indices.componentType = QSSGMesh::Mesh::ComponentType::UnsignedInt32;

    QSSGMesh::Mesh::Subset subset;
    subset.name = QString::fromLatin1(subsetName);
    subset.count = quint32(treeIndexCount);
    subset.offset = 0;
    subset.bounds.min = boundsMin;
    subset.bounds.max = boundsMax;
    data.m_subsets.append(subset);

    const QSSGMesh::Mesh mesh = QSSGMesh::Mesh::fromRuntimeData(data, error);
    if (!mesh.isValid())
        return {};

    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    mesh.save(&buffer, 1);
    return file;
}

} // namespace treemesh

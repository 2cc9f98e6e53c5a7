// The procedural tree of the fog scene's room: a bent trunk, five curving branches and a
// hollow crown (a ring of flattened clumps of double-sided leaf cards under a shallow dome,
// open inside around the trunk), as one mesh in the engine's binary mesh format.
//
// Frame: z up (the room stands the mesh upright with a -90 degree turn about x), foot at
// z 0, in the mesh's own units (about 6.6 x 7.2 across and 7.1 tall). Triangles wind
// counter-clockwise seen from the side their normal points to.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector3D>

namespace treemesh {

// Layout of one interleaved vertex: six float attributes, 64 bytes.
inline constexpr int vertexStride = 64;
inline constexpr int treeVertexCount = 3042;
inline constexpr int treeIndexCount = 6552;
// The name of the mesh's one subset, which is also the room material's objectName.
inline constexpr char subsetName[] = "Material.002";
// The mesh's bounding box, which the generator fits the tree into exactly.
inline const QVector3D boundsMin(-3.2677f, -3.7860f, 0.0f);
inline const QVector3D boundsMax(3.3512f, 3.4372f, 7.1098f);

// The complete .mesh file (one mesh, id 1, followed by the multi-mesh trailer).
// Deterministic: every call returns the same bytes. Empty, with `error` set, if the
// engine's mesh writer refuses the data.
QByteArray meshFile(QString *error);

} // namespace treemesh

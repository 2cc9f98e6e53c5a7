// Flat-shaded triangle meshes of the four primitive shapes of the inspector's scene.
// Every face gets vertices of its own carrying the face normal, so a shape's vertex
// count is the sum of its faces' corner counts. Faces wind counter-clockwise seen from
// outside (the glTF front face); polygons are split into triangle fans.
// Conventions: y is up, lengths in the scene file's units, u runs around the shape.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using Vec2 = std::array<float, 2>;
using Vec3 = std::array<float, 3>;

struct FlatMesh
{
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint16_t> indices;
};

// Ring in the horizontal plane around the origin.
FlatMesh torusMesh(double ringRadius, double tubeRadius, int ringSegments, int tubeSegments);
// Upright cylinder from y -halfHeight to +halfHeight, both ends capped.
FlatMesh cylinderMesh(double radius, double halfHeight, int sides);
// UV sphere around the origin: `segments` around the vertical axis, `rings` from pole to
// pole; the faces at the poles are triangles.
FlatMesh sphereMesh(double radius, int segments, int rings);
// Cone with its base at y -halfHeight (capped) and its apex at y +halfHeight.
FlatMesh coneMesh(double radius, double halfHeight, int sides);

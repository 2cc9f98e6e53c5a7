// Builds the flat-shaded shapes face by face (see flatmesh.h).
#include "flatmesh.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Corner
{
    double x, y, z; // position
    double u, v;    // texture coordinate
};

// Appends one planar convex face (corners counter-clockwise from outside) with its own
// vertices and the face normal (Newell's method, exact for planar polygons).
void addFace(FlatMesh &mesh, const std::vector<Corner> &corners)
{
    double nx = 0, ny = 0, nz = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Corner &a = corners[i];
        const Corner &b = corners[(i + 1) % corners.size()];
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0))
        throw std::logic_error("degenerate face in a generated mesh");
    const std::size_t first = mesh.positions.size();
    if (first + corners.size() > 65536)
        throw std::logic_error("mesh too large for 16-bit indices");
    for (const Corner &c : corners) {
        mesh.positions.push_back({ float(c.x), float(c.y), float(c.z) });
        mesh.normals.push_back({ float(nx / length), float(ny / length), float(nz / length) });
        mesh.uvs.push_back({ float(c.u), float(c.v) });
    }
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
        mesh.indices.push_back(std::uint16_t(first));
        mesh.indices.push_back(std::uint16_t(first + i));
        mesh.indices.push_back(std::uint16_t(first + i + 1));
    }
}

// Angle of step i of n around the vertical axis, in radians. Angle 0 points along +x;
// positive angles turn from +x towards -z, which keeps side faces counter-clockwise.
double around(int i, int n)
{
    return 2 * pi * i / n;
}

// A horizontal disc at height y; `up` says which side is its outside.
void addCap(FlatMesh &mesh, double radius, double y, int sides, bool up)
{
    std::vector<Corner> corners;
    for (int k = 0; k < sides; ++k) {
        const int i = up ? k : sides - 1 - k;
        const double a = around(i, sides);
        const double x = radius * std::cos(a), z = -radius * std::sin(a);
        corners.push_back({ x, y, z, 0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a) });
    }
    addFace(mesh, corners);
}

} // namespace

FlatMesh torusMesh(double ringRadius, double tubeRadius, int ringSegments, int tubeSegments)
{
    // Point at ring angle a and tube angle b (b = 0 on the outer equator, rising upwards).
    auto at = [&](int i, int j) {
        const double a = around(i, ringSegments), b = 2 * pi * j / tubeSegments;
        const double r = ringRadius + tubeRadius * std::cos(b);
        return Corner { r * std::cos(a), tubeRadius * std::sin(b), -r * std::sin(a), double(i) / ringSegments,
                        double(j) / tubeSegments };
    };
    FlatMesh mesh;
    for (int i = 0; i < ringSegments; ++i)
        for (int j = 0; j < tubeSegments; ++j)
            addFace(mesh, { at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1) });
    return mesh;
}

FlatMesh cylinderMesh(double radius, double halfHeight, int sides)
{
    auto at = [&](int i, double y) {
        const double a = around(i, sides);
        return Corner { radius * std::cos(a), y, -radius * std::sin(a), double(i) / sides,
                        (y + halfHeight) / (2 * halfHeight) };
    };
    FlatMesh mesh;
    for (int i = 0; i < sides; ++i)
        addFace(mesh, { at(i, -halfHeight), at(i + 1, -halfHeight), at(i + 1, halfHeight), at(i, halfHeight) });
    addCap(mesh, radius, halfHeight, sides, true);
    addCap(mesh, radius, -halfHeight, sides, false);
    return mesh;
}

FlatMesh sphereMesh(double radius, int segments, int rings)
{
    // Ring k runs from the south pole (k = 0) to the north pole (k = rings).
    auto at = [&](int i, int k) {
        const double a = around(i, segments), polar = pi * k / rings;
        const double r = radius * std::sin(polar);
        return Corner { r * std::cos(a), -radius * std::cos(polar), -r * std::sin(a), double(i) / segments,
                        double(k) / rings };
    };
    FlatMesh mesh;
    for (int i = 0; i < segments; ++i) {
        for (int k = 0; k < rings; ++k) {
            if (k == 0) {
                Corner pole = at(i, 0);
                pole.u = (i + 0.5) / segments;
                addFace(mesh, { pole, at(i + 1, 1), at(i, 1) });
            } else if (k == rings - 1) {
                Corner pole = at(i, rings);
                pole.u = (i + 0.5) / segments;
                addFace(mesh, { at(i, k), at(i + 1, k), pole });
            } else {
                addFace(mesh, { at(i, k), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1) });
            }
        }
    }
    return mesh;
}

FlatMesh coneMesh(double radius, double halfHeight, int sides)
{
    FlatMesh mesh;
    for (int i = 0; i < sides; ++i) {
        const double a0 = around(i, sides), a1 = around(i + 1, sides);
        addFace(mesh, { { radius * std::cos(a0), -halfHeight, -radius * std::sin(a0), double(i) / sides, 0 },
                        { radius * std::cos(a1), -halfHeight, -radius * std::sin(a1), double(i + 1) / sides, 0 },
                        { 0, halfHeight, 0, (i + 0.5) / sides, 1 } });
    }
    addCap(mesh, radius, -halfHeight, sides, false);
    return mesh;
}

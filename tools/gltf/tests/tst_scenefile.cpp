// The committed scene file against the scene it must hold: read back with tinygltf and
// compared with the tables of nodes, meshes, materials, cameras and lights. Values given
// to four significant digits are compared at that precision; the meshes are checked
// for their counts, for flat shading (each triangle's corners carry its face normal,
// pointing outwards) and for lying on their shapes.
#include <tiny_gltf.h>

#include <QtTest>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Reads a binary glTF file once into a shared model, then checks its parts against rows of
// expected values. Qt Test runs initTestCase() first, which fills m_model and skips the remaining
// tests if it fails; the later slots only read the model. The helpers outside the class carry the
// numeric work: comparing rounded values, turning axes by a node's rotation, and unpacking vertex
// and index data from the buffer. The mesh test checks the accessor types before it unpacks them,
// because the unpacking relies on those types.
const char *sceneFile = SCENE_FILE; // defined by the build

// Whether `value` rounds to `expected`, which is given to four significant digits.
bool roundsTo(double value, double expected)
{
    // log10(0) is minus infinity, so zero has no significant digits to derive a unit from. It is
    // matched to half a unit of the fourth decimal instead.
    if (expected == 0)
        return std::abs(value) < 5e-5;
    // The unit is the place value of the fourth significant digit. For 7.359, floor(log10) is 0,
    // so the unit is 0.001 and 0.0005 either way is accepted; for 54.35 the unit is 0.01.
    const double unit = std::pow(10.0, std::floor(std::log10(std::abs(expected))) - 3);
    // The tiny slack keeps a value exactly half a unit away from failing through floating-point
    // error.
    return std::abs(value - expected) <= 0.5 * unit + 1e-12;
}

// Lengths must agree, so an empty expected list matches only an empty actual one. The node rows
// use this to demand that a translation or rotation is left out.
bool roundsTo(const std::vector<double> &values, const std::vector<double> &expected)
{
    if (values.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!roundsTo(values[i], expected[i]))
            return false;
    }
    return true;
}

// Formats the actual values for a failure message, with seven digits so that a miss in the fourth
// can be seen.
QByteArray text(const std::vector<double> &v)
{
    QByteArray out = "(";
    for (std::size_t i = 0; i < v.size(); ++i)
        out += (i ? ", " : "") + QByteArray::number(v[i], 'g', 7);
    return out + ")";
}

struct V3
{
    double x, y, z;
    V3 operator-(const V3 &o) const { return { x - o.x, y - o.y, z - o.z }; }
    double dot(const V3 &o) const { return x * o.x + y * o.y + z * o.z; }
    // Right-handed: for corners a, b, c running counter-clockwise as seen by the viewer, (b - a) x
    // (c - a) points to the viewer. The facing check in meshes() depends on this sign.
    V3 cross(const V3 &o) const { return { y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x }; }
    double length() const { return std::sqrt(dot(*this)); }
};

// v rotated by the unit quaternion q = (x, y, z, w).
V3 rotate(const std::vector<double> &q, V3 v)
{
    const V3 u { q[0], q[1], q[2] };
    const double w = q[3];
    // The quaternion product written as v + 2w(u x v) + 2u x (u x v), which is a pure rotation
    // only for a unit q. For q = (0, -0.8305, 0, 0.5570) and v = (0, 0, -1), t is (0.8305, 0, 0)
    // and the result about (0.925, 0, 0.380).
    const V3 t = u.cross(v);
    const V3 t2 { 2 * t.x, 2 * t.y, 2 * t.z };
    const V3 c = u.cross(t2);
    return { v.x + w * t2.x + c.x, v.y + w * t2.y + c.y, v.z + w * t2.z + c.z };
}

// Returns the elements flattened, component c of element i at i * components + c. T and components
// must match the accessor's declared type, as nothing is converted here.
template<typename T> std::vector<T> readAccessor(const tinygltf::Model &model, int index, int components)
{
    const tinygltf::Accessor &a = model.accessors[index];
    const tinygltf::BufferView &view = model.bufferViews[a.bufferView];
    const unsigned char *data = model.buffers[view.buffer].data.data() + view.byteOffset + a.byteOffset;
    // A byteStride of zero means tightly packed: three floats per element then advance 12 bytes.
    const std::size_t stride = view.byteStride ? view.byteStride : components * sizeof(T);
    std::vector<T> out;
    for (std::size_t i = 0; i < a.count; ++i) {
        for (int c = 0; c < components; ++c) {
            T value;
            // Copied bytewise because the buffer is a plain byte array, and reading it through a T
            // pointer would break the aliasing rules.
            std::memcpy(&value, data + i * stride + c * sizeof(T), sizeof(T));
            out.push_back(value);
        }
    }
    return out;
}

} // namespace

class SceneFileTest : public QObject
{
    Q_OBJECT

    tinygltf::Model m_model;

    // The pointer refers into m_model.nodes, so it holds only as long as that vector is not
    // changed; no slot changes it after loading. An unknown name gives nullptr.
    const tinygltf::Node *node(const std::string &name) const
    {
        for (const tinygltf::Node &n : m_model.nodes) {
            if (n.name == name)
                return &n;
        }
        return nullptr;
    }
    // The index is the node's distance from the start of the vector, so the name must exist;
    // nodes() checks that before calling this.
    int nodeIndex(const std::string &name) const { return int(node(name) - m_model.nodes.data()); }

private slots:
    void initTestCase()
    {
        tinygltf::TinyGLTF reader;
        std::string error, warning;
        QVERIFY2(reader.LoadBinaryFromFile(&m_model, &error, &warning, sceneFile), error.c_str());
        // A file that loads with a warning fails too.
        QVERIFY2(warning.empty(), warning.c_str());
        QCOMPARE(m_model.asset.version, std::string("2.0"));
        QCOMPARE(m_model.extensionsUsed, std::vector<std::string> { "KHR_lights_punctual" });
        // Listing the extension as required as well as used makes a reader without light support
        // reject the file rather than drop the lights.
        QCOMPARE(m_model.extensionsRequired, std::vector<std::string> { "KHR_lights_punctual" });
        QCOMPARE(m_model.buffers.size(), std::size_t(1));
        QVERIFY(m_model.buffers[0].uri.empty()); // the binary chunk
        QCOMPARE(m_model.scenes.size(), std::size_t(1));
        QCOMPARE(m_model.scenes[0].name, std::string("Scene"));
    }

    void nodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent"); // empty: a root node of the scene
        QTest::addColumn<QString>("holds");  // "camera N", "mesh NAME" or "light N"
        QTest::addColumn<QList<double>>("translation");
        // Quaternion order is x, y, z, w. An empty list in a row means that the file must omit the
        // property.
        QTest::addColumn<QList<double>>("rotation");
        using L = QList<double>;
        QTest::newRow("MainCamera") << "MainCamera" << "" << "camera 0" << L { 7.359, 4.958, 6.926 }
                                    << L { -0.2100, 0.3858, 0.0906, 0.8938 };
        QTest::newRow("Torus") << "Torus" << "" << "mesh Torus" << L {} << L {};
        QTest::newRow("Cylinder") << "Cylinder" << "Torus" << "mesh Cylinder" << L { 0, 0, -2.55 } << L {};
        QTest::newRow("Sphere") << "Sphere" << "Cylinder" << "mesh Sphere" << L { 0, 1.84, 0 } << L {};
        QTest::newRow("Cone") << "Cone" << "" << "mesh Cone" << L {} << L {};
        QTest::newRow("SecondaryCamera") << "SecondaryCamera" << "" << "camera 1" << L { -25.23, 0, -12.33 }
                                         << L { 0, -0.8305, 0, 0.5570 };
        QTest::newRow("SpotA") << "SpotA" << "" << "light 0" << L { -25.23, 3.959, -12.33 }
                               << L { -0.5867, -0.5848, 0.2981, 0.4743 };
        QTest::newRow("SpotB") << "SpotB" << "" << "light 1" << L { -0.1219, 9.260, 19.36 }
                               << L { -0.2386, 0.1949, 0.6081, 0.7317 };
    }
    void nodes()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QString, holds);
        QFETCH(QList<double>, translation);
        QFETCH(QList<double>, rotation);
        const tinygltf::Node *n = node(name.toStdString());
        QVERIFY(n);
        const int index = nodeIndex(name.toStdString());
        if (parent.isEmpty()) {
            // Exactly one entry, so a root listed twice fails as well as one that is missing.
            QVERIFY(std::count(m_model.scenes[0].nodes.begin(), m_model.scenes[0].nodes.end(), index) == 1);
        } else {
            const std::vector<int> &children = node(parent.toStdString())->children;
            // The node must be its parent's only child, which fixes the chain Torus, Cylinder,
            // Sphere.
            QCOMPARE(children, std::vector<int> { index });
        }
        const QStringList what = holds.split(' ');
        if (what[0] == "camera") {
            QCOMPARE(n->camera, what[1].toInt());
        } else if (what[0] == "light") {
            QCOMPARE(n->light, what[1].toInt());
        } else {
            QVERIFY(n->mesh >= 0);
            QCOMPARE(QString::fromStdString(m_model.meshes[n->mesh].name), what[1]);
        }
        QVERIFY2(roundsTo(n->translation, { translation.begin(), translation.end() }), text(n->translation));
        QVERIFY2(roundsTo(n->rotation, { rotation.begin(), rotation.end() }), text(n->rotation));
        if (!n->rotation.empty()) {
            const auto &q = n->rotation;
            // Far tighter than the table's four digits, so the file must hold fuller values:
            // 0.8305 and 0.5570 squared sum to only about 0.99998. rotate() relies on this unit
            // length.
            QVERIFY(std::abs(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] - 1) < 1e-12);
        }
        // With neither present, translation and rotation are the node's whole local transform.
        QVERIFY(n->scale.empty() && n->matrix.empty());
    }

    // nodes() tests that each root is present; this also fixes their order and rules out extra
    // ones. Cylinder and Sphere are absent because they hang below Torus.
    void rootOrder()
    {
        std::vector<std::string> names;
        for (int i : m_model.scenes[0].nodes)
            names.push_back(m_model.nodes[i].name);
        QCOMPARE(names,
                 (std::vector<std::string> { "MainCamera", "Torus", "Cone", "SecondaryCamera", "SpotA", "SpotB" }));
    }

    // Where cameras and lights point: down their -z, elevation in degrees, and whether
    // their x axis stays horizontal (no roll).
    void aim_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("elevationDeg");
        QTest::addColumn<bool>("level"); // x axis horizontal
        QTest::newRow("MainCamera looks down at the origin") << "MainCamera" << -26.4 << true;
        QTest::newRow("SecondaryCamera level") << "SecondaryCamera" << 0.0 << true;
        QTest::newRow("SpotA 12 degrees down") << "SpotA" << -12.0 << false;
        QTest::newRow("SpotB 36 degrees down") << "SpotB" << -36.0 << false;
    }
    void aim()
    {
        QFETCH(QString, name);
        QFETCH(double, elevationDeg);
        QFETCH(bool, level);
        const tinygltf::Node *n = node(name.toStdString());
        const V3 forward = rotate(n->rotation, { 0, 0, -1 });
        // forward has unit length, so its y component is the sine of the elevation, negative when
        // looking down: about -0.208 for -12 degrees.
        QVERIFY2(std::abs(qRadiansToDegrees(std::asin(forward.y)) - elevationDeg) < 0.5,
                 QByteArray::number(qRadiansToDegrees(std::asin(forward.y))));
        // A false `level` skips this check; it does not demand a roll.
        if (level)
            QVERIFY(std::abs(rotate(n->rotation, { 1, 0, 0 }).y) < 1e-3);
        // Every one faces the models (around the origin): within 5 degrees horizontally.
        const V3 position { n->translation[0], n->translation[1], n->translation[2] };
        // The nodes tested here are roots, so their translation is their scene position. Both
        // angles are measured about y from +z towards +x; for SecondaryCamera they are about 64
        // and 68 degrees.
        const double towards = std::atan2(-position.x, -position.z), heading = std::atan2(forward.x, forward.z);
        // remainder() folds the difference into -pi to pi, so that headings on either side of the
        // wrap, such as 179 and -179 degrees, count as 2 degrees apart.
        QVERIFY2(std::abs(std::remainder(towards - heading, 2 * M_PI)) < qDegreesToRadians(5.0),
                 QByteArray::number(qRadiansToDegrees(towards - heading)));
        if (name == "MainCamera") {
            const V3 toOrigin { -position.x, -position.y, -position.z };
            // Dividing by the length gives the cosine of the angle between view and origin, and a
            // larger cosine means a smaller angle. This is stricter than the checks above, which
            // treat elevation and heading apart.
            QVERIFY(forward.dot(toOrigin) / toOrigin.length() > std::cos(qDegreesToRadians(0.5)));
        }
    }

    void meshes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("vertices");
        QTest::addColumn<int>("triangles");
        QTest::addColumn<QString>("material");
        // Flat shading lets triangles share a vertex only where their normals agree, hence 2304
        // vertices for the torus's 3456 indices.
        QTest::newRow("Torus") << "Torus" << 2304 << 1152 << "TorusMaterial";
        QTest::newRow("Cylinder") << "Cylinder" << 192 << 124 << "CylinderMaterial";
        QTest::newRow("Sphere") << "Sphere" << 1984 << 960 << "SphereMaterial";
        QTest::newRow("Cone") << "Cone" << 128 << 62 << "ConeMaterial";
    }
    void meshes()
    {
        QFETCH(QString, name);
        QFETCH(int, vertices);
        QFETCH(int, triangles);
        QFETCH(QString, material);
        auto mesh = std::find_if(m_model.meshes.begin(), m_model.meshes.end(),
                                 [&](const tinygltf::Mesh &m) { return m.name == name.toStdString(); });
        QVERIFY(mesh != m_model.meshes.end());
        QCOMPARE(mesh->primitives.size(), std::size_t(1));
        const tinygltf::Primitive &p = mesh->primitives[0];
        QCOMPARE(p.mode, TINYGLTF_MODE_TRIANGLES);
        QCOMPARE(QString::fromStdString(m_model.materials[p.material].name), material);
        // Together with the three lookups below, this count rules out any further attribute.
        QCOMPARE(p.attributes.size(), std::size_t(3));
        const struct
        {
            const char *name;
            int type;
        } attributes[] = { { "POSITION", TINYGLTF_TYPE_VEC3 },
                           { "NORMAL", TINYGLTF_TYPE_VEC3 },
                           { "TEXCOORD_0", TINYGLTF_TYPE_VEC2 } };
        for (const auto &a : attributes) {
            const tinygltf::Accessor &accessor = m_model.accessors[p.attributes.at(a.name)];
            QCOMPARE(accessor.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
            QCOMPARE(accessor.type, a.type);
            QCOMPARE(int(accessor.count), vertices);
        }
        // Must agree with the std::uint16_t used to read the indices below. The largest mesh has
        // 2304 vertices, well within 16 bits.
        QCOMPARE(m_model.accessors[p.indices].componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
        QCOMPARE(int(m_model.accessors[p.indices].count), 3 * triangles);

        const auto position = readAccessor<float>(m_model, p.attributes.at("POSITION"), 3);
        const auto normal = readAccessor<float>(m_model, p.attributes.at("NORMAL"), 3);
        const auto index = readAccessor<std::uint16_t>(m_model, p.indices, 1);
        auto at = [](const std::vector<float> &v, int i) { return V3 { v[3 * i], v[3 * i + 1], v[3 * i + 2] }; };
        // On the shape: the distance of a point from the surface, in scene units.
        auto offSurface = [&](V3 q) {
            const double r = std::hypot(q.x, q.z);
            // A tube of radius 0.25 around a circle of radius 1 in the y = 0 plane. At (1.25, 0,
            // 0), r - 1 is 0.25 and the result 0.
            if (name == "Torus")
                return std::abs(std::hypot(r - 1.0, q.y) - 0.25);
            if (name == "Sphere")
                return std::abs(q.length() - 1.0);
            // Radius 1, y from -1 to 1; the nearer of side and caps counts. Each max() penalises a
            // point beyond the edge of that part, so (0.5, 1, 0) gives 0 through the cap term
            // although its side term is 0.5.
            if (name == "Cylinder")
                return std::min(std::abs(r - 1.0) + std::max(0.0, std::abs(q.y) - 1.0),
                                std::abs(std::abs(q.y) - 1.0) + std::max(0.0, r - 1.0));
            // The cone narrows from radius 1 at y = -1 to its apex at y = 1, so at y = 0 the side
            // lies at r = 0.5. The side term is measured horizontally, which is never less than
            // the true distance to the side.
            return std::min(std::abs(r - (1.0 - q.y) / 2) + std::max(0.0, std::abs(q.y) - 1.0), // side
                            std::abs(q.y + 1.0) + std::max(0.0, r - 1.0));                    // base
        };
        // The point inside the shape that each face turns away from: the tube's centre
        // line for the torus, the centre for the others.
        auto inside = [&](V3 q) {
            // The origin would not do for the torus, whose inner faces turn towards the axis: at
            // (0.75, 0, 0) the outward normal is -x, which points away from (1, 0, 0) but towards
            // the origin.
            if (name != "Torus")
                return V3 { 0, 0, 0 };
            const double r = std::hypot(q.x, q.z);
            return V3 { q.x / r, 0, q.z / r };
        };
        std::vector<int> uses(vertices, 0);
        for (int t = 0; t < triangles; ++t) {
            const int i0 = index[3 * t], i1 = index[3 * t + 1], i2 = index[3 * t + 2];
            const V3 a = at(position, i0), b = at(position, i1), c = at(position, i2);
            V3 face = (b - a).cross(c - a);
            // A triangle without area has no normal, and the next line would divide by zero.
            QVERIFY(face.length() > 0);
            // The braces build a new V3 before the assignment, so all three divisions use the
            // original length.
            face = { face.x / face.length(), face.y / face.length(), face.z / face.length() };
            for (int i : { i0, i1, i2 }) {
                ++uses[i];
                // The tolerance leaves room for normals and positions stored as 32-bit floats.
                QVERIFY2((at(normal, i) - face).length() < 1e-5, "a corner does not carry its face normal");
                QVERIFY2(offSurface(at(position, i)) < 1e-5, "a vertex off the shape");
            }
            const V3 centroid { (a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3 };
            QVERIFY2(face.dot(centroid - inside(centroid)) > 0, "a face turned inwards");
        }
        QVERIFY2(std::find(uses.begin(), uses.end(), 0) == uses.end(), "an unused vertex");
    }

    void materials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<double>>("baseColor");
        using L = QList<double>;
        // The row tag is the material's index in the file, which materials() converts back to a
        // number, so the order of the materials is tested too.
        QTest::newRow("0") << "SphereMaterial" << L { 0.1141, 0.8000, 0.7096, 1 };
        QTest::newRow("1") << "CylinderMaterial" << L { 0.8000, 0.1034, 0.2255, 1 };
        QTest::newRow("2") << "TorusMaterial" << L { 0.1781, 0.0864, 0.8000, 1 };
        QTest::newRow("3") << "ConeMaterial" << L { 0.1055, 0.8000, 0.0346, 1 };
    }
    void materials()
    {
        QFETCH(QString, name);
        QFETCH(QList<double>, baseColor);
        const tinygltf::Material &m = m_model.materials.at(QString::fromLatin1(QTest::currentDataTag()).toInt());
        QCOMPARE(QString::fromStdString(m.name), name);
        QVERIFY(roundsTo(m.pbrMetallicRoughness.baseColorFactor, { baseColor.begin(), baseColor.end() }));
        QCOMPARE(m.pbrMetallicRoughness.metallicFactor, 0.0);
        QCOMPARE(m.pbrMetallicRoughness.roughnessFactor, 0.5);
        QVERIFY(m.doubleSided);
        // With rows for indices 0 to 3, a count of four leaves no material unlisted.
        QCOMPARE(m_model.materials.size(), std::size_t(4));
    }

    void cameras()
    {
        QCOMPARE(m_model.cameras.size(), std::size_t(2));
        // Positions matter here: the node rows refer to these entries as "camera 0" and "camera
        // 1".
        const tinygltf::Camera &p = m_model.cameras[0];
        QCOMPARE(p.name, std::string("PerspectiveCamera"));
        QCOMPARE(p.type, std::string("perspective"));
        // The vertical field of view in radians, about 22.9 degrees.
        QVERIFY(roundsTo(p.perspective.yfov, 0.3996));
        QVERIFY(std::abs(p.perspective.aspectRatio - 16.0 / 9.0) < 1e-9);
        QCOMPARE(p.perspective.znear, 0.1);
        QCOMPARE(p.perspective.zfar, 100.0);
        const tinygltf::Camera &o = m_model.cameras[1];
        QCOMPARE(o.name, std::string("OrthographicCamera"));
        QCOMPARE(o.type, std::string("orthographic"));
        QCOMPARE(o.orthographic.xmag, 50.0);
        // 50 * 9 / 16 = 28.125, the same 16:9 shape as the perspective camera.
        QCOMPARE(o.orthographic.ymag, 28.125);
        QCOMPARE(o.orthographic.znear, 0.1);
        QCOMPARE(o.orthographic.zfar, 100.0);
    }

    void lights_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("innerRad");
        QTest::addColumn<double>("outerRad");
        // Cone angles are in radians from the spot's axis to the edge, half the full opening:
        // 0.3927 is 22.5 degrees. The tag is again the index, matching "light 0" and "light 1" in
        // the node rows.
        QTest::newRow("0") << "Spot" << 0.5388 << 0.6338;
        QTest::newRow("1") << "Spot.001" << 0.3338 << 0.3927;
    }
    void lights()
    {
        QFETCH(QString, name);
        QFETCH(double, innerRad);
        QFETCH(double, outerRad);
        QCOMPARE(m_model.lights.size(), std::size_t(2));
        const tinygltf::Light &l = m_model.lights.at(QString::fromLatin1(QTest::currentDataTag()).toInt());
        QCOMPARE(QString::fromStdString(l.name), name);
        QCOMPARE(l.type, std::string("spot"));
        QCOMPARE(l.color, (std::vector<double> { 1, 1, 1 }));
        QVERIFY(roundsTo(l.intensity, 54.35));
        QCOMPARE(l.range, 0.0); // no range limit
        QVERIFY(roundsTo(l.spot.innerConeAngle, innerRad));
        QVERIFY(roundsTo(l.spot.outerConeAngle, outerRad));
    }
};

// The moc output included below defines the meta-object through which Qt Test finds the private
// slots; it is included here because the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(SceneFileTest)
#include "tst_scenefile.moc"

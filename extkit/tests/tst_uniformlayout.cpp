// UniformLayout on a block baked from GLSL: each member written where std140 puts it (the
// offsets below are worked out from the std140 rules by hand, not read from the shader),
// with the documented conversions, and nothing else of the buffer touched; values that do
// not convert and unknown members are refused.
#include <Quick3DExtKit/shadercache.h>
#include <Quick3DExtKit/uniformlayout.h>

#include <QtGui/qcolor.h>
#include <QtGui/qmatrix4x4.h>
#include <QtGui/qvector2d.h>
#include <QtGui/qvector3d.h>
#include <QtGui/qvector4d.h>
#include <QtTest>
#include <cstring>

namespace {

// std140: a vec3 starts at a multiple of 16 and a scalar may follow in its last 4 bytes; a
// mat4 is four vec4 columns. Every member is used, so none is optimised out.
const QByteArray shaderCode = R"(#version 440
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 1) uniform Block {
    float a;   // 0
    vec3 b;    // 16
    float c;   // 28
    vec2 d;    // 32
    int e;     // 40
    bool f;    // 44
    mat4 m;    // 48
    uint u;    // 112
    vec4 h;    // 128, the block ends at 144
};
void main()
{
    fragColor = vec4(a) + vec4(b, c) + vec4(d, float(e), f ? 1.0 : 0.0) + m * h + vec4(float(u));
}
)";
constexpr int blockSize = 144;

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray out;
    for (float v : values)
        out.append(reinterpret_cast<const char *>(&v), sizeof v);
    return out;
}

QByteArray int32(qint32 v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), sizeof v);
}

} // namespace

class UniformLayoutTest : public QObject
{
    Q_OBJECT
    QShader m_shader;

private slots:
    void initTestCase();
    void blockOfTheShader();
    void membersWritten_data();
    void membersWritten();
    void refused_data();
    void refused();
};

void UniformLayoutTest::initTestCase()
{
    const extkit::ShaderBakeResult r = extkit::ShaderCache::bake(shaderCode, QShader::FragmentStage);
    QVERIFY2(r.ok(), qPrintable(r.errorLog));
    m_shader = r.shader;
}

void UniformLayoutTest::blockOfTheShader()
{
    const extkit::UniformLayout layout = extkit::UniformLayout::fromShader(m_shader, 1);
    QVERIFY(!layout.isEmpty());
    QCOMPARE(layout.size(), blockSize);
    for (const char *name : { "a", "b", "c", "d", "e", "f", "m", "u", "h" })
        QVERIFY2(layout.contains(name), name);
    QVERIFY(!layout.contains("Block"));

    const extkit::UniformLayout none = extkit::UniformLayout::fromShader(m_shader, 0);
    QVERIFY(none.isEmpty());
    QCOMPARE(none.size(), 0);

    // A buffer shorter than the block grows to its size; one written before keeps its bytes.
    QByteArray buffer("xy");
    QVERIFY(layout.write(buffer, "u", 1));
    QCOMPARE(buffer.size(), blockSize);
    QCOMPARE(buffer.left(2), QByteArray("xy"));
}

void UniformLayoutTest::membersWritten_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("float from double") << QByteArray("a") << QVariant(0.25) << 0 << floats({ 0.25f });
    QTest::newRow("float from int") << QByteArray("a") << QVariant(3) << 0 << floats({ 3 });
    QTest::newRow("vec3 at the next 16") << QByteArray("b") << QVariant(QVector3D(1, 2, 3)) << 16
                                         << floats({ 1, 2, 3 });
    QTest::newRow("float in the vec3's last 4 bytes") << QByteArray("c") << QVariant(4.5) << 28 << floats({ 4.5f });
    QTest::newRow("vec2") << QByteArray("d") << QVariant(QVector2D(-1, 0.5f)) << 32 << floats({ -1, 0.5f });
    QTest::newRow("int from double, rounded") << QByteArray("e") << QVariant(2.6) << 40 << int32(3);
    QTest::newRow("int, negative") << QByteArray("e") << QVariant(-7) << 40 << int32(-7);
    QTest::newRow("bool from bool") << QByteArray("f") << QVariant(true) << 44 << int32(1);
    QTest::newRow("bool from zero") << QByteArray("f") << QVariant(0.0) << 44 << int32(0);
    // QMatrix4x4 takes its values row by row; std140 stores columns.
    QTest::newRow("mat4, column by column")
        << QByteArray("m") << QVariant(QMatrix4x4(11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34, 41, 42, 43, 44)) << 48
        << floats({ 11, 21, 31, 41, 12, 22, 32, 42, 13, 23, 33, 43, 14, 24, 34, 44 });
    QTest::newRow("uint") << QByteArray("u") << QVariant(9u) << 112 << int32(9);
    QTest::newRow("vec4") << QByteArray("h") << QVariant(QVector4D(1, 2, 3, 4)) << 128 << floats({ 1, 2, 3, 4 });
    // Written as it is: decoding sRGB is the caller's (declared colours are decoded before).
    const QColor colour = QColor::fromRgbF(0.5f, 0.25f, 1.0f, 0.75f);
    QTest::newRow("vec4 from a colour, not decoded")
        << QByteArray("h") << QVariant(colour) << 128
        << floats({ colour.redF(), colour.greenF(), colour.blueF(), colour.alphaF() });
}

void UniformLayoutTest::membersWritten()
{
    QFETCH(QByteArray, member);
    QFETCH(QVariant, value);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    const extkit::UniformLayout layout = extkit::UniformLayout::fromShader(m_shader, 1);
    QByteArray buffer(blockSize, '\x5a');
    QVERIFY(layout.write(buffer, member, value));
    QCOMPARE(buffer.size(), blockSize);
    QCOMPARE(buffer.mid(offset, expected.size()), expected);
    QByteArray untouched = buffer;
    untouched.replace(offset, expected.size(), QByteArray(expected.size(), '\x5a'));
    QCOMPARE(untouched, QByteArray(blockSize, '\x5a'));
}

void UniformLayoutTest::refused_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("no such member") << QByteArray("missing") << QVariant(1.0);
    QTest::newRow("the block's name") << QByteArray("Block") << QVariant(1.0);
    QTest::newRow("vec3 from a vector2d") << QByteArray("b") << QVariant(QVector2D(1, 2));
    QTest::newRow("vec4 from a vector3d") << QByteArray("h") << QVariant(QVector3D(1, 2, 3));
    QTest::newRow("float from a vector") << QByteArray("a") << QVariant(QVector4D(1, 2, 3, 4));
    QTest::newRow("float from text") << QByteArray("a") << QVariant(QStringLiteral("bright"));
    QTest::newRow("int from text") << QByteArray("e") << QVariant(QStringLiteral("seven"));
    QTest::newRow("mat4 from a number") << QByteArray("m") << QVariant(1.0);
}

void UniformLayoutTest::refused()
{
    QFETCH(QByteArray, member);
    QFETCH(QVariant, value);
    const extkit::UniformLayout layout = extkit::UniformLayout::fromShader(m_shader, 1);
    QByteArray buffer(blockSize, '\0');
    QVERIFY(!layout.write(buffer, member, value));
    QCOMPARE(buffer, QByteArray(blockSize, '\0'));
}

QTEST_MAIN(UniformLayoutTest)
#include "tst_uniformlayout.moc"

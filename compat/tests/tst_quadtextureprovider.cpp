// QuadTextureProvider: texel coordinates, uniforms of every mapped type, chained
// providers within one frame, re-render only on change, and shader errors.
#include "pixels.h"
#include "providerscene.h"
#include "texelreadback.h"

#include <Quick3DExtKit/shadercache.h>
#include <QtQuick3D/QQuick3DTextureData>
#include <QtQuick3D/private/qquick3dobject_p.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <QtTest>
#include <cmath>

using extkit::TexelImage;

namespace {

// A 2x2x2 RGBA8 volume whose texel (x, y, z) holds (x, y, z) * 255 in r, g, b.
class TestVolume : public QQuick3DTextureData
{
    Q_OBJECT
    QML_NAMED_ELEMENT(TestVolume)
public:
    // Builds all eight texels in one 32-byte array and hands it over with a single
    // setTextureData() call, after size, depth and format have been set to match its layout.
    TestVolume()
    {
        setSize(QSize(2, 2));
        setDepth(2);
        setFormat(QQuick3DTextureData::RGBA8);
        QByteArray data(2 * 2 * 2 * 4, '\0');
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x) {
                    // x runs fastest, then y, then z, four bytes per texel: (1, 0, 1) starts at
                    // ((1 * 2 + 0) * 2 + 1) * 4 = 20 and holds 255, 0, 255, 255.
                    char *t = data.data() + ((z * 2 + y) * 2 + x) * 4;
                    t[0] = char(x * 255);
                    t[1] = char(y * 255);
                    t[2] = char(z * 255);
                    t[3] = char(255);
                }
        setTextureData(data);
    }
};

// A Texture that counts the connections made to and removed from its signals.
class CountingTexture : public QQuick3DTexture
{
    Q_OBJECT
public:
    // Running totals since construction that are not reset, so a test has to compare them with
    // values it took earlier.
    int connects = 0;
    int disconnects = 0;

protected:
    // The signal is ignored: a connection to any signal of the texture counts, whoever makes it.
    void connectNotify(const QMetaMethod &) override { ++connects; }
    void disconnectNotify(const QMetaMethod &) override { ++disconnects; }
};

// The texture's references on its scene manager: the engine keeps its render node while
// there is one.
int sceneReferences(QObject *texture)
{
    // The object must be a QQuick3DObject, since the cast gives null for anything else and the
    // result is used unchecked. The count is private engine state and includes references held by
    // others, so callers compare it with a base value.
    return QQuick3DObjectPrivate::get(qobject_cast<QQuick3DObject *>(texture))->sceneRefCount;
}

// Collects the warnings that QuadTextureProviders give about themselves while it lives (not
// those of the engine or the driver, such as QSpirvCompiler's or "Framebuffer incomplete").
class MessageLog
{
public:
    // The instance is published before the handler goes in, so that the first message handled
    // finds a log to write to. Both pointers are static, so only one log can be active at a time.
    MessageLog()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog()
    {
        // The old handler comes back before the instance pointer is cleared, the reverse of the
        // order in the constructor.
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    // Returns a copy taken under the lock, because Qt runs a message handler on the thread that
    // logs, which for a scene graph can be the render thread.
    QStringList ours() const
    {
        QMutexLocker lock(&m_mutex);
        return m_warnings;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The match is on the start of the text, so a warning that merely mentions a provider
        // further on is not collected.
        if (type == QtWarningMsg && s_current && message.startsWith(QLatin1String("QuadTextureProvider"))) {
            QMutexLocker lock(&s_current->m_mutex);
            s_current->m_warnings.append(message);
        }
        // Every message goes on to the previous handler, collected or not, so installing a log
        // does not silence the test's normal output.
        s_previous(type, context, message);
    }
    static inline MessageLog *s_current = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_warnings;
};

QByteArray quadShader(const QByteArray &body)
{
    return "void MAIN()\n{\n" + body + "\n}\n";
}

// The tolerance is absolute and applies to each component on its own. A NaN in either vector makes
// its comparison false, so such a texel fails.
bool fuzzyTexel(const QVector4D &a, const QVector4D &b, float tol)
{
    return std::abs(a.x() - b.x()) <= tol && std::abs(a.y() - b.y()) <= tol && std::abs(a.z() - b.z()) <= tol
           && std::abs(a.w() - b.w()) <= tol;
}

QByteArray text(const QVector4D &v)
{
    return QByteArray("(") + QByteArray::number(v.x()) + ", " + QByteArray::number(v.y()) + ", "
           + QByteArray::number(v.z()) + ", " + QByteArray::number(v.w()) + ")";
}

} // namespace

// QtTest runs the private slots in the order of declaration, initTestCase() first, and feeds each
// test the rows of the slot with the same name plus "_data". Each test builds its own
// ProviderScene, so only the QML type registrations are shared between them.
class QuadTextureProviderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void texelCentres_data();
    void texelCentres();
    void uniformTypes_data();
    void uniformTypes();
    void chainedProviderSameFrame_data();
    void chainedProviderSameFrame();
    void rendersOnlyOnChange();
    void textureReferencesBalanced();
    void compileErrorReported_data();
    void compileErrorReported();
    void shaderFileErrorsReported_data();
    void shaderFileErrorsReported();
    void invalidSizeReported();
    void shaderDiagnostics_data();
    void shaderDiagnostics();
    void sameBrokenFileReportedByEachObject();
    void gpuResourceFailureReported();
};

void QuadTextureProviderTest::initTestCase()
{
    // Has to happen before a scene with "import CompatTest" is loaded, or its TestVolume and
    // CountingTexture elements would be unknown types.
    qmlRegisterType<TestVolume>("CompatTest", 1, 0, "TestVolume");
    qmlRegisterType<CountingTexture>("CompatTest", 1, 0, "CountingTexture");
}

void QuadTextureProviderTest::texelCentres_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("8x4 RGBA32F") << 8 << 4 << QByteArray("Buffer.RGBA32F");
    // Odd sizes put no texel edge at uv 0.5 and give uv values that are not exact in binary.
    QTest::newRow("5x3 RGBA16F") << 5 << 3 << QByteArray("Buffer.RGBA16F");
    // Drawn spread over the rasteriser's tiles: square pieces, uneven pieces at the right
    // and top edges, pieces along a thin strip.
    QTest::newRow("128x128 RGBA16F") << 128 << 128 << QByteArray("Buffer.RGBA16F");
    QTest::newRow("100x37 RGBA32F") << 100 << 37 << QByteArray("Buffer.RGBA32F");
    QTest::newRow("300x6 RGBA32F") << 300 << 6 << QByteArray("Buffer.RGBA32F");
    // Large enough to be drawn as it is.
    QTest::newRow("520x260 RGBA16F") << 520 << 260 << QByteArray("Buffer.RGBA16F");
}

void QuadTextureProviderTest::texelCentres()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, format);
    ProviderScene scene;
    // The shader writes its uv to red and green and the size divided by 1024 to blue and alpha, so
    // one read of the texture checks both inputs. The division keeps the sizes used here below 1,
    // where half floats are fine enough: 520 becomes about 0.508.
    QVERIFY(scene.load("QuadTextureProvider { id: p; fragmentShader: \"uv.frag\"; width: " + QByteArray::number(width)
                           + "; height: " + QByteArray::number(height) + "; format: " + format + " }\n",
                       { { "uv.frag", quadShader("FRAGCOLOR = vec4(INPUT_UV, OUTPUT_SIZE / 1024.0);") } }, "p"));
    const TexelImage t = extkit::testing::readTexels(scene.fixture().window(), scene.byId("p"));
    QCOMPARE(t.width, width);
    QCOMPARE(t.height, height);
    // Half floats hold 0..1 to about 5e-4.
    const float tol = 1e-3f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // uv is expected at texel centres: texel (0, 0) of the 8x4 row holds 0.5 / 8 = 0.0625
            // and 0.5 / 4 = 0.125. Even at a width of 520 one whole texel of shift is 0.0019,
            // which is more than the tolerance.
            const QVector4D expected((x + 0.5f) / width, (y + 0.5f) / height, width / 1024.0f, height / 1024.0f);
            QVERIFY2(fuzzyTexel(t.at(x, y), expected, tol),
                     QByteArray("texel " + QByteArray::number(x) + "," + QByteArray::number(y) + ": " + text(t.at(x, y))
                                + " expected " + text(expected))
                         .constData());
        }
    }
    // [1,1] is the top right texel.
    QVERIFY(t.at(width - 1, height - 1).x() > 0.5f && t.at(width - 1, height - 1).y() > 0.5f);
}

void QuadTextureProviderTest::uniformTypes_data()
{
    // The declaration goes into the QML object and the expression into its shader. They meet in
    // the name v: the shader does not declare it, so the provider has to supply a uniform of the
    // matching type.
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QVector4D>("expected");

    // A color reaches the shader in linear space: the sRGB value 128 / 255 = 0.502 becomes about
    // 0.216. Green stays at 1, and the alpha of 0.5 is expected unconverted.
    const float grey = pixels::linearFromSrgb(128 / 255.0f);
    QTest::newRow("real") << QByteArray("property real v: 0.25") << QByteArray("vec4(v, 0.0, 0.0, 1.0)")
                          << QVector4D(0.25f, 0, 0, 1);
    QTest::newRow("real, negative and large") << QByteArray("property real v: -1234.5")
                                              << QByteArray("vec4(v, 0.0, 0.0, 1.0)") << QVector4D(-1234.5f, 0, 0, 1);
    // v / 2 gives 3 only in integer arithmetic; a uniform declared as float would give 3.5.
    QTest::newRow("int") << QByteArray("property int v: 7") << QByteArray("vec4(float(v), float(v / 2), 0.0, 1.0)")
                         << QVector4D(7, 3, 0, 1);
    // The two outcomes are 1.0 and 0.5, neither of them 0, so a provider that only shows black
    // fails both bool rows.
    QTest::newRow("bool true") << QByteArray("property bool v: true")
                               << QByteArray("vec4(v ? 1.0 : 0.5, 0.0, 0.0, 1.0)") << QVector4D(1, 0, 0, 1);
    QTest::newRow("bool false") << QByteArray("property bool v: false")
                                << QByteArray("vec4(v ? 1.0 : 0.5, 0.0, 0.0, 1.0)") << QVector4D(0.5f, 0, 0, 1);
    QTest::newRow("vector2d") << QByteArray("property vector2d v: Qt.vector2d(0.1, 0.2)")
                              << QByteArray("vec4(v, 0.0, 1.0)") << QVector4D(0.1f, 0.2f, 0, 1);
    QTest::newRow("vector3d") << QByteArray("property vector3d v: Qt.vector3d(0.1, 0.2, 0.3)")
                              << QByteArray("vec4(v, 1.0)") << QVector4D(0.1f, 0.2f, 0.3f, 1);
    // The tiny x shows that a uniform keeps its full float range on the way to the shader. It is
    // scaled back to 2.8722 there, because a value near 1e-24 would pass for zero under the test's
    // tolerance.
    QTest::newRow("vector4d") << QByteArray("property vector4d v: Qt.vector4d(2.8722e-24, 0.2, 0.3, 0.4)")
                              << QByteArray("vec4(v.x * 1e24, v.yzw)") << QVector4D(2.8722f, 0.2f, 0.3f, 0.4f);
    QTest::newRow("color, linear") << QByteArray("property color v: Qt.rgba(128 / 255, 1, 0, 0.5)") << QByteArray("v")
                                   << QVector4D(grey, 1, 0, 0.5f);
    // Qt.matrix4x4() takes its values row by row, while GLSL indexes v[column][row]. So v[0][1] is
    // row 1 of column 0, 0.21, and v[3][2] is row 2 of column 3, 0.34. A transposed upload would
    // give 0.12, 0.21, 0.43, 0.34 instead.
    QTest::newRow("matrix4x4, column-major") << QByteArray(
        "property matrix4x4 v: Qt.matrix4x4(0.11, 0.12, 0.13, 0.14, 0.21, 0.22, 0.23, 0.24, 0.31, 0.32, 0.33, 0.34, 0.41, 0.42, 0.43, 0.44)")
                                             << QByteArray("vec4(v[0][1], v[1][0], v[3][2], v[2][3])")
                                             << QVector4D(0.21f, 0.12f, 0.34f, 0.43f);
    // The coordinate (0.75, 0.25, 0.75) is the centre of texel (1, 0, 1), whose colour is (1, 0,
    // 1). Nearest filtering keeps the neighbours out of the result.
    QTest::newRow("Texture with 3D data as sampler3D") << QByteArray(
        "property Texture v: Texture { textureData: TestVolume {}\n        minFilter: Texture.Nearest; magFilter: Texture.Nearest }")
                                                       << QByteArray(
                                                              "vec4(texture(v, vec3(0.75, 0.25, 0.75)).rgb, 1.0)")
                                                       << QVector4D(1, 0, 1, 1);
    // A property without a texture must still give a sampler called v, or the shader would not
    // compile. Alpha is written by the shader, so the row checks only that the sampled colour is
    // black.
    QTest::newRow("unset Texture samples black")
        << QByteArray("property Texture v") << QByteArray("vec4(texture(v, vec2(0.5)).rgb, 1.0)")
        << QVector4D(0, 0, 0, 1);
    // The string, var and Node properties must neither break the generated shader nor disturb the
    // value of v, which is declared after them.
    QTest::newRow("non-uniform types are skipped")
        << QByteArray("property string s: \"x\"; property var w: 3; property Node n: Node {}; property real v: 0.5")
        << QByteArray("vec4(v, 0.0, 0.0, 1.0)") << QVector4D(0.5f, 0, 0, 1);
}

void QuadTextureProviderTest::uniformTypes()
{
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, expression);
    QFETCH(QVector4D, expected);
    ProviderScene scene;
    // RGBA32F stores negative and large values as they are; an 8-bit format would clamp -1234.5 to
    // 0. The import is needed only by the row that uses TestVolume.
    QVERIFY(scene.load(
        "QuadTextureProvider { id: p; fragmentShader: \"u.frag\"; width: 4; height: 4; format: Buffer.RGBA32F\n    "
            + declaration + " }\n",
        { { "u.frag", quadShader("FRAGCOLOR = " + expression + ";") } }, "p", "import CompatTest\n"));
    const TexelImage t = extkit::testing::readTexels(scene.fixture().window(), scene.byId("p"));
    QVERIFY(!t.isNull());
    // The bound grows with the expected x, but 2e-3 is the least that is allowed. For -1234.5 the
    // sum is about 0.00124, so the floor decides there too; it would take a value near 2000 to
    // exceed it.
    const float tol = 1e-5f + 1e-6f * std::abs(expected.x());
    QVERIFY2(fuzzyTexel(t.at(1, 2), expected, qMax(tol, 2e-3f)), text(t.at(1, 2)).constData());
}

void QuadTextureProviderTest::chainedProviderSameFrame_data()
{
    QTest::addColumn<bool>("readerFirst");
    // The same result is required in both orders, so the providers cannot simply be rendered in
    // the order in which the scene declares them.
    QTest::newRow("reader declared first") << true;
    QTest::newRow("input declared first") << false;
}

void QuadTextureProviderTest::chainedProviderSameFrame()
{
    QFETCH(bool, readerFirst);
    // The input puts the level in red and its own uv in green and blue, so the reader's output
    // shows both how recent the input is and which texel was sampled.
    const QByteArray input
        = "QuadTextureProvider { id: a; fragmentShader: \"a.frag\"; width: 4; height: 4; format: Buffer.RGBA16F; property real level: 0.25 }\n";
    // Only red is doubled, which tells the reader's result from a plain copy of the input.
    const QByteArray reader
        = "QuadTextureProvider { id: b; fragmentShader: \"b.frag\"; width: 4; height: 4; format: Buffer.RGBA16F\n"
          "    property Texture src: Texture { textureProvider: a; minFilter: Texture.Nearest; magFilter: Texture.Nearest } }\n";
    ProviderScene scene;
    QVERIFY(scene.load(readerFirst ? reader + input : input + reader,
                       { { "a.frag", quadShader("FRAGCOLOR = vec4(level, INPUT_UV, 1.0);") },
                         { "b.frag", quadShader("FRAGCOLOR = texture(src, INPUT_UV) * vec4(2.0, 1.0, 1.0, 1.0);") } },
                       "b"));
    QQuickWindow *window = scene.fixture().window();
    QObject *a = scene.byId("a");
    QObject *b = scene.byId("b");

    // Texel (3, 0) has uv (3.5 / 4, 0.5 / 4) = (0.875, 0.125), and red is twice the initial level
    // of 0.25. A vertical flip at either stage would show as 0.875 in blue.
    TexelImage t = extkit::testing::readTexels(window, b);
    QVERIFY(!t.isNull());
    // The reader sees the input's texel at the same uv: orientation agrees through the chain.
    QVERIFY2(fuzzyTexel(t.at(3, 0), QVector4D(0.5f, 0.875f, 0.125f, 1), 2e-3f), text(t.at(3, 0)).constData());

    // Neighbouring levels lie far apart compared with the tolerance: red should go from 0.5 to
    // 0.8, 0.2 and 0.9. A reader that still shows the input of the previous step therefore fails.
    for (double level : { 0.4, 0.1, 0.45 }) {
        a->setProperty("level", level);
        t = extkit::testing::readTexels(window, b);
        QVERIFY2(fuzzyTexel(t.at(0, 0), QVector4D(float(2 * level), 0.125f, 0.125f, 1), 2e-3f),
                 (text(t.at(0, 0)) + " for level " + QByteArray::number(level)).constData());
    }
}

void QuadTextureProviderTest::rendersOnlyOnChange()
{
    ProviderScene scene;
    // b depends on a through its Texture and has no other changing input, so its count shows
    // whether new content in a reaches it.
    QVERIFY(scene.load(
        "QuadTextureProvider { id: a; fragmentShader: \"a.frag\"; width: 4; height: 4; property real level: 0.25; property real unused: 1 }\n"
        "QuadTextureProvider { id: b; fragmentShader: \"b.frag\"; width: 4; height: 4; property Texture src: Texture { textureProvider: a } }\n",
        { { "a.frag", quadShader("FRAGCOLOR = vec4(level);") },
          { "b.frag", quadShader("FRAGCOLOR = texture(src, INPUT_UV);") } },
        "b"));
    QuickFixture &f = scene.fixture();
    QObject *a = scene.byId("a");
    QObject *b = scene.byId("b");
    // Lets the first renders finish before the baselines are taken. Start-up may take more than
    // one render, so everything below is relative to a0 and b0.
    QVERIFY(f.waitFrames(3));
    const qint64 a0 = extkit::testing::renderCount(a);
    const qint64 b0 = extkit::testing::renderCount(b);
    QVERIFY(a0 >= 1 && b0 >= 1);

    // Frames go by with nothing changed, and neither count may move.
    QVERIFY(f.waitFrames(5));
    QCOMPARE(extkit::testing::renderCount(a), a0);
    QCOMPARE(extkit::testing::renderCount(b), b0);

    a->setProperty("level", 0.25);   // same value: no change
    QVERIFY(f.waitFrames(3));
    QCOMPARE(extkit::testing::renderCount(a), a0);

    // Exactly one more render each: a because its uniform changed, b because it samples a. A
    // higher count would mean repeated rendering over the four frames.
    a->setProperty("level", 0.5);
    QVERIFY(f.waitFrames(4));
    QCOMPARE(extkit::testing::renderCount(a), a0 + 1);
    QCOMPARE(extkit::testing::renderCount(b), b0 + 1);   // its input's content changed

    // The counts are cumulative, so b is now expected at b0 + 2, while a stays at a0 + 1 because
    // nothing passes from a reader back to its input.
    b->setProperty("width", 8);   // size: only the reader
    QVERIFY(f.waitFrames(4));
    QCOMPARE(extkit::testing::renderCount(a), a0 + 1);
    QCOMPARE(extkit::testing::renderCount(b), b0 + 2);
}

// A provider holds one scene reference per distinct input Texture and connects its signals
// once, however often its properties change, and gives both back when it goes. (Every change
// of any declared property used to take another reference and reconnect every signal: a
// sun direction changing every frame leaked a reference per frame.)
void QuadTextureProviderTest::textureReferencesBalanced()
{
    ProviderScene scene;
    // The reader is wrapped in a Component so that the test decides when it is created and
    // destroyed. Both textures show the same provider, and `second` is the one that counts its
    // connections.
    QVERIFY(
        scene.load("QuadTextureProvider { id: source; fragmentShader: \"p.frag\"; width: 4; height: 4 }\n"
                   "Texture { id: first; textureProvider: source }\n"
                   "CountingTexture { id: second; textureProvider: source }\n"
                   "Node { id: holder }\n"
                   "Component { id: reader\n"
                   "    QuadTextureProvider { fragmentShader: \"p.frag\"; width: 4; height: 4\n"
                   "        property real level: 0; property Texture src: first; property Texture again: second } }\n",
                   { { "p.frag", quadShader("FRAGCOLOR = vec4(1.0);") } }, "source", "import CompatTest\n"));
    QuickFixture &f = scene.fixture();
    QObject *first = scene.byId("first");
    auto *second = scene.fixture().byId<CountingTexture>("second");
    QVERIFY(first && second);
    // The scene holds references of its own, so only differences from these bases say anything
    // about the reader.
    const int firstBase = sceneReferences(first), secondBase = sceneReferences(second);
    QVERIFY(firstBase >= 1);   // both are in the scene already

    const int connectsBefore = second->connects;
    QObject *reader = nullptr;
    // The parent is a Node of the running scene, so the new provider joins that scene and can take
    // references on its scene manager.
    QVERIFY(QMetaObject::invokeMethod(scene.byId("reader"), "createObject", Q_RETURN_ARG(QObject *, reader),
                                      Q_ARG(QObject *, scene.byId("holder"))));
    QVERIFY(reader);
    QVERIFY(f.waitFrames(2));
    QCOMPARE(sceneReferences(first), firstBase + 1);
    QCOMPARE(sceneReferences(second), secondBase + 1);
    // New baselines with the reader in place. From here until it is deleted, neither number may
    // change.
    const int connects = second->connects, disconnects = second->disconnects;
    QVERIFY(connects > connectsBefore);

    // The level starts at 0 and each step sets a new value, from 0.002 up to 1, so all 500 calls
    // are real property changes.
    for (int i = 1; i <= 500; ++i)
        reader->setProperty("level", i / 500.0);
    QVERIFY(f.waitFrames(2));
    QCOMPARE(sceneReferences(first), firstBase + 1);
    QCOMPARE(sceneReferences(second), secondBase + 1);
    QCOMPARE(second->connects, connects);
    QCOMPARE(second->disconnects, disconnects);

    // Both properties on one texture, then back: `first` leaves and returns each time.
    for (int i = 0; i < 500; ++i) {
        // `again` already refers to `second`, so both properties now name one texture and its
        // count stays at base + 1, while `first` drops to its base. The checks follow without
        // waiting for a frame, so the references must be updated as part of the property change
        // itself.
        reader->setProperty("src", QVariant::fromValue<QObject *>(second));
        QCOMPARE(sceneReferences(first), firstBase);
        QCOMPARE(sceneReferences(second), secondBase + 1);
        reader->setProperty("src", QVariant::fromValue<QObject *>(first));
    }
    QVERIFY(f.waitFrames(2));
    QCOMPARE(sceneReferences(first), firstBase + 1);
    QCOMPARE(sceneReferences(second), secondBase + 1);
    // `second` was held through `again` during the whole loop, so moving `src` to it and away must
    // not touch its connections.
    QCOMPARE(second->connects, connects);
    QCOMPARE(second->disconnects, disconnects);

    // Deleted directly rather than with deleteLater(), so the provider's destructor has run before
    // the frames are awaited.
    delete reader;
    QVERIFY(f.waitFrames(2));
    QCOMPARE(sceneReferences(first), firstBase);
    QCOMPARE(sceneReferences(second), secondBase);
    // The right side is the number of connections made while the reader was created. At least as
    // many must have been removed since; the comparison leaves room for additional notifications.
    QVERIFY(second->disconnects - disconnects >= connects - connectsBefore);   // nothing of the reader's stays
}

void QuadTextureProviderTest::compileErrorReported_data()
{
    QTest::addColumn<QByteArray>("mainShader");
    QTest::addColumn<QByteArray>("included");
    QTest::addColumn<QString>("expectedLocation");
    QTest::newRow("error in the shader") << quadShader("    float x = 1.0;\n    FRAGCOLOR = vec4(undeclaredThing);")
                                         << QByteArray() << QStringLiteral("bad.frag:4:");
    // The location must name the included file and count lines within it: the return statement is
    // the fourth line of common.glsl.
    QTest::newRow("error in an included file")
        << QByteArray("#include \"lib/common.glsl\"\n") + quadShader("    FRAGCOLOR = vec4(helper());")
        << QByteArray("// helpers\nfloat helper()\n{\n    return missingValue;\n}\n")
        << QStringLiteral("lib/common.glsl:4:");
    QTest::newRow("line after an include")
        << QByteArray("#include \"lib/common.glsl\"\n") + quadShader("    FRAGCOLOR = vec4(helper() + nope);")
        << QByteArray("float helper() { return 1.0; }\n") << QStringLiteral("bad.frag:4:");
}

void QuadTextureProviderTest::compileErrorReported()
{
    QFETCH(QByteArray, mainShader);
    QFETCH(QByteArray, included);
    QFETCH(QString, expectedLocation);
    QMap<QString, QByteArray> files { { "bad.frag", mainShader } };
    // An empty byte array means that the row has no include, so no such file is put beside the
    // shader.
    if (!included.isEmpty())
        files.insert("lib/common.glsl", included);
    // Has to be registered before the scene is loaded, because the warning may come at any time
    // from then on. QtTest also fails the test if the message does not arrive. The location is
    // escaped so that its dots match literally.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(expectedLocation) + " error: .*"));
    ProviderScene scene;
    QVERIFY(
        scene.load("QuadTextureProvider { id: p; fragmentShader: \"bad.frag\"; width: 4; height: 4 }\n", files, "p"));
    // The program keeps running; the provider shows nothing.
    QVERIFY(scene.fixture().waitFrames(3));
    // The broken shader still counts as a render, and the texture it leaves is the opaque black
    // checked below.
    QCOMPARE(extkit::testing::renderCount(scene.byId("p")) >= 1, true);
    const TexelImage t = extkit::testing::readTexels(scene.fixture().window(), scene.byId("p"));
    QVERIFY(!t.isNull());
    QCOMPARE(t.at(0, 0), QVector4D(0, 0, 0, 1));
}

void QuadTextureProviderTest::shaderFileErrorsReported_data()
{
    QTest::addColumn<QString>("shaderName");
    QTest::addColumn<QByteArray>("included");
    // The patterns begin with the provider's id, so a message that does not say which object is
    // affected will not match.
    QTest::addColumn<QString>("expected");   // regular expression of the warning
    QTest::newRow("missing shader file")
        << QStringLiteral("nothere.frag") << QByteArray()
        << QStringLiteral("QuadTextureProvider \"p\" .*: .*nothere\\.frag: cannot read shader file");
    // The location is the line of the #include in p.frag, followed by the file that could not be
    // read.
    QTest::newRow("missing include")
        << QStringLiteral("p.frag") << QByteArray()
        << QStringLiteral("QuadTextureProvider \"p\" .*: .*p\\.frag:1: .*lib/common\\.glsl: cannot read shader file");
    // Includes resolve relative to the file that contains them: lib/common.glsl goes back to the
    // main shader through "../p.frag", which closes the cycle.
    QTest::newRow("include cycle") << QStringLiteral("p.frag") << QByteArray("#include \"../p.frag\"\n")
                                   << QStringLiteral("QuadTextureProvider \"p\" .*: .*p\\.frag: include cycle");
}

void QuadTextureProviderTest::shaderFileErrorsReported()
{
    QFETCH(QString, shaderName);
    QFETCH(QByteArray, included);
    QFETCH(QString, expected);
    // p.frag includes lib/common.glsl in every row. The file itself is added only when the row has
    // text for it, and leaving it out is what makes the missing include.
    QMap<QString, QByteArray> files { { "p.frag",
                                        "#include \"lib/common.glsl\"\n" + quadShader("FRAGCOLOR = vec4(1.0);") } };
    if (!included.isEmpty())
        files.insert("lib/common.glsl", included);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(expected));
    ProviderScene scene;
    QVERIFY(scene.load("QuadTextureProvider { id: p; fragmentShader: \"" + shaderName.toUtf8()
                           + "\"; width: 4; height: 4 }\n",
                       files, "p"));
    QVERIFY(scene.fixture().waitFrames(3));
    const TexelImage t = extkit::testing::readTexels(scene.fixture().window(), scene.byId("p"));
    QVERIFY(!t.isNull());
    QCOMPARE(t.at(0, 0), QVector4D(0, 0, 0, 1));   // black, not garbage
}

void QuadTextureProviderTest::invalidSizeReported()
{
    // The scene sets no format, so the RGBA8 in the message is the provider's default.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(
                             "QuadTextureProvider \"p\" .*: cannot render a 0x4 texture of format RGBA8.*"));
    ProviderScene scene;
    QVERIFY(scene.load("QuadTextureProvider { id: p; fragmentShader: \"p.frag\"; width: 0; height: 4 }\n",
                       { { "p.frag", quadShader("FRAGCOLOR = vec4(1.0);") } }, "p"));
    QVERIFY(scene.fixture().waitFrames(3));
    // Unlike a broken shader, which gives black texels, an invalid size gives no texture at all,
    // so the read has to come back null.
    QVERIFY(extkit::testing::readTexels(scene.fixture().window(), scene.byId("p"), 0, 0, 2000).isNull());
}

// Every shader fault gives a warning that names the object, the file and a reason: a file
// with nothing in it or without MAIN() used to leave the texture black with no reason given.
void QuadTextureProviderTest::shaderDiagnostics_data()
{
    QTest::addColumn<QByteArray>("shader");
    QTest::addColumn<QString>("expected");   // regular expression of the one warning
    // The common start of all patterns: object id, scene file in brackets, shader file. A dot does
    // not match a line break here, so in ":\n.*MAIN" the word has to be on the first line after
    // the heading.
    const QString object = QStringLiteral("QuadTextureProvider \"p\" \\(.*scene\\.qml\\): .*p\\.frag: ");
    QTest::newRow("empty file") << QByteArray() << object + "the shader file is empty";
    // White space alone counts as empty, whereas the file with only a comment below goes to the
    // compiler and fails for want of MAIN().
    QTest::newRow("only white space") << QByteArray("\n   \n\t\n") << object + "the shader file is empty";
    QTest::newRow("no MAIN") << QByteArray("float helper() { return 1.0; }\n")
                             << object + "shader failed to compile:\n.*MAIN";
    QTest::newRow("only a comment") << QByteArray("// to be written\n") << object + "shader failed to compile:\n.*MAIN";
    QTest::newRow("syntax error") << quadShader("    FRAGCOLOR = vec4(1.0)")
                                  << object + "shader failed to compile:\n.*p\\.frag:4: error: ";
}

void QuadTextureProviderTest::shaderDiagnostics()
{
    QFETCH(QByteArray, shader);
    QFETCH(QString, expected);
    QStringList warnings;
    {
        // Declared before the scene, so it is installed before loading starts and outlives the
        // scene at the end of the block. The warnings are copied out before either is destroyed.
        MessageLog log;
        ProviderScene scene;
        QVERIFY(scene.load("QuadTextureProvider { id: p; fragmentShader: \"p.frag\"; width: 4; height: 4 }\n",
                           { { "p.frag", shader } }, "p"));
        // Several frames pass so that a warning repeated for each frame would show up in the
        // count.
        QVERIFY(scene.fixture().waitFrames(3));
        warnings = log.ours();
    }
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(QRegularExpression(expected).match(warnings.first()).hasMatch(), qPrintable(warnings.first()));
}

// Two objects that use the same broken file each say so, once, even when they rebuild their
// program (a new format needs a new pipeline); warnings used to be de-duplicated by their
// text across the whole process.
void QuadTextureProviderTest::sameBrokenFileReportedByEachObject()
{
    QStringList warnings;
    {
        MessageLog log;
        ProviderScene scene;
        // The four providers are used in different ways: q by a visible material, r and s by free
        // Textures, and p by no Texture at all. Each still has to report its own fault.
        QVERIFY(scene.load(
            "QuadTextureProvider { id: p; fragmentShader: \"broken.frag\"; width: 4; height: 4 }\n"
            "QuadTextureProvider { id: q; fragmentShader: \"broken.frag\"; width: 4; height: 4; property real level: 1 }\n"
            "QuadTextureProvider { id: r; fragmentShader: \"empty.frag\"; width: 4; height: 4 }\n"
            "QuadTextureProvider { id: s; fragmentShader: \"empty.frag\"; width: 4; height: 4 }\n"
            "Model { source: \"#Rectangle\"; materials: PrincipledMaterial { baseColorMap: Texture { textureProvider: q } } }\n"
            "Texture { textureProvider: r } Texture { textureProvider: s }\n",
            { { "broken.frag", quadShader("    FRAGCOLOR = vec4(nothing);") }, { "empty.frag", QByteArray() } }, "p"));
        QVERIFY(scene.fixture().waitFrames(3));
        for (const char *id : { "p", "q" }) {
            scene.byId(id)->setProperty("format", 2);   // RGBA16F: a new render pass, the program again
            scene.byId(id)->setProperty("width", 8);
        }
        // A uniform change on top of the new format and size, as one more reason to render that
        // must not repeat the warning.
        scene.byId("q")->setProperty("level", 2);
        QVERIFY(scene.fixture().waitFrames(4));
        warnings = log.ours();
    }
    const QStringList expected
        = { QStringLiteral("\"p\".*broken\\.frag: shader failed to compile:\n.*broken\\.frag:3: error: "),
            QStringLiteral("\"q\".*broken\\.frag: shader failed to compile:\n.*broken\\.frag:3: error: "),
            QStringLiteral("\"r\".*empty\\.frag: the shader file is empty"),
            QStringLiteral("\"s\".*empty\\.frag: the shader file is empty") };
    QCOMPARE(warnings.size(), expected.size());
    for (const QString &pattern : expected) {
        const QRegularExpression re(pattern);
        // Each pattern names a different object and must match exactly one warning. Together with
        // the total of four, this rules out both a repeat and a missing object.
        QVERIFY2(std::count_if(warnings.cbegin(), warnings.cend(),
                               [&](const QString &w) { return re.match(w).hasMatch(); })
                     == 1,
                 qPrintable(pattern + QStringLiteral(" in:\n") + warnings.join(QLatin1Char('\n'))));
    }
}

// A size within the limits that the driver still refuses (llvmpipe: "Framebuffer incomplete"
// for 16384 x 16384 RGBA32F) is reported once, with the object, size and format; nothing is
// published, so a reader sees no texture; a working size afterwards renders. (The failure
// used to pass silently and publish the incomplete texture.)
void QuadTextureProviderTest::gpuResourceFailureReported()
{
    MessageLog log;
    ProviderScene scene;
    // The texture would need 16384 * 16384 * 16 bytes = 4 GiB. The reader adds 0.5 to the sampled
    // alpha, so the alpha of 1 expected from it later requires an input alpha of at least 0.5.
    QVERIFY(scene.load("QuadTextureProvider { id: big; fragmentShader: \"p.frag\"; width: 16384; height: 16384\n"
                       "    format: Buffer.RGBA32F; property real level: 0.5 }\n"
                       "QuadTextureProvider { id: reader; fragmentShader: \"r.frag\"; width: 4; height: 4\n"
                       "    property Texture src: Texture { textureProvider: big } }\n",
                       { { "p.frag", quadShader("FRAGCOLOR = vec4(level, 0.25, 0.75, 1.0);") },
                         { "r.frag", quadShader("FRAGCOLOR = texture(src, INPUT_UV) + vec4(0.0, 0.0, 0.0, 0.5);") } },
                       "reader"));
    QuickFixture &f = scene.fixture();
    QObject *big = scene.byId("big");
    QObject *reader = scene.byId("reader");
    QVERIFY(f.waitFrames(3));
    big->setProperty("level", 0.75);   // renders again, fails again: no second warning
    QVERIFY(f.waitFrames(3));

    // A failed provider offers nothing to read, not even the black that a broken shader leaves.
    QVERIFY(extkit::testing::readTexels(f.window(), big, 0, 0, 2000).isNull());
    // The reader runs on a black stand-in of its input, not on the failed texture.
    const TexelImage dark = extkit::testing::readTexels(f.window(), reader);
    QVERIFY(!dark.isNull());
    QVERIFY2(fuzzyTexel(dark.at(1, 1), QVector4D(0, 0, 0, 1), 1e-3f), text(dark.at(1, 1)).constData());
    // Taken after both failed attempts and the reads, so the single warning covers all of them.
    QStringList warnings = log.ours();
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(QRegularExpression(
                 QStringLiteral(
                     "^QuadTextureProvider \"big\" \\(.*scene\\.qml\\): could not create a 16384x16384 RGBA32F "))
                 .match(warnings.first())
                 .hasMatch(),
             qPrintable(warnings.first()));

    // No frame is awaited between the two changes; only the final size of 8x8 is checked.
    big->setProperty("width", 8);
    big->setProperty("height", 8);
    QVERIFY(f.waitFrames(3));
    const TexelImage t = extkit::testing::readTexels(f.window(), big);
    QCOMPARE(t.width, 8);
    // Red is 0.75, the level set while the texture could not be created, so that change was not
    // lost. 0.75 and 0.25 are exact in a 32-bit float, hence the tight tolerance.
    QVERIFY2(fuzzyTexel(t.at(3, 5), QVector4D(0.75f, 0.25f, 0.75f, 1), 1e-6f), text(t.at(3, 5)).constData());
    const TexelImage r = extkit::testing::readTexels(f.window(), reader);
    // The reader uses the default 8-bit format, where 0.75 is stored as 191 / 255 = 0.749, so it
    // needs a wider tolerance than its input.
    QVERIFY2(fuzzyTexel(r.at(1, 1), QVector4D(0.75f, 0.25f, 0.75f, 1), 2e-3f), text(r.at(1, 1)).constData());
    QCOMPARE(log.ours().size(), 1);   // recovered silently
}

// The generated main() creates the application object that windows need before any test runs. The
// .moc included below holds the meta-object code of the Q_OBJECT classes declared in this source
// file.
QTEST_MAIN(QuadTextureProviderTest)
#include "tst_quadtextureprovider.moc"

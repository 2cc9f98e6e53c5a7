// The sky's own shaders against the C++ that feeds them: each bakes with the constants the
// C++ hands it, and every array the C++ fills per cube face has as many elements as the C++
// writes (a shorter array would silently drop faces, a longer one leave them unset).
#include "cubeatlas.h"
#include "skyshaders.h"

#include <QtTest>
#include <rhi/qshaderdescription.h>

class SkyShadersTest : public QObject
{
    Q_OBJECT

private slots:
    void faceArrays_data();
    void faceArrays();
};

void SkyShadersTest::faceArrays_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("member");   // empty: the shader has no per-face array
    QTest::newRow("prefilter") << QByteArray("prefilter.frag") << QByteArray("Prefilter")
                               << QByteArray("directionFromClip");
    QTest::newRow("composite") << QByteArray("skycomposite.frag") << QByteArray("Composite") << QByteArray();
    QTest::newRow("reproject") << QByteArray("skyreproject.frag") << QByteArray("Reproject") << QByteArray();
    QTest::newRow("downsample") << QByteArray("skydownsample.frag") << QByteArray() << QByteArray();
}

void SkyShadersTest::faceArrays()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, member);
    const QShader shader = compat::bakeSkyShader(file.constData());
    QVERIFY2(shader.isValid(), file.constData());
    if (block.isEmpty())
        return;
    const auto blocks = shader.description().uniformBlocks();
    const auto found
        = std::find_if(blocks.cbegin(), blocks.cend(), [&](const auto &b) { return b.blockName == block; });
    QVERIFY2(found != blocks.cend(), block.constData());
    if (member.isEmpty())
        return;
    const auto members = found->members;
    const auto m = std::find_if(members.cbegin(), members.cend(), [&](const auto &v) { return v.name == member; });
    QVERIFY2(m != members.cend(), member.constData());
    QCOMPARE(m->arrayDims, QList<int>({ compat::cubeatlas::faceCount }));
}

QTEST_GUILESS_MAIN(SkyShadersTest)
#include "tst_skyshaders.moc"

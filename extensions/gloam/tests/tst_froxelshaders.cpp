// The fog's shaders against its C++: the blocks and work groups the compute passes declare have
// the sizes the C++ packs and dispatches, the effect's shader carries the grid's own mapping,
// and no shader restates a constant the C++ hands them.
#include "fogsceneblock.h"
#include "fogshaderdefines.h"
#include "fogshadowmaps.h"
#include "froxelatlaslayout.h"
#include "froxelfogrenderer.h"

#include <Quick3DExtKit/uniformlayout.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace gloam;

namespace {

QByteArray resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString shaderDir = QStringLiteral(":/qt/qml/GloamExtension/shaders");

} // namespace

class FroxelShadersTest : public QObject
{
    Q_OBJECT
private slots:
    void blocksHaveTheSizesTheCxxPacks_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<int>("binding");
        QTest::addColumn<int>("bytes");
        QTest::newRow("injection's scene block")
            << QByteArray(FroxelFogRenderer::injectShaderUrl) << 1 << FogSceneBlock::bytes;
        QTest::newRow("injection's shadow block")
            << QByteArray(FroxelFogRenderer::injectShaderUrl) << 7 << FogShadowMaps::blockBytes;
    }
    void blocksHaveTheSizesTheCxxPacks()
    {
        QFETCH(QByteArray, url);
        QFETCH(int, binding);
        QFETCH(int, bytes);
        extkit::Diagnostics diagnostics;
        const QShader shader = FroxelFogRenderer::bakeComputeShader(url.constData(), diagnostics);
        QVERIFY(shader.isValid());
        QCOMPARE(extkit::UniformLayout::fromShader(shader, binding).size(), bytes);
    }

    // Both passes take one parameter buffer and are dispatched in groups of groupSize^2.
    void passesShareParametersAndGroupSize()
    {
        extkit::Diagnostics diagnostics;
        const QShader inject = FroxelFogRenderer::bakeComputeShader(FroxelFogRenderer::injectShaderUrl, diagnostics);
        const QShader integrate
            = FroxelFogRenderer::bakeComputeShader(FroxelFogRenderer::integrateShaderUrl, diagnostics);
        QVERIFY(inject.isValid() && integrate.isValid());
        QCOMPARE(extkit::UniformLayout::fromShader(integrate, 0).size(),
                 extkit::UniformLayout::fromShader(inject, 0).size());
        const std::array<uint, 3> group
            = { uint(FroxelAtlasLayout::groupSize), uint(FroxelAtlasLayout::groupSize), 1u };
        QCOMPARE(inject.description().computeShaderLocalSize(), group);
        QCOMPARE(integrate.description().computeShaderLocalSize(), group);
    }

    // The effect's shader is the shared constants and the grid's own mapping, not a copy of them.
    void effectCarriesTheGridsMapping()
    {
        const QByteArray effect = resource(shaderDir + QStringLiteral("/fog_apply.frag"));
        QVERIFY(!effect.isEmpty());
        QVERIFY(effect.contains(fogShaderDefines()));
        QVERIFY(effect.contains(resource(shaderDir + QStringLiteral("/froxel_grid.glsl"))));
    }

    // A shader that declared a shared constant itself could drift from the C++ one.
    void noShaderRestatesASharedConstant()
    {
        const QStringList names
            = QString::fromLatin1(fogShaderDefines())
                  .split(u'\n', Qt::SkipEmptyParts)
                  .replaceInStrings(QRegularExpression(QStringLiteral("^#define (\\w+) .*$")), QStringLiteral("\\1"));
        QVERIFY(names.size() > 5);
        const QRegularExpression declared(QStringLiteral("\\bconst\\s+\\w+\\s+(%1)\\b").arg(names.join(u'|')));
        int files = 0;
        for (QDirIterator it(shaderDir); it.hasNext(); ++files) {
            const QString path = it.next();
            const QRegularExpressionMatch match = declared.match(QString::fromUtf8(resource(path)));
            QVERIFY2(!match.hasMatch(), qPrintable(path + QStringLiteral(": ") + match.captured(0)));
        }
        QVERIFY(files >= 8);
    }
};

QTEST_GUILESS_MAIN(FroxelShadersTest)
#include "tst_froxelshaders.moc"

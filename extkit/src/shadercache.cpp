// Run-time shader baking with a process-wide cache keyed by a hash of source and stage.
#include <Quick3DExtKit/shadercache.h>

#include <QtCore/qcryptographichash.h>
#include <QtCore/qhash.h>
#include <QtCore/qmutex.h>
#include <rhi/qshaderbaker.h>

namespace extkit {

namespace {

struct Cache
{
    QMutex mutex;
    QHash<QByteArray, ShaderBakeResult> entries;
};

Cache &cache()
{
    static Cache c;
    return c;
}

QByteArray keyOf(const QByteArray &source, QShader::Stage stage)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(source);
    const char stageByte = char(stage);
    hash.addData(QByteArrayView(&stageByte, 1));
    return hash.result();
}

} // namespace

ShaderBakeResult ShaderCache::bake(const QByteArray &source, QShader::Stage stage)
{
    const QByteArray key = keyOf(source, stage);
    Cache &c = cache();
    {
        QMutexLocker lock(&c.mutex);
        auto it = c.entries.constFind(key);
        if (it != c.entries.cend())
            return *it;
    }

    QShaderBaker baker;
    QList<QShaderBaker::GeneratedShader> targets = {
        { QShader::SpirvShader, QShaderVersion(100) },
        { QShader::GlslShader, QShaderVersion(140) },
        { QShader::GlslShader, QShaderVersion(330) },
        { QShader::GlslShader, QShaderVersion(300, QShaderVersion::GlslEs) },
    };
    if (stage == QShader::ComputeStage) {
        // Compute needs GLSL 4.30 / ES 3.10; the older GLSL targets cannot express it.
        targets = {
            { QShader::SpirvShader, QShaderVersion(100) },
            { QShader::GlslShader, QShaderVersion(430) },
            { QShader::GlslShader, QShaderVersion(310, QShaderVersion::GlslEs) },
        };
    }
    baker.setGeneratedShaders(targets);
    baker.setGeneratedShaderVariants({ QShader::StandardShader });
    baker.setSourceString(source, stage);

    ShaderBakeResult result;
    result.shader = baker.bake();
    if (!result.shader.isValid()) {
        result.errorLog = baker.errorMessage();
        // A failed link (a function declared and called but never defined) comes without
        // a message: a failure must still say something.
        if (result.errorLog.trimmed().isEmpty())
            result.errorLog = QStringLiteral(
                "ERROR: linking failed; the shader compiler gave no details (a function declared and called but never defined fails this way)");
    }

    QMutexLocker lock(&c.mutex);
    c.entries.insert(key, result);
    return result;
}

} // namespace extkit

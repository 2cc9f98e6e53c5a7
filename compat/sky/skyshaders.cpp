// The sky's own shaders.
#include "skyshaders.h"

#include "cubeatlas.h"

#include <Quick3DExtKit/shadercache.h>
#include <Quick3DExtKit/shadersource.h>

#include <QtCore/qfile.h>
#include <QtCore/qurl.h>

namespace compat {

namespace {
// Kept without a scheme, since QUrl needs qrc: in front of it and QFile a bare colon.
const QString shaderFolder = QStringLiteral("/qt/qml/Quick3DCompat/sky/shaders/");
}

QByteArray skyShaderDefines()
{
    return "#define QT_CUBE_FACES " + QByteArray::number(cubeatlas::faceCount) + '\n';
}

QShader bakeSkyShader(const char *file)
{
    const QUrl url(QStringLiteral("qrc:") + shaderFolder + QLatin1String(file));
    const extkit::ShaderSource source = extkit::ShaderSource::load(url);
    if (!source.isValid()) {
        qWarning("Quick3DCompat: %s", qPrintable(source.errorString()));
        return {};
    }
    // GLSL accepts only comments and white space ahead of #version, so the defines have to follow
    // it.
    const QByteArray preamble = "#version 440\n" + skyShaderDefines();
    const extkit::ShaderBakeResult r = extkit::ShaderCache::bake(preamble + source.code(), QShader::FragmentStage);
    if (!r.ok())
        qWarning("Quick3DCompat: %s:\n%s", file,
                 qPrintable(source.describeErrors(r.errorLog, int(preamble.count('\n'))).join(QLatin1Char('\n'))));
    return r.shader;
}

QByteArray skyShaderText(const char *file)
{
    QFile f(QLatin1Char(':') + shaderFolder + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        qWarning("Quick3DCompat: cannot read %s", file);
    // After a failed open this reads nothing, so the caller gets an empty array.
    return f.readAll();
}

} // namespace compat

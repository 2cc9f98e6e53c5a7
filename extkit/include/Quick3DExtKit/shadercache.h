// Run-time shader baking with QShaderBaker, cached by a hash of the source and stage.
//
// The first bake of a process costs ~70 ms (glslang start-up), later ones 1-2 ms; a cache
// hit costs a hash. Baked targets: SPIR-V 1.0 and GLSL 140, 330 and 300 es; compute shaders
// also GLSL 430 and 310 es. Thread-safe: every window's render thread may bake.
#pragma once

#include "extkitglobal.h"

#include <QtCore/qbytearray.h>
#include <QtCore/qstring.h>
#include <rhi/qshader.h>

namespace extkit {

struct ShaderBakeResult
{
    QShader shader;      // invalid when the source did not compile
    QString errorLog;    // glslang's messages ("ERROR: <string>:<line>: ...") on failure; never empty then
    bool ok() const { return shader.isValid(); }
};

class QUICK3DEXTKIT_EXPORT ShaderCache
{
public:
    // Bakes `source` (Vulkan-flavoured GLSL with a #version line) for `stage`, or returns the
    // cached result of an earlier bake of the same source and stage (failures are cached too,
    // so a broken shader is not recompiled every frame).
    static ShaderBakeResult bake(const QByteArray &source, QShader::Stage stage);
};

} // namespace extkit

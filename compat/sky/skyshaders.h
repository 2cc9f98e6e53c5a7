// The sky's own shaders (prefiltering, reprojection, the background), baked once.
#pragma once

#include <QtCore/qbytearray.h>
#include <rhi/qshader.h>

namespace compat {

// A library shader of the sky (shaders/<file>) baked as a fragment shader; invalid, with a
// warning naming the file and the reason, when it does not compile.
QShader bakeSkyShader(const char *file);
// The text of a library shader file, for pasting into a generated shader.
QByteArray skyShaderText(const char *file);

} // namespace compat

// The sky's own shaders (prefiltering, reprojection, the background), baked once.
#pragma once

#include <QtCore/qbytearray.h>
#include <rhi/qshader.h>

namespace compat {

// The constants the sky's C++ and its shaders share, as the #define lines every shader of
// the sky is baked with (after its #version): QT_CUBE_FACES, the faces of a cube atlas.
QByteArray skyShaderDefines();
// A library shader of the sky (shaders/<file>, which has no #version line of its own) baked
// as a fragment shader of GLSL 440 with skyShaderDefines(); invalid, with a warning naming
// the file and the reason, when it does not compile.
QShader bakeSkyShader(const char *file);
// The text of a library shader file, for pasting into a generated shader.
QByteArray skyShaderText(const char *file);

} // namespace compat

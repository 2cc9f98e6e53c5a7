// The sizes and codes that the fog's C++ and its shaders share, as the `#define` lines every
// fog shader is compiled with: put after the version line of the compute passes when they are
// baked, and before the effect's and the benchmark baseline's shaders when the build writes
// them (tools/writefogshader.cpp). The shaders name only these macros, never a number of their
// own, so the C++ constants are the one source.
#pragma once

#include <QByteArray>

namespace gloam {

// One "#define NAME value" line per shared constant, ending in a newline.
QByteArray fogShaderDefines();

} // namespace gloam

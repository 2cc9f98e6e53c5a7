// Small RHI helpers shared by the providers and passes of this library and its users:
// full-screen pipelines, textures of declared Texture inputs, user shader baking with
// error reports that name the shader file and line.
#pragma once

#include "compatglobal.h"
#include "declaredproperties.h"
#include "shadercache.h"
#include "shadersource.h"

#include <rhi/qrhi.h>

class QSSGFrameData;
class QSSGRhiContext;

namespace compat {

struct BoundTexture
{
    QRhiTexture *texture = nullptr;
    QRhiSampler *sampler = nullptr;
};

// The texture and sampler (with the Texture's filters and tiling) of a declared Texture
// input. A ProviderNode input is brought up to date first. An unset or not yet loaded
// input gets a black dummy texture of the right kind, so the shader still runs.
QUICK3DCOMPAT_EXPORT BoundTexture resolveTexture(QSSGFrameData &data, const TextureInput &input);
// The identity of each input now: a provider's output generation (the provider brought up
// to date first), else the image itself. Inputs changed when the list differs from before.
QUICK3DCOMPAT_EXPORT QList<quint64> inputIdentities(QSSGFrameData &data, const QList<TextureInput> &inputs);

// The vertex shader of a full-screen triangle (no vertex input): it passes
// `layout(location = 0) out vec2 qt_inputUV` (0..1, uv = (clip.xy + 1) / 2, so a texel
// written at uv is read back by texture(sampler, uv) on every backend).
QUICK3DCOMPAT_EXPORT QShader fullscreenVertexShader();

// A pipeline drawing that triangle with `fs` into targets of `rp` (no depth, no blending,
// no culling). Returns null (and warns) if creation fails. The caller owns it.
QUICK3DCOMPAT_EXPORT QRhiGraphicsPipeline *createFullscreenPipeline(QRhi *rhi, const QShader &fs,
                                                                    QRhiShaderResourceBindings *srb,
                                                                    QRhiRenderPassDescriptor *rp,
                                                                    int sampleCount = 1);

// Bakes `preamble` + `source` (the user's file with its includes) + `epilogue` as a
// fragment shader. A compile failure is reported once, as qWarning lines
// "<url>:<line>: <glslang message>", and returns an invalid shader.
QUICK3DCOMPAT_EXPORT QShader bakeUserFragment(const QByteArray &preamble, const ShaderSource &source,
                                              const QByteArray &epilogue);

// Loads a shader URL for a user type: on failure warns "<what>: <error>" and returns an
// invalid source. The warning is not repeated for the same URL and error.
QUICK3DCOMPAT_EXPORT ShaderSource loadUserShader(const QUrl &url, const char *what);

} // namespace compat

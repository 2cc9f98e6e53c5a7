// Small RHI helpers shared by the providers and passes of this library and its users:
// full-screen pipelines, textures of declared Texture inputs, user shader baking with
// error reports that name the object, the shader file and line.
#pragma once

#include "extkitglobal.h"
#include <Quick3DExtKit/declaredproperties.h>
#include <Quick3DExtKit/diagnostics.h>
#include <Quick3DExtKit/shadercache.h>
#include <Quick3DExtKit/shadersource.h>

#include <memory>
#include <rhi/qrhi.h>

class QSSGFrameData;
class QSSGRhiContext;

namespace extkit {

struct BoundTexture
{
    QRhiTexture *texture = nullptr;
    QRhiSampler *sampler = nullptr;
};

// The texture and sampler (with the Texture's filters and tiling) of a declared Texture
// input. A ProviderNode input is brought up to date first. An unset or not yet loaded
// input gets a black dummy texture of the right kind, so the shader still runs.
QUICK3DEXTKIT_EXPORT BoundTexture resolveTexture(QSSGFrameData &data, const TextureInput &input);
// The identity of each input now: a provider's output generation (the provider brought up
// to date first), else the image itself. Inputs changed when the list differs from before.
QUICK3DEXTKIT_EXPORT QList<quint64> inputIdentities(QSSGFrameData &data, const QList<TextureInput> &inputs);

// The vertex shader of a full-screen triangle (no vertex input): it passes
// `layout(location = 0) out vec2 qt_inputUV` (0..1, uv = (clip.xy + 1) / 2, so a texel
// written at uv is read back by texture(sampler, uv) on every backend).
QUICK3DEXTKIT_EXPORT QShader fullscreenVertexShader();

// A pipeline drawing that triangle with `fs` into targets of `rp` (no depth, no blending,
// no culling). Returns null if creation fails, and reports it through `diagnostics` (as a
// plain warning when null).
QUICK3DEXTKIT_EXPORT std::unique_ptr<QRhiGraphicsPipeline>
createFullscreenPipeline(QRhi *rhi, const QShader &fs, QRhiShaderResourceBindings *srb, QRhiRenderPassDescriptor *rp,
                         int sampleCount = 1, Diagnostics *diagnostics = nullptr);

// Creates `resource` (a texture, render target, buffer, sampler, binding set, graphics or compute pipeline
// set up by the caller). On failure reports "could not create <what>" through `diagnostics`
// (cause GpuResource; a plain warning when null) and returns false; `what` names the size and
// format asked for ("a 16384x16384 RGBA32F render target"). The caller publishes nothing
// then, and clears the cause once everything it needs was created.
QUICK3DEXTKIT_EXPORT bool createOrReport(QRhiResource *resource, const QString &what, Diagnostics *diagnostics);
// "RGBA8", "RGBA16F", ... ("format <n>" for others), for messages.
QUICK3DEXTKIT_EXPORT QString textureFormatName(QRhiTexture::Format format);

// Bakes `preamble` + `source` (the user's file with its includes) + `epilogue` as a
// fragment shader. A compile failure gives an invalid shader and the warning
// "<url>: shader failed to compile:" followed by lines "<url>:<line>: error: <reason>" (never
// without a reason), reported through `diagnostics` (cause ShaderCompile, once while it
// lasts) or, when null, every time it happens; a success clears the cause.
QUICK3DEXTKIT_EXPORT QShader bakeUserFragment(const QByteArray &preamble, const ShaderSource &source,
                                              const QByteArray &epilogue, Diagnostics *diagnostics = nullptr);

// Loads a shader URL for a user type: on failure (a missing or empty file, a bad include)
// reports the error through `diagnostics` (cause ShaderFile) and returns an invalid source;
// a success clears the cause.
QUICK3DEXTKIT_EXPORT ShaderSource loadUserShader(const QUrl &url, Diagnostics &diagnostics);

} // namespace extkit

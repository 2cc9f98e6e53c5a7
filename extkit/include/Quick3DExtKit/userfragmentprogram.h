// A fragment shader written by a user of one of our QML types, made into what a full-screen
// pass draws with: the GLSL its type wraps around it, baked with errors that name the file
// and line, the uniform block that receives the QML-declared properties, the textures those
// properties name, the binding sets over them and the pipeline.
//
// The wrapping type describes its dialect once (ShaderInterface): what comes before the
// declared uniforms (version, inputs and outputs, its own blocks, and the opening of the
// block the declared uniforms join), what follows the declared samplers, and main(). The
// program is rebuilt only when the source or the shape of the declared properties changes;
// a change of values only refills the block.
#pragma once

#include "extkitglobal.h"
#include <Quick3DExtKit/declaredproperties.h>
#include <Quick3DExtKit/diagnostics.h>
#include <Quick3DExtKit/rhiutil.h>
#include <Quick3DExtKit/shadersource.h>
#include <Quick3DExtKit/uniformblock.h>

#include <array>
#include <memory>
#include <rhi/qrhi.h>

class QSSGFrameData;

namespace extkit {

struct ShaderInterface
{
    // GLSL up to and including the caller's own members of the block at `uniformBinding`;
    // the declared uniforms follow, then "};" and the declared samplers.
    QByteArray header;
    QByteArray footer;     // after the samplers: the dialect's defines, "void MAIN();"
    QByteArray epilogue;   // after the user's code: main(), calling MAIN()
    int uniformBinding = 0;
    int firstSamplerBinding = 1;
};

class QUICK3DEXTKIT_EXPORT UserFragmentProgram
{
public:
    // Binding sets kept at once: a caller that draws with several buffers of its own (one
    // per cube face, say) keeps one set per slot.
    static constexpr int maxBindingSlots = 8;

    explicit UserFragmentProgram(ShaderInterface shaderInterface);
    ~UserFragmentProgram();

    // During sync. The program is rebuilt when the source changes or the declared properties
    // change in names, types or sampler kinds.
    void setSource(const ShaderSource &source);
    void setProperties(const PropertySnapshot &properties);
    const PropertySnapshot &properties() const { return m_properties; }

    // Bakes the program and creates its uniform block when they are out of date. False while
    // there is no usable program: no source, a shader that does not compile (reported once
    // through `diagnostics`), or a uniform buffer the driver refused (reported; tried again
    // at the next call). needsRebuild() tells the last case from the others.
    bool prepare(QRhi *rhi, Diagnostics *diagnostics);
    bool isReady() const { return m_block.isValid(); }
    bool needsRebuild() const { return m_dirty; }
    const QShader &shader() const { return m_shader; }
    UniformBlock &uniforms() { return m_block; }

    // True when the declared textures are not those bound at the last resolveInputs() (an
    // input provider rendered anew, a texture replaced).
    bool inputsChanged(QSSGFrameData &data) const;
    // Resolves the declared textures for this frame (input providers render first) and
    // drops the binding sets and pipeline when what they bind changed.
    void resolveInputs(QSSGFrameData &data);

    // Fills the block with the declared properties' values; the caller writes its own
    // members through uniforms() before or after, then uploads.
    void writeDeclaredUniforms();

    // The binding set of `slot`: the caller's own bindings, the uniform block at its binding
    // and the declared textures after it, all for the fragment stage. Kept until the
    // program or the bound textures change; null (reported) when the driver refuses it.
    QRhiShaderResourceBindings *bindingSet(QRhi *rhi, int slot, const QList<QRhiShaderResourceBinding> &own,
                                           Diagnostics *diagnostics);
    // The full-screen pipeline into passes of `rp` (see createFullscreenPipeline), built
    // with `layout` (any binding set of this program) and kept until the program, the
    // bound textures, the pass or its sample count change.
    QRhiGraphicsPipeline *pipeline(QRhi *rhi, QRhiShaderResourceBindings *layout, QRhiRenderPassDescriptor *rp,
                                   int sampleCount, Diagnostics *diagnostics);

private:
    void releaseBindings();

    ShaderInterface m_interface;
    ShaderSource m_source;
    PropertySnapshot m_properties;
    QByteArray m_signature;
    bool m_dirty = true;

    QShader m_shader;
    UniformBlock m_block;
    QList<BoundTexture> m_bound;
    QList<quint64> m_boundIds;          // globalResourceId() of each bound texture
    QList<quint64> m_inputIdentities;   // inputIdentities() at the last resolve
    std::array<std::unique_ptr<QRhiShaderResourceBindings>, maxBindingSlots> m_bindingSets;
    std::unique_ptr<QRhiGraphicsPipeline> m_pipeline;
    QVector<quint32> m_pipelinePass;    // serialized format of the pass it was built for
    int m_pipelineSamples = 0;
};

} // namespace extkit

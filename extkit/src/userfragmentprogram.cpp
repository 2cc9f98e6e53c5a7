// UserFragmentProgram: a user's fragment shader as a full-screen program.
#include <Quick3DExtKit/userfragmentprogram.h>

namespace extkit {

// Turns a fragment shader source and a property snapshot into a baked shader, a uniform block,
// cached binding sets and one pipeline. The setters store their input and may mark the program
// dirty; prepare() then rebuilds what depends on it. resolveInputs() has to run before
// bindingSet(), because the sets are made from the textures it stores. A rebake or a changed input
// drops the sets and the pipeline together, so callers fetch both again through bindingSet() and
// pipeline().
UserFragmentProgram::UserFragmentProgram(ShaderInterface shaderInterface) : m_interface(std::move(shaderInterface)) {}

UserFragmentProgram::~UserFragmentProgram() = default;

void UserFragmentProgram::setSource(const ShaderSource &source)
{
    m_source = source;
    m_dirty = true;
}

void UserFragmentProgram::setProperties(const PropertySnapshot &properties)
{
    // Compared with the signature of the last prepare(): a new value alone keeps the shader and
    // reaches the block through writeDeclaredUniforms(), while a changed declaration needs a
    // rebake.
    if (properties.layoutSignature() != m_signature)
        m_dirty = true;
    m_properties = properties;
}

bool UserFragmentProgram::prepare(QRhi *rhi, Diagnostics *diagnostics)
{
    if (!m_dirty)
        return isReady();
    // Cleared before the attempt, so a source that fails to bake is not baked again at each call,
    // only after a new source or layout signature.
    m_dirty = false;
    releaseBindings();
    m_block.reset();
    m_shader = QShader();
    m_signature = m_properties.layoutSignature();
    if (!m_source.isValid() || m_source.code().isEmpty())
        return false;

    // The header has to leave its uniform block open: the declared uniforms are added as further
    // members and the "};" closes it.
    const QByteArray preamble = m_interface.header + m_properties.uniformDeclarations() + "};\n"
                                + m_properties.samplerDeclarations(m_interface.firstSamplerBinding)
                                + m_interface.footer;
    m_shader = bakeUserFragment(preamble, m_source, m_interface.epilogue, diagnostics);
    if (!m_shader.isValid())
        return false;
    if (!m_block.create(rhi, m_shader, m_interface.uniformBinding, diagnostics)) {
        m_dirty = true;   // a refused buffer is tried again at the next call
        return false;
    }
    return true;
}

bool UserFragmentProgram::inputsChanged(QSSGFrameData &data) const
{
    return inputIdentities(data, m_properties.textures) != m_inputIdentities;
}

void UserFragmentProgram::resolveInputs(QSSGFrameData &data)
{
    QList<BoundTexture> bound;
    for (const TextureInput &input : std::as_const(m_properties.textures))
        bound.append(resolveTexture(data, input));
    // Recorded even when the bindings turn out the same below, so that inputsChanged() compares
    // with the latest resolve.
    m_inputIdentities = inputIdentities(data, m_properties.textures);
    // Compared by resource id as well: a released texture's address can come back for a
    // new one, which the old bindings do not refer to.
    QList<quint64> ids;
    for (const BoundTexture &b : std::as_const(bound))
        ids.append(b.texture ? b.texture->globalResourceId() : 0);
    // The size test comes first and guards the indexing of m_bound in the loop.
    bool same = bound.size() == m_bound.size() && ids == m_boundIds;
    for (qsizetype i = 0; same && i < bound.size(); ++i)
        same = bound[i].texture == m_bound[i].texture && bound[i].sampler == m_bound[i].sampler;
    if (same)
        return;
    // Inputs change rarely (a texture replaced or resized): rebuild the sets and the
    // pipeline, so that the pipeline never refers to a released binding set.
    releaseBindings();
    m_bound = bound;
    m_boundIds = ids;
}

void UserFragmentProgram::writeDeclaredUniforms()
{
    for (const UniformValue &u : std::as_const(m_properties.uniforms))
        m_block.write(u.name, u.value);   // members the shader does not use are optimised out
}

QRhiShaderResourceBindings *UserFragmentProgram::bindingSet(QRhi *rhi, int slot,
                                                            const QList<QRhiShaderResourceBinding> &own,
                                                            Diagnostics *diagnostics)
{
    Q_ASSERT(slot >= 0 && slot < maxBindingSlots);
    if (!isReady())
        return nullptr;
    // A filled slot is returned as it is and `own` is then ignored, so a slot has to keep the same
    // own bindings until releaseBindings() empties it.
    std::unique_ptr<QRhiShaderResourceBindings> &set = m_bindingSets[slot];
    if (set)
        return set.get();
    constexpr auto stage = QRhiShaderResourceBinding::FragmentStage;
    QList<QRhiShaderResourceBinding> bindings = own;
    bindings.append(QRhiShaderResourceBinding::uniformBuffer(m_interface.uniformBinding, stage, m_block.buffer()));
    // Follows the order of the sampler declarations: with a first binding of 3, the second texture
    // goes to binding 4.
    for (qsizetype i = 0; i < m_bound.size(); ++i)
        bindings.append(QRhiShaderResourceBinding::sampledTexture(m_interface.firstSamplerBinding + int(i), stage,
                                                                  m_bound[i].texture, m_bound[i].sampler));
    set.reset(rhi->newShaderResourceBindings());
    set->setBindings(bindings.cbegin(), bindings.cend());
    if (!createOrReport(set.get(), QStringLiteral("a shader resource binding set of %1 bindings").arg(bindings.size()),
                        diagnostics)) {
        // An empty slot makes the next call try again.
        set.reset();
        return nullptr;
    }
    return set.get();
}

QRhiGraphicsPipeline *UserFragmentProgram::pipeline(QRhi *rhi, QRhiShaderResourceBindings *layout,
                                                    QRhiRenderPassDescriptor *rp, int sampleCount,
                                                    Diagnostics *diagnostics)
{
    if (!isReady() || !layout || !rp)
        return nullptr;
    // Compared by serialized format and not by address, so another descriptor object of equal
    // format keeps the pipeline.
    const QVector<quint32> pass = rp->serializedFormat();
    if (m_pipeline && (pass != m_pipelinePass || sampleCount != m_pipelineSamples))
        m_pipeline.reset();
    if (!m_pipeline) {
        m_pipeline = createFullscreenPipeline(rhi, m_shader, layout, rp, sampleCount, diagnostics);
        m_pipelinePass = pass;
        m_pipelineSamples = sampleCount;
    }
    return m_pipeline.get();
}

void UserFragmentProgram::releaseBindings()
{
    m_pipeline.reset();
    for (auto &set : m_bindingSets)
        set.reset();
}

} // namespace extkit

// Render side of CompatSkyMaterial: the sky's program, lighting updates, screen-space sky.
#include "skycubenode.h"

#include <ssg/qssgrendercontextcore.h>
#include <cmath>
#include <limits>

namespace compat {

namespace {

constexpr double discreteChange = std::numeric_limits<double>::infinity();

// The change of one value relative to its size; discreteChange for any change of a value
// that is not a float or a vector.
double valueDrift(const QVariant &a, const QVariant &b)
{
    auto relative = [](double delta, double size) { return size > 0 ? delta / size : 0.0; };
    switch (b.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return relative(std::abs(y - x), qMax(std::abs(x), std::abs(y)));
    }
    case QMetaType::QVector2D:
        return relative((b.value<QVector2D>() - a.value<QVector2D>()).length(),
                        qMax(a.value<QVector2D>().length(), b.value<QVector2D>().length()));
    case QMetaType::QVector3D:
        return relative((b.value<QVector3D>() - a.value<QVector3D>()).length(),
                        qMax(a.value<QVector3D>().length(), b.value<QVector3D>().length()));
    case QMetaType::QVector4D:
        return relative((b.value<QVector4D>() - a.value<QVector4D>()).length(),
                        qMax(a.value<QVector4D>().length(), b.value<QVector4D>().length()));
    default: return a == b ? 0.0 : discreteChange;
    }
}

constexpr double jumpDrift = 0.25;

// Whether a uniform jumped rather than drifted: any change of a bool or int, or a float or
// vector that moved by more than a quarter of its size. A drifting value (the sun of a
// sweep, which on the software renderer turns by up to 6 degrees between frames, the
// wind's offset) is reprojected and caught up by the march within one round of the
// pattern; a jump (clouds switched on, a step count, a slider dragged far in one frame)
// needs a full march and restarts the running lighting update (skyupdateschedule.h).
bool jumped(const extkit::UniformValue &before, const extkit::UniformValue &after)
{
    return before.name != after.name || before.glslType != after.glslType
           || valueDrift(before.value, after.value) > jumpDrift;
}

} // namespace

double SkyCubeNode::skyDrift(const extkit::PropertySnapshot &from, const extkit::PropertySnapshot &to)
{
    if (from.uniforms.size() != to.uniforms.size())
        return discreteChange;
    double drift = 0;
    for (qsizetype i = 0; i < to.uniforms.size(); ++i) {
        const extkit::UniformValue &a = from.uniforms.at(i), &b = to.uniforms.at(i);
        drift
            = qMax(drift, a.name != b.name || a.glslType != b.glslType ? discreteChange : valueDrift(a.value, b.value));
    }
    return drift;
}

SkyCubeNode::SkyCubeNode() = default;
SkyCubeNode::~SkyCubeNode() = default;

void SkyCubeNode::setSource(const extkit::ShaderSource &source)
{
    m_program.setSource(source);
    m_screen.invalidate();
    m_change = SkyUpdateSchedule::Change::Jump;
}

void SkyCubeNode::setProperties(const extkit::PropertySnapshot &props)
{
    const extkit::PropertySnapshot &before = m_program.properties();
    bool jump = props.uniforms.size() != before.uniforms.size() || props.textures.size() != before.textures.size();
    for (qsizetype i = 0; !jump && i < props.uniforms.size(); ++i)
        jump = jumped(before.uniforms.at(i), props.uniforms.at(i));
    for (qsizetype i = 0; !jump && i < props.textures.size(); ++i)
        jump = props.textures.at(i).image != before.textures.at(i).image;
    if (jump) {
        m_screen.invalidate();
        m_change = SkyUpdateSchedule::Change::Jump;
    }
    m_screen.skyChanged();
    m_program.setProperties(props);
}

void SkyCubeNode::setSettings(const SkySettings &settings)
{
    if (settings.reproject != m_settings.reproject)
        m_screen.invalidate();
    if (settings.size != m_settings.size || settings.sampleCount != m_settings.sampleCount
        || settings.ibl != m_settings.ibl)
        m_change = SkyUpdateSchedule::Change::Jump;
    m_settings = settings;
    m_cube.setSampleCount(settings.sampleCount);
}

bool SkyCubeNode::inputsChanged(QSSGFrameData &data)
{
    return m_program.inputsChanged(data);
}

bool SkyCubeNode::prepareProgram(QRhi *rhi)
{
    bool rebuilt = false;
    const bool ready = m_program.prepare(rhi, &rebuilt);
    if (rebuilt)
        m_screen.invalidate();
    return ready;
}

bool SkyCubeNode::runFrame(QRhiCommandBuffer *cb, QRhi *rhi)
{
    bool published = false;
    for (const SkyUpdateSchedule::Step &step : m_schedule.takeFrame()) {
        // Before the step: a SkyFromMirror step draws the sky itself when the mirror level
        // is not the sky at full detail.
        if (step.kind == SkyUpdateSchedule::StepKind::Sky
            || (step.kind == SkyUpdateSchedule::StepKind::SkyFromMirror && !m_cube.mirrorIsSky()))
            m_runningSky = m_program.properties();
        else if (step.kind == SkyUpdateSchedule::StepKind::SkyFromMirror)
            m_runningSky = m_mirrorSky;
        m_cube.run(step, m_program, cb, rhi);
        if (step.kind == SkyUpdateSchedule::StepKind::Publish) {
            published = true;
            m_publishedSky = m_runningSky;
            m_mirrorSky = m_cube.mirrorIsSky() ? m_program.properties() : m_runningSky;
        }
    }
    return published;
}

bool SkyCubeNode::runFrameWithinLag(QRhiCommandBuffer *cb, QRhi *rhi)
{
    // Only values that move continuously: a discrete change (a switch, a step count, a
    // new shader) restarts the update, which keeps its spread (skyupdateschedule.h), and
    // before the first publish nothing lags.
    const extkit::PropertySnapshot &now = m_program.properties();
    const double lag = skyDrift(m_publishedSky, now);
    // (Updates done within their frame never lag.)
    if (!m_settings.ibl || m_settings.renderFrames == 0 || lag <= maxLightingLag || lag == discreteChange)
        return runFrame(cb, rhi);
    // A hurried frame draws the sky once, at the source's size: its publish upsamples level
    // 0 from the source, and a publish at full detail follows once the sky holds
    // (continueWork), so that a slow renderer does no more lighting work per frame than a
    // few frames of a spread update.
    m_cube.setMirrorFromSource(true);
    bool published = false;
    const extkit::PropertySnapshot *next = skyOfNextPublish();
    if (next && skyDrift(*next, now) <= maxLightingLag) {
        m_schedule.hurry();
        published = runFrame(cb, rhi);
    }
    const double left = skyDrift(m_publishedSky, now);
    if (left > maxLightingLag && left != discreteChange) {
        // The update that would publish next lights an older sky (ending it would be work
        // thrown away): light this one within the frame instead.
        m_schedule.cancel();
        m_schedule.skyChanged(SkyUpdateSchedule::Change::Drift, m_cube.updateSteps(true), 0);
        published = runFrame(cb, rhi) || published;
    }
    m_cube.setMirrorFromSource(false);
    return published;
}

const extkit::PropertySnapshot *SkyCubeNode::skyOfNextPublish() const
{
    switch (m_schedule.nextSource()) {
    case SkyUpdateSchedule::Source::Running: return &m_runningSky;
    case SkyUpdateSchedule::Source::Mirror: return m_cube.mirrorIsSky() ? &m_mirrorSky : &m_program.properties();
    case SkyUpdateSchedule::Source::Current: return &m_program.properties();
    case SkyUpdateSchedule::Source::None: break;
    }
    return nullptr;
}

QRhiTexture *SkyCubeNode::renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    QRhi *rhi = data.contextInterface()->rhiContext()->rhi();
    if (!prepareProgram(rhi)) {
        // A broken shader (already reported): show nothing rather than a stale sky.
        m_schedule.cancel();
        m_cube.unpublish();
        return nullptr;
    }
    m_program.update(data, cb, rhi);
    if (!m_settings.cubeNeeded) {
        m_schedule.cancel();
        return publishedCube();
    }
    bool recreated = false;
    const bool cube = m_cube.ensure(rhi, m_settings.size, m_program.renderPass(), &recreated);
    if (recreated || !cube) {
        m_schedule.cancel();
        m_publishedSky = {};   // nothing published lags
    }
    if (!cube)
        return nullptr;
    // Everything the lighting needs exists: a later refusal is news again.
    diagnostics().clear(extkit::Diagnostics::Cause::GpuResource);
    m_schedule.skyChanged(m_change, m_cube.updateSteps(m_settings.ibl), m_settings.ibl ? m_settings.renderFrames : 0);
    m_change = SkyUpdateSchedule::Change::Drift;
    runFrameWithinLag(cb, rhi);
    return m_cube.texture();
}

bool SkyCubeNode::continueWork(QSSGFrameData &data, QRhiCommandBuffer *cb)
{
    if (!m_settings.cubeNeeded || !m_program.isReady() || !m_cube.texture())
        return false;
    m_schedule.startPending();
    if (!m_schedule.active() && m_settings.ibl && m_cube.mirrorUpsampled()) {
        // The sky holds after a hurried publish: light it again at full detail (its own sky
        // step, as after a jump: the mirror level is no source).
        m_schedule.skyChanged(SkyUpdateSchedule::Change::Jump, m_cube.updateSteps(true), m_settings.renderFrames);
    }
    if (!m_schedule.active())
        return false;
    // Resolve the inputs again before drawing with them: once nothing asks for an image
    // texture during a frame the engine releases it, and the bindings of the frame that
    // started the update would point at a deleted texture.
    QRhi *rhi = data.contextInterface()->rhiContext()->rhi();
    m_program.update(data, cb, rhi);
    return runFrameWithinLag(cb, rhi);
}

QRhiTexture *SkyCubeNode::renderScreen(QSSGFrameData &data, QSize size, const QMatrix4x4 &worldFromClip,
                                       const QVector3D &cameraPosition, int patternSize)
{
    ensureUpToDate(data);
    QSSGRhiContext *rhiCtx = data.contextInterface()->rhiContext().get();
    QRhi *rhi = rhiCtx->rhi();
    if (!prepareProgram(rhi))
        return nullptr;
    m_program.update(data, rhiCtx->commandBuffer(), rhi);
    QRhiTexture *screen
        = m_screen.render(m_program, rhiCtx->commandBuffer(), rhi, size, worldFromClip, cameraPosition, patternSize);
    if (screen)
        diagnostics().clear(extkit::Diagnostics::Cause::GpuResource);
    return screen;
}

} // namespace compat

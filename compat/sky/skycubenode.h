// Render side of CompatSkyMaterial, in the engine's texture-provider stage: the user's sky
// program, the radiance cube of the image-based lighting with the schedule of its updates,
// and the screen-space sky that the background pass asks for (skybackgroundnode.h).
//
// A lighting update runs only when the sky changed (a declared property, an input
// texture's content, the shader, the size, the sample count) and is spread over
// iblRenderFrames frames (skyupdateschedule.h), unless the sky runs ahead of its lighting
// by more than maxLightingLag: a renderer that draws few frames while the sun sweeps would
// otherwise light the scene with a sky of half a second ago. Then the running update ends
// in the frame, and when even that one's sky is too old an update of the sky as it is
// follows within the frame: the lighting stays within maxLightingLag of the sky in the
// sky's own terms (for a sun direction, about that angle in radians), whatever the frame
// rate.
#pragma once

#include "skyprogram.h"
#include "skyradiancecube.h"
#include "skyscreen.h"
#include "skyupdateschedule.h"

#include <Quick3DExtKit/providernode.h>

namespace compat {

struct SkySettings
{
    bool cubeNeeded = true;     // IBL on, or the Cubemap background
    bool ibl = true;
    int renderFrames = 4;
    int sampleCount = 64;
    int size = 128;
    bool reproject = false;     // screen-space sky marched sparsely and reprojected
};

class SkyCubeNode : public extkit::ProviderNode
{
public:
    SkyCubeNode();
    ~SkyCubeNode() override;

    // Set during sync.
    void setSource(const extkit::ShaderSource &source);
    void setProperties(const extkit::PropertySnapshot &props);
    void setSettings(const SkySettings &settings);

    // Renders the sky for the view into a texture of `size` (outside any pass); null when
    // the sky shader is not usable. With `patternSize` > 1 one pixel of every
    // patternSize x patternSize cell is marched per frame and the others are reprojected.
    QRhiTexture *renderScreen(QSSGFrameData &data, QSize size, const QMatrix4x4 &worldFromClip,
                              const QVector3D &cameraPosition, int patternSize = 1);
    bool reprojects() const { return m_settings.reproject; }
    bool screenConverging() const { return m_screen.converging(); }
    // The published radiance cube, null until the first publish.
    QRhiTexture *publishedCube() const { return m_cube.published(); }
    bool hasPendingWork() const override
    {
        return m_schedule.active() || m_schedule.pending() || (isDirty() && m_settings.cubeNeeded)
               || (m_settings.cubeNeeded && m_settings.ibl && m_cube.mirrorUpsampled());
    }

protected:
    bool inputsChanged(QSSGFrameData &data) override;
    QRhiTexture *renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb) override;
    bool continueWork(QSSGFrameData &data, QRhiCommandBuffer *cb) override;

    // The largest change of a declared value (skyDrift()) between the sky shown and the sky
    // its published lighting was prefiltered from: 0.035, about 2 degrees of a unit vector.
    static constexpr double maxLightingLag = 0.035;
    // How far the sky moved between two snapshots of its declared values: the largest
    // change of a float or vector relative to its size (for a unit vector about the angle in
    // radians); infinite for any change of a bool, int or the layout.
    static double skyDrift(const extkit::PropertySnapshot &from, const extkit::PropertySnapshot &to);

private:
    // Prepares the program; false while it is not usable.
    bool prepareProgram(QRhi *rhi);
    bool runFrame(QRhiCommandBuffer *cb, QRhi *rhi);   // true when it published
    // The declared values of the sky the running or queued update lights (null when none
    // runs or waits), so that a hurried frame does not end an update already too old.
    const extkit::PropertySnapshot *skyOfNextPublish() const;
    // Runs this frame's steps, hurried while the published lighting lags the sky too far.
    bool runFrameWithinLag(QRhiCommandBuffer *cb, QRhi *rhi);

    SkySettings m_settings;
    // Shader errors and refused resources of all three go to diagnostics().
    SkyProgram m_program { diagnostics() };
    SkyRadianceCube m_cube { diagnostics() };
    SkyUpdateSchedule m_schedule;
    SkyScreen m_screen { diagnostics() };
    // Since the last lighting update started: the sky jumped rather than drifted.
    SkyUpdateSchedule::Change m_change = SkyUpdateSchedule::Change::Jump;
    // The declared values of the sky the running update prefilters, of the one the published
    // lighting shows, and of the sky in the mirror level (drawn by every publish).
    extkit::PropertySnapshot m_runningSky, m_publishedSky, m_mirrorSky;
};

} // namespace compat

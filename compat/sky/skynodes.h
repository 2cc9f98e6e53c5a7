// Render side of CompatSkyMaterial.
//
// SkyCubeNode (texture provider stage) evaluates the sky shader into a source cube with a
// full mip chain, prefilters it into a staging cube (GGX levels 1..5 at roughness
// level / 5, irradiance in the last level) and then copies everything into the published
// cube, so a reader never sees a half-updated cube. One update is a job of steps (the six
// sky faces, one step per prefiltered face and level, the publish copy) spread over
// iblRenderFrames frames. A sky change during a job starts a new job when it completes.
// It also renders the screen-space sky at full, half or quarter resolution on request.
//
// SkyBackgroundNode (main pass, before the colour content) draws the screen-space sky or
// the published cube's level 0 over the whole view, tone-mapped like the models.
#pragma once

#include <Quick3DExtKit/declaredproperties.h>
#include <Quick3DExtKit/providernode.h>
#include <Quick3DExtKit/rhiutil.h>
#include <Quick3DExtKit/shadersource.h>
#include <Quick3DExtKit/uniformlayout.h>

#include <QtCore/qset.h>
#include <QtGui/qmatrix4x4.h>
#include <array>
#include <atomic>
#include <memory>
#include <rhi/qrhi.h>
#include <ssg/qssgrenderextensions.h>
#include <vector>

namespace compat {

// Reports GPU resources the driver refused: once per object and request, naming the
// object, the resource and the size asked for.
class ResourceReport
{
public:
    void setOwner(const QString &owner) { m_owner = owner; }
    // True when `created`; otherwise warns (the first time for this message) and returns false.
    bool check(bool created, const char *what, QSize size = {});

private:
    QString m_owner = QStringLiteral("CompatSkyMaterial");
    QSet<QString> m_reported;
};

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
    void setSource(const extkit::ShaderSource &source) { m_source = source; m_programDirty = true; }
    void setProperties(const extkit::PropertySnapshot &props);
    void setSettings(const SkySettings &settings);
    // The QML object's name, for warnings.
    void setName(const QString &name) { m_report.setOwner(name); }

    // Renders the sky for the view into a texture of `size` (outside any pass); null when
    // the sky shader is not usable.
    // With `patternSize` > 1 one pixel of every patternSize x patternSize cell is marched
    // per frame and the others are reprojected from the last frame (skyreproject.frag).
    QRhiTexture *renderScreen(QSSGFrameData &data, QSize size, const QMatrix4x4 &worldFromClip,
                              const QVector3D &cameraPosition, int patternSize = 1);
    bool reprojects() const { return m_settings.reproject; }
    // True while the reprojected sky has not been marched in full since the view or the
    // sky last changed.
    bool screenConverging() const { return m_framesToConverge > 0; }
    // The published radiance cube, null until the first publish.
    QRhiTexture *publishedCube() const { return m_published ? m_front.get() : nullptr; }
    // Completed lighting updates (tests and benchmarks).
    quint64 publishCount() const { return m_publishCount; }
    bool hasPendingWork() const override
    {
        return m_jobActive || m_jobPending || (isDirty() && m_settings.cubeNeeded);
    }

protected:
    bool inputsChanged(QSSGFrameData &data) override;
    QRhiTexture *renderContent(QSSGFrameData &data, QRhiCommandBuffer *cb) override;
    bool continueWork(QSSGFrameData &data, QRhiCommandBuffer *cb) override;

private:
    enum class StepKind { Sky, Prefilter, Publish };
    struct Step { StepKind kind; int level; int face; double cost; };

    bool ensureProgram(QRhi *rhi);
    bool ensureCubes(QRhi *rhi);
    bool createCubes(QRhi *rhi, int size);
    bool ensureScreenTargets(QRhi *rhi, QSize size, int patternSize);
    void releaseCubes();
    void updateInputs(QSSGFrameData &data);
    void startJob();
    bool runBudget(QRhiCommandBuffer *cb, QRhi *rhi);   // true when it published
    void runStep(const Step &step, QRhiCommandBuffer *cb, QRhi *rhi);
    void renderSkyFaces(const std::array<std::unique_ptr<QRhiTextureRenderTarget>, 6> &targets, int edge,
                        QRhiCommandBuffer *cb, QRhi *rhi);
    int sourceSize() const;
    int levelSampleCount(int level) const;
    QRhiShaderResourceBindings *skyBindings(int viewSlot, QRhi *rhi);
    int levelCount() const;
    QList<int> prefilterLevels() const;

    ResourceReport m_report;
    extkit::ShaderSource m_source;
    extkit::PropertySnapshot m_props;
    SkySettings m_settings;
    bool m_programDirty = true;
    bool m_programOk = false;
    bool m_uniformsDirty = true;
    QByteArray m_signature;

    // The sky program: view block (binding 0, one buffer per cube face and one for the
    // screen), user block (binding 1), declared samplers (2..).
    QShader m_skyFs;
    extkit::UniformLayout m_userLayout;
    std::unique_ptr<QRhiBuffer> m_userUbo;
    std::array<std::unique_ptr<QRhiBuffer>, 7> m_viewUbos;
    std::array<std::unique_ptr<QRhiShaderResourceBindings>, 7> m_skySrbs;
    QList<extkit::BoundTexture> m_bound;
    QList<quint64> m_boundIds;   // globalResourceId() of each bound texture
    QList<quint64> m_inputGenerations;
    std::unique_ptr<QRhiRenderPassDescriptor> m_halfFloatRp;   // colour-only RGBA16F
    std::unique_ptr<QRhiGraphicsPipeline> m_skyPipeline;

    // Cubes and their targets.
    int m_cubeSize = 0;
    std::unique_ptr<QRhiTexture> m_sourceCube, m_back, m_front;
    std::array<std::unique_ptr<QRhiTextureRenderTarget>, 6> m_sourceRts;
    std::array<std::unique_ptr<QRhiTextureRenderTarget>, 6> m_frontRts;   // level 0
    std::vector<std::unique_ptr<QRhiTextureRenderTarget>> m_backRts;   // [level * 6 + face]
    std::vector<std::unique_ptr<QRhiBuffer>> m_prefilterUbos;          // same index
    std::vector<std::unique_ptr<QRhiShaderResourceBindings>> m_prefilterSrbs;
    std::unique_ptr<QRhiSampler> m_cubeSampler;
    std::unique_ptr<QRhiGraphicsPipeline> m_prefilterPipeline;
    int m_prefilterSamples = -1;
    bool m_published = false;
    quint64 m_publishCount = 0;

    // Job state.
    QList<Step> m_steps;
    qsizetype m_nextStep = 0;
    int m_jobFrame = 0;          // frames of the current job so far
    double m_jobCost = 0;        // estimated cost of all its steps
    bool m_jobActive = false;
    bool m_jobPending = false;
    bool m_jobIbl = true;

    // Screen-space sky: two results (this frame's and the last, for reprojection) and the
    // sparse march.
    QSize m_screenSize;
    int m_patternSize = 0;
    std::array<std::unique_ptr<QRhiTexture>, 2> m_history;
    std::array<std::unique_ptr<QRhiTextureRenderTarget>, 2> m_historyRts;
    int m_historyIndex = 0;
    bool m_historyValid = false;
    bool m_skyChangedSinceScreen = false;
    int m_framesToConverge = 0;
    quint64 m_screenFrame = 0;
    QMatrix4x4 m_historyWorldFromClip;
    QMatrix4x4 m_previousWorldFromClip;
    QVector3D m_previousCentre;
    float m_previousHalfDiagonal = 0;
    std::unique_ptr<QRhiTexture> m_marched;
    std::unique_ptr<QRhiTextureRenderTarget> m_marchedRt;
    std::unique_ptr<QRhiBuffer> m_reprojectUbo;
    std::unique_ptr<QRhiSampler> m_linearSampler;
    std::array<std::unique_ptr<QRhiShaderResourceBindings>, 2> m_reprojectSrbs;   // by the result written
    std::unique_ptr<QRhiGraphicsPipeline> m_reprojectPipeline;
};

class SkyBackgroundNode : public QSSGRenderExtension
{
public:
    SkyBackgroundNode();
    ~SkyBackgroundNode() override;

    // Set during sync.
    void setSky(SkyCubeNode *sky) { m_sky = sky; }
    void setMode(int mode) { m_mode = mode; }
    void setTonemap(int tonemapMode) { m_tonemapMode = tonemapMode; }
    void setName(const QString &name) { m_report.setOwner(name); }
    void setConvergingFlag(std::shared_ptr<std::atomic<bool>> flag) { m_converging = std::move(flag); }

    bool prepareData(QSSGFrameData &data) override;
    void prepareRender(QSSGFrameData &data) override;
    void render(QSSGFrameData &data) override;
    void resetForFrame() override;
    RenderMode mode() const override { return RenderMode::Main; }
    RenderStage stage() const override { return RenderStage::PreColor; }

private:
    ResourceReport m_report;
    std::shared_ptr<std::atomic<bool>> m_converging;
    SkyCubeNode *m_sky = nullptr;
    int m_mode = 1;
    int m_tonemapMode = 0;
    bool m_ready = false;

    QShader m_fs;
    std::unique_ptr<QRhiBuffer> m_ubo;
    std::unique_ptr<QRhiShaderResourceBindings> m_srb;
    std::unique_ptr<QRhiGraphicsPipeline> m_pipeline;
    std::unique_ptr<QRhiSampler> m_sampler;
    QVector<quint32> m_rpFormat;
    int m_samples = 0;
    QRhiTexture *m_boundScreen = nullptr;
    QRhiTexture *m_boundCube = nullptr;
};

} // namespace compat

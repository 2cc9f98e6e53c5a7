// DuskmereExtension: the froxel fog. A texture-provider render extension, listed in a
// View3D's `extensions`, that fills a grid of froxelWidth x froxelHeight x froxelDepth cells
// over the view camera's frustum (depth slices from nearPlane to farPlane, linear unless
// depthDistribution asks for a more exponential split) with the fog of `fogVolumes` lit by
// the visible lights of the view's scene, integrates each
// column front to back, and provides the result as `froxelTexture` (layout in
// shaders/froxel_grid.glsl) for DuskmereEffect.
//
// The GUI side gathers volumes and lights once per frame after animations and marks the
// extension changed only when something changed; the render side (FroxelFogRenderer) gets one
// copy of that state at synchronisation. The provider machinery (change tracking, result
// registration, read-backs) is the compat library's.
#pragma once

#include "fogframedata.h"
#include "proberadiance.h"

#include <QPointer>
#include <limits>
#include <QQmlListProperty>
#include <QtQml/qqmlregistration.h>
#include <Quick3DExtKit/diagnostics.h>
#include <Quick3DExtKit/providerobject.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>

class QQuick3DViewport;
class QQuickWindow;

namespace gloam {

class Fog3DVolume;
class IESLightProfileIndex;
class FogLightSettings;

class DuskmereExtension : public extkit::ProviderObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int froxelWidth READ froxelWidth WRITE setFroxelWidth NOTIFY froxelWidthChanged FINAL)
    Q_PROPERTY(int froxelHeight READ froxelHeight WRITE setFroxelHeight NOTIFY froxelHeightChanged FINAL)
    Q_PROPERTY(int froxelDepth READ froxelDepth WRITE setFroxelDepth NOTIFY froxelDepthChanged FINAL)
    Q_PROPERTY(float nearPlane READ nearPlane WRITE setNearPlane NOTIFY nearPlaneChanged FINAL)
    Q_PROPERTY(float farPlane READ farPlane WRITE setFarPlane NOTIFY farPlaneChanged FINAL)
    // How the depth slices spread from nearPlane to farPlane: 0 linear (equal depths), 1
    // exponential (equal ratios), between a smooth blend (froxel_grid.glsl); clamped to 0..1.
    Q_PROPERTY(
        float depthDistribution READ depthDistribution WRITE setDepthDistribution NOTIFY depthDistributionChanged FINAL)
    // Volumetric strength per kind of light: a scale on each light's contribution to the fog
    // (not to lit surfaces), so that a scene can keep its lights and tune how they show in the
    // fog; 1 is the light as the surfaces get it. Negative values count as 0.
    Q_PROPERTY(float directionalLightFogEnergy READ directionalLightFogEnergy WRITE setDirectionalLightFogEnergy NOTIFY
                   fogEnergyChanged FINAL)
    Q_PROPERTY(
        float pointLightFogEnergy READ pointLightFogEnergy WRITE setPointLightFogEnergy NOTIFY fogEnergyChanged FINAL)
    Q_PROPERTY(
        float spotLightFogEnergy READ spotLightFogEnergy WRITE setSpotLightFogEnergy NOTIFY fogEnergyChanged FINAL)
    // Temporal reprojection: each update samples every froxel at a jittered point and blends
    // it with the previous update's grid reprojected to it, with this weight (0..1; 0: no
    // jitter, no history, every update from scratch).
    // The weight is that of a 60th of a second: an update Δt after the one before weighs the
    // history by temporalBlend^(60 Δt), so the fog lags by the same time (about 1 / (60 (1 -
    // temporalBlend)) s, 0.16 s at 0.9) at any frame rate.
    Q_PROPERTY(float temporalBlend READ temporalBlend WRITE setTemporalBlend NOTIFY temporalBlendChanged FINAL)
    // Self-shadowing: the light reaching each froxel is dimmed by the fog between it and the
    // light, marched in selfShadowSteps steps (1..selfShadowMaxSteps) toward every light. Off by
    // default, as it costs selfShadowSteps evaluations of the medium per froxel and light.
    Q_PROPERTY(bool selfShadowing READ selfShadowing WRITE setSelfShadowing NOTIFY selfShadowingChanged FINAL)
    Q_PROPERTY(int selfShadowSteps READ selfShadowSteps WRITE setSelfShadowSteps NOTIFY selfShadowingChanged FINAL)
    // The scene's clock in seconds (a program sets it from its animation time), by which the
    // temporal blend measures the time between updates; while it is not set (NaN, the default),
    // stands still or runs back, the wall clock serves.
    Q_PROPERTY(double sceneTime READ sceneTime WRITE setSceneTime NOTIFY sceneTimeChanged FINAL)
    // Ambient light in the fog: radiance ambientColor x ambientEnergy reaching every froxel
    // from all directions (the sky and the room's bounce, unshadowed), so fog outside the
    // lights' reach is dim rather than black. With ambientFromEnvironment the colour is the
    // view's SceneEnvironment's: its light probe's average radiance times probeExposure when it
    // has a probe, else its clear colour (used while its background mode is Color).
    Q_PROPERTY(QColor ambientColor READ ambientColor WRITE setAmbientColor NOTIFY ambientChanged FINAL)
    Q_PROPERTY(float ambientEnergy READ ambientEnergy WRITE setAmbientEnergy NOTIFY ambientChanged FINAL)
    Q_PROPERTY(bool ambientFromEnvironment READ ambientFromEnvironment WRITE setAmbientFromEnvironment NOTIFY
                   ambientChanged FINAL)
    Q_PROPERTY(QQmlListProperty<gloam::Fog3DVolume> fogVolumes READ fogVolumes FINAL)
    Q_PROPERTY(QQuick3DTexture *iesTexture READ iesTexture WRITE setIesTexture NOTIFY iesTextureChanged FINAL)
    Q_PROPERTY(int iesCount READ iesCount WRITE setIesCount NOTIFY iesCountChanged FINAL)
    Q_PROPERTY(QQmlListProperty<gloam::IESLightProfileIndex> iesLightProfiles READ iesLightProfiles FINAL)
    // Per-light fog settings (FogLightSettings): a light's own fog energy, or no fog at all.
    Q_PROPERTY(QQmlListProperty<gloam::FogLightSettings> fogLightSettings READ fogLightSettings FINAL)
    Q_PROPERTY(QQuick3DTexture *froxelTexture READ froxelTexture CONSTANT FINAL)
    // The lights the last update took, for inspection (read-only).
    Q_PROPERTY(int gatheredLightCount READ gatheredLightCount NOTIFY gathered FINAL)

public:
    // Grid limits: each axis is clamped to [1, froxelMaxSize] with a warning.
    static constexpr int froxelMaxSize = 512;
    // Steps of the self-shadowing march: clamped to [1, selfShadowMaxSteps] with a warning.
    static constexpr int selfShadowMaxSteps = 64;

    explicit DuskmereExtension(QQuick3DObject *parent = nullptr);
    ~DuskmereExtension() override;

    int froxelWidth() const { return m_froxelWidth; }
    int froxelHeight() const { return m_froxelHeight; }
    int froxelDepth() const { return m_froxelDepth; }
    float nearPlane() const { return m_nearPlane; }
    float farPlane() const { return m_farPlane; }
    float depthDistribution() const { return m_depthDistribution; }
    float temporalBlend() const { return m_temporalBlend; }
    bool selfShadowing() const { return m_selfShadowing; }
    int selfShadowSteps() const { return m_selfShadowSteps; }
    double sceneTime() const { return m_sceneTime; }
    QColor ambientColor() const { return m_ambientColor; }
    float ambientEnergy() const { return m_ambientEnergy; }
    bool ambientFromEnvironment() const { return m_ambientFromEnvironment; }
    float directionalLightFogEnergy() const { return m_fogEnergy[FogLightData::Directional]; }
    float pointLightFogEnergy() const { return m_fogEnergy[FogLightData::Point]; }
    float spotLightFogEnergy() const { return m_fogEnergy[FogLightData::Spot]; }
    QQmlListProperty<Fog3DVolume> fogVolumes();
    QQuick3DTexture *iesTexture() const { return m_iesTexture; }
    int iesCount() const { return m_iesCount; }
    QQmlListProperty<IESLightProfileIndex> iesLightProfiles();
    QQmlListProperty<FogLightSettings> fogLightSettings();
    QQuick3DTexture *froxelTexture() const { return m_froxelTexture; }
    int gatheredLightCount() const { return int(m_frame.lights.size()); }

    void setFroxelWidth(int width);
    void setFroxelHeight(int height);
    void setFroxelDepth(int depth);
    void setNearPlane(float nearPlane);
    void setFarPlane(float farPlane);
    void setDepthDistribution(float distribution);
    void setTemporalBlend(float blend);
    void setSelfShadowing(bool selfShadowing);
    void setSelfShadowSteps(int steps);
    void setSceneTime(double seconds);
    void setAmbientColor(const QColor &color);
    void setAmbientEnergy(float energy);
    void setAmbientFromEnvironment(bool fromEnvironment);
    void setDirectionalLightFogEnergy(float energy) { setFogEnergy(FogLightData::Directional, energy); }
    void setPointLightFogEnergy(float energy) { setFogEnergy(FogLightData::Point, energy); }
    void setSpotLightFogEnergy(float energy) { setFogEnergy(FogLightData::Spot, energy); }
    void setIesTexture(QQuick3DTexture *texture);
    void setIesCount(int count);

    // The state last handed to the render side (volumes, lights, grid, atlas).
    const FogFrameData &frameData() const { return m_frame; }

    // Gathers volumes, lights and the atlas now and marks the extension dirty when they
    // changed. Runs by itself once per frame after animations.
    void gather();

signals:
    void froxelWidthChanged();
    void froxelHeightChanged();
    void froxelDepthChanged();
    void nearPlaneChanged();
    void farPlaneChanged();
    void depthDistributionChanged();
    void temporalBlendChanged();
    void selfShadowingChanged();
    void sceneTimeChanged();
    void ambientChanged();
    void fogEnergyChanged();
    void iesTextureChanged();
    void iesCountChanged();
    void gathered();

protected:
    QSSGRenderGraphObject *updateSpatialNode(QSSGRenderGraphObject *node) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void setWindow(QQuickWindow *window);
    void setFogEnergy(int lightType, float energy);
    QQuick3DViewport *findView() const;
    FogFrameData collect();
    // The linear colour of the ambient light (before ambientEnergy): ambientColor, or the
    // environment's when ambientFromEnvironment is on.
    QVector3D ambientRadiance();
    // Reports `message` about `topic` (a property, or a part of the gather) while it is
    // `wrong`, once while it lasts.
    void reportSetting(const char *topic, bool wrong, const QString &message);
    int clampedCount(int count, int most, const char *property);
    float clampedFraction(float value, float most, const char *property);
    // The index in `textures` of `volume`'s density texture (the index-th volume gathered),
    // appended there; -1 without one, or with one that cannot serve (reported).
    int densityTextureOf(const Fog3DVolume &volume, qsizetype index, QList<FogDensityTextureData> &textures);
    static QByteArray densityTopic(qsizetype index);

    // A QML list property over one of the lists below; a change gathers the fog's inputs again.
    template<typename T, QList<QPointer<T>> DuskmereExtension::*List> QQmlListProperty<T> gatheredList();

    int m_froxelWidth = 160;
    int m_froxelHeight = 96;
    int m_froxelDepth = 96;
    float m_nearPlane = 1.0f;
    float m_farPlane = 4000.0f;
    // Linear by default: a scene that fills the middle of the depth range (the fog scene's,
    // 1000 to 3000 units away in a 1..4000 grid) gets half the slices there, where an
    // exponential split would spend 80 of 96 slices on the first 1000 units.
    float m_depthDistribution = 0.0f;
    float m_temporalBlend = 0.9f;
    bool m_selfShadowing = false;
    // A few steps across a volume between a froxel and a light; the temporal blend averages
    // the jittered steps.
    int m_selfShadowSteps = 8;
    double m_sceneTime = std::numeric_limits<double>::quiet_NaN();
    QColor m_ambientColor { Qt::white };
    float m_ambientEnergy = 0.0f;
    bool m_ambientFromEnvironment = false;
    float m_fogEnergy[3] = { 1.0f, 1.0f, 1.0f }; // by FogLightData::Type
    QList<QPointer<Fog3DVolume>> m_volumes;
    QList<QPointer<IESLightProfileIndex>> m_profiles;
    QList<QPointer<FogLightSettings>> m_lightSettings;
    QPointer<QQuick3DTexture> m_iesTexture;
    int m_iesCount = 0;
    QQuick3DTexture *m_froxelTexture = nullptr;

    QPointer<QQuickWindow> m_window;
    QPointer<QQuick3DViewport> m_view;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_sceneConnection;
    FogFrameData m_frame;   // the state last handed to the render side
    ProbeRadiance m_probeRadiance; // the environment's light probe, averaged when it changes
    extkit::Diagnostics m_settingDiagnostics; // settings and inputs the fog cannot use as they are
};

} // namespace gloam

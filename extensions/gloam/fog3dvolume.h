// Fog3DVolume: one volume of fog placed in the scene, which DuskmereExtension voxelises into
// its froxel grid. The volume sits at its node's scene position; its settings are copied to
// the render side once per frame by the extension (FogVolumeData).
#pragma once

#include "fogframedata.h"

#include <QColor>
#include <QPointer>
#include <QVector3D>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/private/qquick3dnode_p.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>

namespace gloam {

class Fog3DVolume : public QQuick3DNode
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(FogType type READ type WRITE setType NOTIFY typeChanged FINAL)
    Q_PROPERTY(QVector3D extents READ extents WRITE setExtents NOTIFY extentsChanged FINAL)
    Q_PROPERTY(QVector3D noiseOffset READ noiseOffset WRITE setNoiseOffset NOTIFY noiseOffsetChanged FINAL)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(float density READ density WRITE setDensity NOTIFY densityChanged FINAL)
    Q_PROPERTY(float noiseScale READ noiseScale WRITE setNoiseScale NOTIFY noiseScaleChanged FINAL)
    Q_PROPERTY(float leastIntenseY READ leastIntenseY WRITE setLeastIntenseY NOTIFY leastIntenseYChanged FINAL)
    Q_PROPERTY(float mostIntenseY READ mostIntenseY WRITE setMostIntenseY NOTIFY mostIntenseYChanged FINAL)
    Q_PROPERTY(float heightCurve READ heightCurve WRITE setHeightCurve NOTIFY heightCurveChanged FINAL)
    Q_PROPERTY(bool heightEnabled READ heightEnabled WRITE setHeightEnabled NOTIFY heightEnabledChanged FINAL)
    Q_PROPERTY(QColor emissionColor READ emissionColor WRITE setEmissionColor NOTIFY emissionColorChanged FINAL)
    Q_PROPERTY(float emissionEnergy READ emissionEnergy WRITE setEmissionEnergy NOTIFY emissionEnergyChanged FINAL)
    Q_PROPERTY(float anisotropy READ anisotropy WRITE setAnisotropy NOTIFY anisotropyChanged FINAL)
    Q_PROPERTY(float edgeFade READ edgeFade WRITE setEdgeFade NOTIFY edgeFadeChanged FINAL)
    // A Texture whose textureData is 3D (depth >= 1; R8, R16, R16F or R32F) multiplying the
    // density over the volume's box: texture coordinates run 0..1 from -extents to +extents
    // along the local x, y and z axes (clamped to the edge outside the box); null: none.
    Q_PROPERTY(
        QQuick3DTexture *densityTexture READ densityTexture WRITE setDensityTexture NOTIFY densityTextureChanged FINAL)

public:
    // Sphere: an ellipsoid of half-axes `extents`; Cylinder and Cone stand along the local y
    // axis (the cone's apex at +extents.y); World fills the whole scene (extents unused).
    enum FogType {
        Sphere = int(FogShape::Sphere),
        Box = int(FogShape::Box),
        Cylinder = int(FogShape::Cylinder),
        Cone = int(FogShape::Cone),
        World = int(FogShape::World)
    };
    Q_ENUM(FogType)

    explicit Fog3DVolume(QQuick3DNode *parent = nullptr);

    FogType type() const { return m_type; }
    QVector3D extents() const { return m_extents; }
    QVector3D noiseOffset() const { return m_noiseOffset; }
    QColor color() const { return m_color; }
    float density() const { return m_density; }
    float noiseScale() const { return m_noiseScale; }
    float leastIntenseY() const { return m_leastIntenseY; }
    float mostIntenseY() const { return m_mostIntenseY; }
    float heightCurve() const { return m_heightCurve; }
    bool heightEnabled() const { return m_heightEnabled; }
    QColor emissionColor() const { return m_emissionColor; }
    float emissionEnergy() const { return m_emissionEnergy; }
    float anisotropy() const { return m_anisotropy; }
    float edgeFade() const { return m_edgeFade; }
    QQuick3DTexture *densityTexture() const { return m_densityTexture; }

    void setType(FogType type);
    void setExtents(const QVector3D &extents);
    void setNoiseOffset(const QVector3D &offset);
    void setColor(const QColor &color);
    void setDensity(float density);
    void setNoiseScale(float scale);
    void setLeastIntenseY(float y);
    void setMostIntenseY(float y);
    void setHeightCurve(float curve);
    void setHeightEnabled(bool enabled);
    void setEmissionColor(const QColor &color);
    void setEmissionEnergy(float energy);
    void setAnisotropy(float g);
    void setEdgeFade(float fade);
    void setDensityTexture(QQuick3DTexture *texture);

signals:
    void typeChanged();
    void extentsChanged();
    void noiseOffsetChanged();
    void colorChanged();
    void densityChanged();
    void noiseScaleChanged();
    void leastIntenseYChanged();
    void mostIntenseYChanged();
    void heightCurveChanged();
    void heightEnabledChanged();
    void emissionColorChanged();
    void emissionEnergyChanged();
    void anisotropyChanged();
    void edgeFadeChanged();
    void densityTextureChanged();

private:
    void watchDensityTextureData();

    FogType m_type = Sphere;
    QVector3D m_extents { 100.0f, 100.0f, 100.0f };
    QVector3D m_noiseOffset;
    QColor m_color { Qt::white };
    float m_density = 0.5f;
    float m_noiseScale = 0.3f;
    float m_leastIntenseY = 900.0f;
    float m_mostIntenseY = 800.0f;
    float m_heightCurve = 1.0f;
    bool m_heightEnabled = false;
    QColor m_emissionColor { Qt::white };
    float m_emissionEnergy = 0.0f;
    float m_anisotropy = 0.3f;
    float m_edgeFade = 0.1f;
    QPointer<QQuick3DTexture> m_densityTexture;
    QMetaObject::Connection m_densityDataConnection;
};

} // namespace gloam

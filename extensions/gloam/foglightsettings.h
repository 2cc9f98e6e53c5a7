// FogLightSettings: how one scene light shows in the fog, in place of its kind's defaults (the
// extension's directionalLightFogEnergy, pointLightFogEnergy and spotLightFogEnergy): its own
// fog energy (a scale on its contribution to the fog, not to lit surfaces; negative counts as
// 0), or, with `enabled` false, no fog light at all. Listed in the extension's
// fogLightSettings; when several name one light, the last one holds.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/private/qquick3dabstractlight_p.h>

namespace gloam {

class FogLightSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuick3DAbstractLight *light READ light WRITE setLight NOTIFY lightChanged FINAL)
    Q_PROPERTY(float fogEnergy READ fogEnergy WRITE setFogEnergy NOTIFY fogEnergyChanged FINAL)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged FINAL)

public:
    explicit FogLightSettings(QObject *parent = nullptr) : QObject(parent) {}

    QQuick3DAbstractLight *light() const { return m_light; }
    float fogEnergy() const { return m_fogEnergy; }
    bool enabled() const { return m_enabled; }

    void setLight(QQuick3DAbstractLight *light);
    void setFogEnergy(float energy);
    void setEnabled(bool enabled);

signals:
    void lightChanged();
    void fogEnergyChanged();
    void enabledChanged();

private:
    QPointer<QQuick3DAbstractLight> m_light;
    float m_fogEnergy = 1.0f;
    bool m_enabled = true;
};

} // namespace gloam

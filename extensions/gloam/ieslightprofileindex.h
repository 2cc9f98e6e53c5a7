// IESLightProfileIndex: binds a scene light to one profile of the IES atlas. The light's
// brightness toward each direction is multiplied by the profile's normalised candela in that
// direction (0..1) times `intensity`.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/private/qquick3dabstractlight_p.h>

namespace gloam {

class IESLightProfileIndex : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuick3DAbstractLight *light READ light WRITE setLight NOTIFY lightChanged FINAL)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged FINAL)
    Q_PROPERTY(float intensity READ intensity WRITE setIntensity NOTIFY intensityChanged FINAL)

public:
    explicit IESLightProfileIndex(QObject *parent = nullptr) : QObject(parent) {}

    QQuick3DAbstractLight *light() const { return m_light; }
    int index() const { return m_index; }
    float intensity() const { return m_intensity; }

    void setLight(QQuick3DAbstractLight *light)
    {
        if (m_light == light)
            return;
        m_light = light;
        emit lightChanged();
    }
    void setIndex(int index)
    {
        if (m_index == index)
            return;
        m_index = index;
        emit indexChanged();
    }
    void setIntensity(float intensity)
    {
        if (m_intensity == intensity)
            return;
        m_intensity = intensity;
        emit intensityChanged();
    }

signals:
    void lightChanged();
    void indexChanged();
    void intensityChanged();

private:
    QPointer<QQuick3DAbstractLight> m_light;
    int m_index = 0;
    float m_intensity = 1.0f;
};

} // namespace gloam

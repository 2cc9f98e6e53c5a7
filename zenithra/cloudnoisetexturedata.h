// The clouds' tileable 3D noise volume: 64 x 64 x 64 texels of four half floats, computed
// once when the object is created and handed to the engine as the data of a 3D texture.
// R is the coverage channel (value noise with a Worley fractal), G, B and A are inverted
// Worley fractals of rising frequency for the detail; all four repeat with period one volume.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/qquick3dtexturedata.h>

namespace clouds {

class CloudNoiseTextureData : public QQuick3DTextureData
{
    Q_OBJECT
    QML_ELEMENT

public:
    // Builds the whole volume on the global thread pool, blocking until it is done.
    explicit CloudNoiseTextureData(QQuick3DObject *parent = nullptr);
};

} // namespace clouds

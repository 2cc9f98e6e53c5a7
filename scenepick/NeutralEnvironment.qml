// The light probe that lights a scene without lights of its own: a grey studio, brighter
// overhead than underfoot and without a sun, so that it shows a model's shape without
// tinting its colours.
import QtQuick3D
import QtQuick3D.Helpers

Texture {
    textureData: ProceduralSkyTextureData {
        skyTopColor: "#d0d0d0"
        skyHorizonColor: "#a0a0a0"
        skyCurve: 0.2
        skyEnergy: 1
        groundHorizonColor: "#808080"
        groundBottomColor: "#404040"
        groundCurve: 0.2
        groundEnergy: 1
        sunEnergy: 0
    }
}

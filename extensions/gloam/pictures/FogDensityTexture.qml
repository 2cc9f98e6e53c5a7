// Density textures: three equal boxes of fog under the sun, the first plain, the second shaped
// into a ring by a 32³ texture, the third into a 4 × 4 × 4 checker, both painted on the CPU here
// (R8, texels in rows along x, rows up along y, slices along z).
import QtQuick
import QtQuick3D
import QtQuick3D.Helpers
import GloamExtension

FogPictureStage {
    id: root

    readonly property int texels: 32

    // A factor 0..1 per texel of an n³ cube, `inside(u, v, w)` deciding with u, v, w the
    // texel centre's coordinates in -1..1.
    function paint(n: int, inside: var): var {
        const bytes = new Uint8Array(n * n * n)
        for (let z = 0; z < n; ++z)
            for (let y = 0; y < n; ++y)
                for (let x = 0; x < n; ++x)
                    bytes[(z * n + y) * n + x] = inside((2 * x + 1) / n - 1, (2 * y + 1) / n - 1,
                                                        (2 * z + 1) / n - 1) ? 255 : 0
        return bytes.buffer
    }

    fogVolumes: [plain, ring, checker]

    component TexturedVolume: Fog3DVolume {
        y: 220
        type: Fog3DVolume.Box
        extents: Qt.vector3d(200, 200, 200)
        color: "#f0e0c8"
        density: 12
        noiseScale: 0
        edgeFade: 0.05
    }

    TexturedVolume { id: plain; x: -650 }
    // A torus about the box's y axis: tube radius 0.35 around a circle of radius 0.6.
    TexturedVolume {
        id: ring
        densityTexture: Texture {
            textureData: ProceduralTextureData {
                width: root.texels
                height: root.texels
                depth: root.texels
                format: TextureData.R8
                textureData: root.paint(root.texels, (u, v, w) => {
                    const r = Math.hypot(u, w) - 0.6
                    return r * r + v * v < 0.1225
                })
            }
        }
    }
    TexturedVolume {
        id: checker
        x: 650
        densityTexture: Texture {
            textureData: ProceduralTextureData {
                width: root.texels
                height: root.texels
                depth: root.texels
                format: TextureData.R8
                textureData: root.paint(root.texels, (u, v, w) => {
                    const cell = c => Math.floor((c + 1) * 2)
                    return (cell(u) + cell(v) + cell(w)) % 2 === 0
                })
            }
        }
    }
}

// The static geometry that the fog scene lights: a stepped base of six discs below the
// origin, the tree rising from it, a ring around the tree and eight pillars on a circle,
// all in one light grey material and turned 20 degrees about the vertical axis.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick3D
import QtQuick3D.Helpers

Node {
    id: object_1_mesh

    PrincipledMaterial {
        id: material_002_material8
        objectName: "Material.002"
        baseColor: "#ffcccccc"
        roughness: 0.5
    }

    Node {
        id: rootNode1
        objectName: "RootNode"
        eulerRotation: Qt.vector3d(0, 20, 0)

        // The stepped base: each disc 50 units below and wider than the one above.
        Model {
            source: "#Cylinder"
            scale: Qt.vector3d(5, 1, 5)
            y: -50
            materials: [material_002_material8]
        }
        Model {
            source: "#Cylinder"
            scale: Qt.vector3d(10, 1, 10)
            y: -100
            materials: [material_002_material8]
        }
        Model {
            source: "#Cylinder"
            scale: Qt.vector3d(15, 1, 15)
            y: -150
            materials: [material_002_material8]
        }
        Model {
            source: "#Cylinder"
            scale: Qt.vector3d(25, 1, 25)
            y: -200
            materials: [material_002_material8]
        }
        Model {
            source: "#Cylinder"
            scale: Qt.vector3d(30, 1, 30)
            y: -250
            materials: [material_002_material8]
        }
        Model {
            source: "#Cylinder"
            scale: Qt.vector3d(50, 1, 50)
            y: -300
            materials: [material_002_material8]
        }

        // The tree mesh is modelled z-up with its foot at z 0; the turn about x stands it
        // upright along y.
        Model {
            source: "assets/tree.mesh"
            scale: Qt.vector3d(200, 200, 230)
            eulerRotation.x: -90
            materials: [material_002_material8]
        }

        Model {
            objectName: "torusRing"
            geometry: TorusGeometry {
                radius: 120
                tubeRadius: 20
                segments: 64
                rings: 32
            }
            scale: Qt.vector3d(5, 2, 5)
            y: 800
            materials: [material_002_material8]
        }

        // Eight pillars 45 degrees apart on a circle of radius 600, pillar 0 on +x.
        Repeater3D {
            model: 8
            delegate: Model {
                required property int index

                source: "#Cylinder"
                scale: Qt.vector3d(0.5, 10, 0.5)
                x: Math.cos(index * Math.PI / 4) * 600
                y: 300
                z: Math.sin(index * Math.PI / 4) * 600
                materials: [material_002_material8]
            }
        }
    }
}

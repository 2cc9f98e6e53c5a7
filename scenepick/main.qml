// The glTF inspector's window: a scene loaded at run time (the carried
// "torus_and_cone.glb", or the file given on the command line, chosen with Ctrl+O or
// dropped on the window), seen through one of its cameras, beside a panel that lists the
// scene's materials, cameras and lights (of the scene and material variant chosen, where
// the file has several), and below them its animations, figures, look, node tree and what
// the check found. The panel recolours the selected material from a palette, switches the
// camera the view renders through and switches lights on and off; it keeps no state of its
// own and changes the loaded objects directly. A click on a model in the view selects its
// node in the tree. Every file passes SceneFileCheck before the loader sees it.
pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick3D
import QtQuick3D.AssetUtils
import Quick3DCompat

Window {
    id: root

    // Filled by the loader's status handler after each load and emptied by openScene;
    // the lists hold the loaded scene's own objects (the engine owns them).
    property var sceneMaterials: []
    property var sceneCameras: []
    property var sceneLights: []
    property var selectedMaterial: null
    // Whether a scene is loaded: the viewer camera and the environment light have
    // something to show only then.
    property bool sceneLoaded: false
    // The neutral environment's light, on after loading a file without lights.
    property bool environmentLit: false
    // The scene file shown: the carried one unless the start-up code or the user chose
    // another (openScene).
    property url sceneSource: Qt.resolvedUrl("torus_and_cone.glb")
    readonly property bool showsCarriedScene: String(sceneSource) === String(Qt.resolvedUrl("torus_and_cone.glb"))
    // Whether the panel is to scroll to the node picked in the view once the frame that
    // lays out the opened node tree is shown.
    property bool revealPickedNode: false

    // Gives the selected material `color` as its base colour, where it has one.
    function applyColorToSelected(color) {
        if (!root.selectedMaterial)
            return
        if (root.selectedMaterial instanceof PrincipledMaterial)
            root.selectedMaterial.baseColor = color
        else if (root.selectedMaterial instanceof SpecularGlossyMaterial)
            root.selectedMaterial.albedoColor = color
    }

    // Shows the scene at `url` (a local file): the panel returns to its state before a
    // first load, then the file is checked and loaded. Opening the file shown loads it
    // anew.
    function openScene(url) {
        root.clearPanel()
        root.sceneSource = ""
        root.sceneSource = url
    }

    // Shows scene `index` of the file, or its material variant `index` (-1: the default
    // materials): the loader loads a copy of the file that shows it, and the lists fill
    // from it as after opening a file.
    function chooseScene(index) {
        root.clearPanel()
        sceneCheck.scene = index
    }
    function chooseVariant(index) {
        root.clearPanel()
        sceneCheck.variant = index
    }

    // Empties the lists before the loader lets go of their objects, and returns the panel
    // to its state before a load.
    function clearPanel() {
        root.selectedMaterial = null
        view3d.camera = null
        root.sceneLoaded = false
        root.environmentLit = false
        root.sceneMaterials = []
        root.sceneCameras = []
        root.sceneLights = []
        sceneAnimations.clear()
        sceneStatistics.clear()
        sceneTree.clear()
    }

    // An entry's name. A delegate may outlive its object for a moment when another file
    // replaces the scene (the list lets go of it before the loader destroys it, but the
    // delegate is deleted later), so a null object is allowed here and below.
    function displayName(object) {
        return object && object.objectName !== "" ? object.objectName : "(unnamed)"
    }

    width: 900
    height: 600
    visible: true
    title: root.showsCarriedScene || sceneCheck.fileName === "" ? qsTr("Scenepick")
                                                                : qsTr("%1 — Scenepick").arg(sceneCheck.fileName)

    SceneFileCheck {
        id: sceneCheck
        source: root.sceneSource
    }

    SceneAnimations {
        id: sceneAnimations
    }

    SceneStatistics {
        id: sceneStatistics
    }

    SceneTree {
        id: sceneTree
        material: root.selectedMaterial
    }

    Connections {
        target: root
        enabled: root.revealPickedNode
        function onFrameSwapped() {
            root.revealPickedNode = false
            const row = nodeTreeSection.revealSelected()
            if (!row)
                return
            // The row within the panel's view, with the panel's margin of 8 around it.
            const top = row.mapToItem(panelContent, 0, 0).y
            const bottom = top + row.height + 16
            if (bottom > panelScroll.contentY + panelScroll.height)
                panelScroll.contentY = Math.min(bottom - panelScroll.height,
                                                panelScroll.contentHeight - panelScroll.height)
            if (top < panelScroll.contentY)
                panelScroll.contentY = top
        }
    }

    Shortcut {
        sequences: [StandardKey.Open]
        onActivated: fileDialog.open()
    }

    // F shows the whole scene again through the viewer camera.
    Shortcut {
        sequence: "F"
        enabled: root.sceneLoaded
        onActivated: {
            viewerCamera.frame()
            view3d.camera = viewerCamera
        }
    }

    FileDialog {
        id: fileDialog
        title: qsTr("Open a glTF scene")
        nameFilters: [qsTr("glTF scenes (*.glb *.gltf)"), qsTr("All files (*)")]
        onAccepted: root.openScene(selectedFile)
    }

    // A list exactly as tall as its entries, showing `placeholderText` (if any) while
    // it is empty; then it is as tall as that text, so that the text can be seen.
    component EntryList: ListView {
        id: list
        property string placeholderText

        Layout.fillWidth: true
        Layout.preferredHeight: count > 0 || placeholderText === "" ? contentHeight
                                                                     : placeholder.implicitHeight
        clip: true
        // Nothing to scroll: the wheel and drags go to the panel.
        interactive: false

        Label {
            id: placeholder
            parent: list
            anchors.fill: parent
            visible: list.count === 0 && list.placeholderText !== ""
            text: list.placeholderText
            color: "#666688"
            font.pixelSize: 12
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // A material or camera entry: its name, highlighted while it is the one in use.
    component ObjectEntry: SelectableEntry {
        required property QtObject modelData
        text: root.displayName(modelData)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        View3D {
            id: view3d
            Layout.fillWidth: true
            Layout.fillHeight: true

            environment: SceneEnvironment {
                backgroundMode: lookSection.environmentBackground && root.environmentLit ? SceneEnvironment.SkyBox
                                                                                          : SceneEnvironment.Color
                clearColor: "#1a1a2e"
                lightProbe: root.environmentLit ? neutralEnvironment : null
                debugSettings: DebugSettings {
                    wireframeEnabled: lookSection.wireframe
                }
            }

            NeutralEnvironment {
                id: neutralEnvironment
            }

            ViewerCamera {
                id: viewerCamera
                aspectRatio: view3d.width / Math.max(view3d.height, 1)
            }

            ViewerControls {
                anchors.fill: parent
                camera: viewerCamera
                enabled: view3d.camera === viewerCamera
            }

            // A click on a model (a press and release without a drag, which orbits) selects
            // its node in the tree and scrolls the panel to it; one on empty space clears
            // the selection.
            TapHandler {
                id: pickHandler
                acceptedButtons: Qt.LeftButton
                onTapped: eventPoint => {
                    const hit = view3d.pick(eventPoint.position.x, eventPoint.position.y).objectHit
                    if (sceneTree.selectObject(hit) < 0)
                        return
                    nodeTreeSection.open = true
                    root.revealPickedNode = true
                }
            }

            RuntimeLoader {
                id: loader
                source: sceneCheck.checkedSource
                // The loader measures the loaded nodes when the scene is first synchronised
                // with the renderer, after the status has changed.
                onBoundsChanged: {
                    viewerCamera.boundsMinimum = bounds.minimum
                    viewerCamera.boundsMaximum = bounds.maximum
                    viewerCamera.frame()
                }
                onStatusChanged: {
                    if (status !== RuntimeLoader.Success)
                        return
                    // The 6.11 loader names nothing and stretches orthographic views.
                    SceneQuery.nameFromFile(loader)
                    SceneQuery.fitOrthographicCameras(loader, view3d)
                    root.sceneMaterials = SceneQuery.queryAll(loader, SceneQuery.Materials)
                    root.sceneCameras = SceneQuery.queryAll(loader, SceneQuery.Cameras)
                    root.sceneLights = SceneQuery.queryAll(loader, SceneQuery.Lights)
                    root.environmentLit = root.sceneLights.length === 0
                    viewerCamera.frame() // again when the new bounds come
                    root.sceneLoaded = true
                    sceneAnimations.load(loader, sceneCheck)
                    sceneStatistics.load(sceneCheck)
                    sceneTree.load(loader, sceneCheck)
                    view3d.camera = root.sceneCameras.length > 0 ? root.sceneCameras[0] : viewerCamera
                    if (root.sceneMaterials.length > 0)
                        root.selectedMaterial = root.sceneMaterials[0]
                }
            }

            Label {
                id: errorLabel
                anchors.centerIn: parent
                // A refusal of the check reads like an error of the loader.
                readonly property string reason: sceneCheck.problem !== "" ? sceneCheck.problem
                                                                           : loader.errorString
                width: Math.min(implicitWidth, view3d.width - 32)
                wrapMode: Text.Wrap
                color: "white"
                text: "Error: " + reason
                visible: sceneCheck.problem !== "" || loader.status === RuntimeLoader.Error
            }

            SceneWarnings {
                id: sceneWarnings
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                warnings: loader.status === RuntimeLoader.Success ? sceneCheck.warnings : []
            }
        }

        Rectangle {
            id: panel
            color: "#22223b"
            Layout.preferredWidth: 200
            Layout.fillHeight: true

            // The sections scroll when they are taller than the window; while they fit,
            // the filler at their end takes the height left over.
            Flickable {
                id: panelScroll
                anchors.fill: parent
                contentHeight: Math.max(height, panelContent.implicitHeight + 16)
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: panelContent
                    x: 8
                    y: 8
                    width: panelScroll.width - 16
                    height: panelScroll.contentHeight - 16
                    spacing: 12

                    ChoiceSection {
                        id: scenesSection
                        Layout.fillWidth: true
                        visible: sceneCheck.sceneNames.length > 1
                        title: "Scenes"
                        entries: sceneCheck.sceneNames
                        currentIndex: sceneCheck.scene >= 0 ? sceneCheck.scene : sceneCheck.defaultScene
                        onChosen: index => root.chooseScene(index)
                    }

                    ChoiceSection {
                        id: variantsSection
                        Layout.fillWidth: true
                        visible: sceneCheck.variantNames.length > 0
                        title: "Variants"
                        entries: ["Default"].concat(sceneCheck.variantNames)
                        currentIndex: sceneCheck.variant + 1
                        onChosen: index => root.chooseVariant(index - 1)
                    }

                    SectionLabel { text: "Materials" }

                    EntryList {
                        id: materialList
                        model: root.sceneMaterials
                        placeholderText: "No materials"
                        delegate: ObjectEntry {
                            width: materialList.width
                            highlighted: modelData === root.selectedMaterial
                            onClicked: root.selectedMaterial = modelData
                        }
                    }

                    SectionLabel {
                        text: "Base color"
                        visible: root.selectedMaterial !== null
                    }

                    Flow {
                        id: swatches
                        Layout.fillWidth: true
                        spacing: 6
                        visible: root.selectedMaterial !== null

                        Repeater {
                            id: swatchRepeater
                            model: ["#e74c3c", "#2ecc71", "#3498db", "#f39c12",
                                    "#9b59b6", "#1abc9c", "#e67e22", "#ecf0f1"]
                            delegate: Rectangle {
                                id: swatch
                                required property string modelData
                                width: 28
                                height: 28
                                radius: 14
                                color: modelData
                                border.color: "white"
                                border.width: 1

                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.applyColorToSelected(Qt.color(swatch.modelData))
                                }
                            }
                        }
                    }

                    SectionLabel { text: "Cameras" }

                    // The file's cameras, then the viewer's own as the last entry.
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0

                        EntryList {
                            id: cameraList
                            model: root.sceneCameras
                            delegate: ObjectEntry {
                                width: cameraList.width
                                highlighted: modelData === view3d.camera
                                onClicked: view3d.camera = modelData
                            }
                        }
                        ObjectEntry {
                            id: viewerEntry
                            Layout.fillWidth: true
                            visible: root.sceneLoaded
                            modelData: viewerCamera
                            highlighted: view3d.camera === viewerCamera
                            onClicked: view3d.camera = viewerCamera
                        }
                    }

                    SectionLabel { text: "Lights" }

                    // The file's lights, then the neutral environment as the last entry.
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0

                        EntryList {
                            id: lightList
                            model: root.sceneLights
                            placeholderText: "No lights"
                            delegate: SwitchEntry {
                                id: lightEntry
                                required property Light modelData
                                width: lightList.width
                                name: root.displayName(modelData)
                                switchedOn: modelData?.visible ?? false
                                onSwitched: switchedOn => lightEntry.modelData.visible = switchedOn
                            }
                        }
                        SwitchEntry {
                            id: environmentEntry
                            Layout.fillWidth: true
                            visible: root.sceneLoaded
                            name: "Environment"
                            switchedOn: root.environmentLit
                            onSwitched: switchedOn => root.environmentLit = switchedOn
                        }
                    }

                    AnimationSection {
                        id: animationSection
                        Layout.fillWidth: true
                        animations: sceneAnimations
                    }

                    StatisticsSection {
                        id: statisticsSection
                        Layout.fillWidth: true
                        statistics: sceneStatistics
                    }

                    LookSection {
                        id: lookSection
                        Layout.fillWidth: true
                        visible: root.sceneLoaded
                        environmentLit: root.environmentLit
                    }

                    NodeTreeSection {
                        id: nodeTreeSection
                        Layout.fillWidth: true
                        tree: sceneTree
                    }

                    ValidationSection {
                        id: validationSection
                        Layout.fillWidth: true
                        visible: sceneCheck.source.toString() !== ""
                        report: sceneCheck.report
                    }

                    Item { Layout.fillHeight: true }
                }
            }
        }
    }

    // A file dropped anywhere on the window is opened (the first, when several are).
    DropArea {
        anchors.fill: parent
        onEntered: drag => drag.accepted = drag.hasUrls
        onDropped: drop => {
            if (!drop.hasUrls)
                return
            drop.acceptProposedAction()
            root.openScene(drop.urls[0])
        }
    }
}

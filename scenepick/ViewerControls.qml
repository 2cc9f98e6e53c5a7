// The mouse over the view, while it renders through the viewer camera: a drag orbits
// the camera about its target, a drag with the middle button or with Shift held pans,
// the wheel zooms.
import QtQuick

Item {
    id: controls

    required property ViewerCamera camera

    DragHandler {
        target: null
        acceptedButtons: Qt.LeftButton
        acceptedModifiers: Qt.NoModifier
        onTranslationChanged: delta => controls.camera.orbit(delta.x, delta.y, controls.height)
    }
    DragHandler {
        target: null
        acceptedButtons: Qt.LeftButton
        acceptedModifiers: Qt.ShiftModifier
        onTranslationChanged: delta => controls.camera.pan(delta.x, delta.y, controls.height)
    }
    DragHandler {
        target: null
        acceptedButtons: Qt.MiddleButton
        onTranslationChanged: delta => controls.camera.pan(delta.x, delta.y, controls.height)
    }
    WheelHandler {
        target: null
        onWheel: event => controls.camera.zoom(event.angleDelta.y / 120)
    }
}

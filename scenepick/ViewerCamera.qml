// The inspector's own camera, for any scene: it looks at a point (`target`) from a
// distance, turns about it (orbit), moves with it across the view (pan) and comes closer
// or goes further (zoom). frame() aims it at the centre of a box and backs it off until
// the box's bounding sphere fits the view. Its near and far planes follow the box and
// the camera's place, so that a ring of a millimetre and a city of a kilometre both show
// with the depth buffer's precision spent on them.
import QtQuick
import QtQuick3D

PerspectiveCamera {
    id: camera

    // The box to frame, in scene coordinates.
    property vector3d boundsMinimum: Qt.vector3d(-1, -1, -1)
    property vector3d boundsMaximum: Qt.vector3d(1, 1, 1)
    // Width over height of the view the camera renders into.
    property real aspectRatio: 1

    property vector3d target: boundsCentre
    property real yawDeg: defaultYawDeg
    property real pitchDeg: defaultPitchDeg
    property real distance: 1

    readonly property real defaultYawDeg: 30
    readonly property real defaultPitchDeg: -20
    readonly property vector3d boundsCentre: boundsMinimum.plus(boundsMaximum).times(0.5)
    // Never zero, so that an empty or flat scene still gives planes and a distance.
    readonly property real boundsRadius: Math.max(boundsMaximum.minus(boundsMinimum).length() / 2, 1e-6)
    readonly property quaternion turn: Quaternion.fromEulerAngles(pitchDeg, yawDeg, 0)
    readonly property real centreDistance: position.minus(boundsCentre).length()

    // Points the camera at the box's centre from the default direction, as close as the
    // view's narrower field of view allows with the whole bounding sphere in sight.
    function frame() {
        const halfVerticalRad = fieldOfView * Math.PI / 360
        const halfHorizontalRad = Math.atan(Math.tan(halfVerticalRad) * aspectRatio)
        target = boundsCentre
        yawDeg = defaultYawDeg
        pitchDeg = defaultPitchDeg
        distance = 1.05 * boundsRadius / Math.sin(Math.min(halfVerticalRad, halfHorizontalRad))
    }

    // Turns about the target by a drag of (dxPx, dyPx): a drag across the whole view
    // height turns by 180 degrees; the camera never goes over the poles.
    function orbit(dxPx, dyPx, viewHeightPx) {
        const degPerPx = 180 / Math.max(viewHeightPx, 1)
        yawDeg -= dxPx * degPerPx
        pitchDeg = Math.max(-89, Math.min(89, pitchDeg - dyPx * degPerPx))
    }

    // Moves the camera and its target with a drag of (dxPx, dyPx), so that the point
    // under the pointer at the target's depth follows it.
    function pan(dxPx, dyPx, viewHeightPx) {
        const unitsPerPx = 2 * distance * Math.tan(fieldOfView * Math.PI / 360) / Math.max(viewHeightPx, 1)
        const right = turn.times(Qt.vector3d(1, 0, 0))
        const up = turn.times(Qt.vector3d(0, 1, 0))
        target = target.minus(right.times(dxPx * unitsPerPx)).plus(up.times(dyPx * unitsPerPx))
    }

    // Comes closer by `steps` wheel notches (further for negative steps), within 2 % and
    // 100 times the box's radius.
    function zoom(steps) {
        distance = Math.max(0.02 * boundsRadius, Math.min(100 * boundsRadius, distance * Math.pow(0.85, steps)))
    }

    objectName: "Viewer"
    fieldOfView: 45
    position: target.plus(turn.times(Qt.vector3d(0, 0, distance)))
    rotation: turn
    clipFar: centreDistance + 1.1 * boundsRadius
    clipNear: Math.max(centreDistance - 1.1 * boundsRadius, clipFar * 1e-4)
}

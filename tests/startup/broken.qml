// A root document that cannot be created: its import does not exist.
import QtQuick
import NoSuchModule

Window {
    visible: true
    NoSuchType {}
}

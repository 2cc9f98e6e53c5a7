import QtQuick
import QtQuick3D

RenderPass {
}

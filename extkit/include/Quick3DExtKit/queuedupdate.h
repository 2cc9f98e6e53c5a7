// Asks a scene object for a sync from the event loop, once however often it is asked
// before that sync runs. update() called inside updateSpatialNode() is lost; a queued
// one is not. The call is dropped if the object goes away first.
#pragma once

#include <QtCore/qmetaobject.h>
#include <QtQuick3D/private/qquick3dobject_p.h>

namespace extkit {

class QueuedUpdate
{
public:
    void request(QQuick3DObject *object)
    {
        if (m_queued)
            return;
        m_queued = true;
        QMetaObject::invokeMethod(
            object,
            [this, object] {
                m_queued = false;
                object->update();
            },
            Qt::QueuedConnection);
    }

private:
    bool m_queued = false;
};

} // namespace extkit

// QML-side base of a texture provider whose declared properties reach its shader:
// it finds the declared properties when the component is complete, gives its Texture
// inputs the scene manager, turns every change (property, input texture, an input going
// away) into a queued update, and forwards read-back requests to the render side.
//
// A subclass implements updateSpatialNode(): create its ProviderNode subclass, call
// syncNode(node) and, if takeChanged() is true, copy snapshot() and its own settings over.
#pragma once

#include "extkitglobal.h"
#include <Quick3DExtKit/queuedupdate.h>
#include <Quick3DExtKit/declaredproperties.h>
#include <Quick3DExtKit/providernode.h>
#include <Quick3DExtKit/shadersource.h>

#include <QtQuick3D/QQuick3DTextureProviderExtension>
#include <atomic>
#include <functional>
#include <memory>

namespace extkit {

class QUICK3DEXTKIT_EXPORT ProviderObject : public QQuick3DTextureProviderExtension
{
    Q_OBJECT
public:
    // `ownType` is the C++ type of the subclass: properties after its own are "declared".
    ProviderObject(const QMetaObject *ownType, QQuick3DObject *parent);
    ~ProviderObject() override;

    void componentComplete() override;

    // Renders of the output so far (read on the GUI thread between frames).
    quint64 renderCount() const { return m_renderCount->load(); }
    // Reads the output's texels after the next frame; `done` runs on the GUI thread.
    void requestTexels(std::function<void(const TexelImage &)> done, int layer = 0, int level = 0);

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

    // Marks the settings changed and asks for a sync (safe from anywhere on the GUI thread,
    // also from updateSpatialNode, where a direct update() would be lost).
    void markChanged();
    // Asks for a sync without marking anything changed.
    void queueSync();
    // True once per change; resets the flag.
    bool takeChanged();
    PropertySnapshot snapshot() const { return m_declared->snapshot(); }
    // Loads the fragment shader `shader`, a URL relative to the document that declares this
    // object; reports a missing, empty or unreadable file (or none set) as this object and
    // returns an invalid source then.
    ShaderSource loadFragmentShader(const QUrl &shader);
    // Hands pending read-backs to `node`, shares the render counter and this object's name
    // for warnings with it, and queues another sync while an input Texture has no render node
    // yet (its first sync comes later) or while the node has work pending.
    void syncNode(ProviderNode *node, const PropertySnapshot &snapshot);

private:
    void describeForWarnings();

    DeclaredProperties *m_declared;
    QByteArray m_typeName;
    Diagnostics m_diagnostics;   // shader file problems, found during sync
    bool m_changed = true;
    QueuedUpdate m_queuedUpdate;
    std::shared_ptr<std::atomic<quint64>> m_renderCount;
    QList<ReadBackRequest> m_pendingReadBacks;
    quint64 m_framesRunAtSync = 0;
    bool m_askedWithoutRun = false;
};

} // namespace extkit

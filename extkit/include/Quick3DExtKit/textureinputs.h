// The Textures that an object's declared properties hold, from when a property takes one
// until none holds it any more: each distinct Texture is watched once (its signals, and
// those of its textureData, which it may replace) and holds one reference on the owner's
// scene manager, which is what makes the engine build its render node.
//
// The owner says which Textures its properties hold now (update()) whenever a Texture
// property changes; changes of its other properties (a sun direction every frame) never
// reach this class, so they neither reconnect nor take references.
//
// Lives on the GUI thread, with its owner.
#pragma once

#include "extkitglobal.h"

#include <QtCore/qlist.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>

class QQuick3DSceneManager;
class QQuick3DTexture;
class QQuick3DTextureData;

namespace extkit {

class QUICK3DEXTKIT_EXPORT TextureInputs : public QObject
{
    Q_OBJECT
public:
    explicit TextureInputs(QObject *parent = nullptr);
    // Gives back every reference still taken.
    ~TextureInputs() override;

    // The distinct Textures held now: those that left are let go (connections and
    // reference), new ones are watched; the others keep theirs.
    void update(const QList<QQuick3DTexture *> &held);
    // References every watched Texture on `manager`, after giving back those taken under
    // another one; null (the owner left its scene) only gives them back.
    void setSceneManager(QQuick3DSceneManager *manager);

    // Whether `texture` is watched and alive: a property may still point at a Texture that
    // is being destroyed until QML clears it.
    bool isWatched(const QQuick3DTexture *texture) const;

Q_SIGNALS:
    // A watched Texture or its data changed, or one of them went away.
    void changed();

private Q_SLOTS:
    void onTextureChanged();

private:
    struct Watched
    {
        QPointer<QQuick3DTexture> texture;
        QList<QMetaObject::Connection> connections;      // the Texture's own signals
        QPointer<QQuick3DTextureData> data;              // its textureData when last looked at
        QList<QMetaObject::Connection> dataConnections;
        QPointer<QQuick3DSceneManager> referencedIn;     // the manager holding our reference, if any
    };

    void watch(Watched &w);
    void followData(Watched &w);
    void unwatch(Watched &w);
    void reference(Watched &w);
    static void release(Watched &w);

    QList<Watched> m_watched;
    QPointer<QQuick3DSceneManager> m_sceneManager;
};

} // namespace extkit

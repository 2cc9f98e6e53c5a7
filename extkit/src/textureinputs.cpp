// The life of an object's Texture inputs; see textureinputs.h.
#include <Quick3DExtKit/textureinputs.h>

#include <QtCore/qmetaobject.h>
#include <QtQuick3D/QQuick3DTextureData>
#include <QtQuick3D/private/qquick3dobject_p.h>
#include <QtQuick3D/private/qquick3dtexture_p.h>
#include <algorithm>

namespace extkit {

TextureInputs::TextureInputs(QObject *parent) : QObject(parent) {}

TextureInputs::~TextureInputs()
{
    for (Watched &w : m_watched)
        release(w);
}

void TextureInputs::update(const QList<QQuick3DTexture *> &held)
{
    // Those that left (or died: the QPointer is null) are let go; the others keep their
    // connections and reference, and only follow a replaced textureData.
    for (qsizetype i = m_watched.size() - 1; i >= 0; --i) {
        Watched &w = m_watched[i];
        if (w.texture && held.contains(w.texture.data())) {
            if (w.data != w.texture->textureData())
                followData(w);
            continue;
        }
        unwatch(w);
        m_watched.removeAt(i);
    }
    for (QQuick3DTexture *texture : held) {
        const bool known = std::any_of(m_watched.cbegin(), m_watched.cend(),
                                       [texture](const Watched &w) { return w.texture == texture; });
        if (known || !texture)
            continue;
        Watched w;
        w.texture = texture;
        watch(w);
        m_watched.append(std::move(w));
    }
}

bool TextureInputs::isWatched(const QQuick3DTexture *texture) const
{
    return texture && std::any_of(m_watched.cbegin(), m_watched.cend(), [texture](const Watched &w) {
               return w.texture && w.texture == texture;
           });
}

void TextureInputs::onTextureChanged()
{
    // The Texture may have taken other data.
    for (Watched &w : m_watched) {
        if (w.texture && w.data != w.texture->textureData())
            followData(w);
    }
    emit changed();
}

void TextureInputs::watch(Watched &w)
{
    QQuick3DTexture *texture = w.texture.data();
    // Any change of the Texture (source, data, filters, provider) may change what the shader
    // samples; its destruction too.
    const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("onTextureChanged()"));
    const QMetaObject *tmo = texture->metaObject();
    for (int s = 0; s < tmo->methodCount(); ++s) {
        const QMetaMethod m = tmo->method(s);
        if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0 && m.name().endsWith("Changed"))
            w.connections.append(connect(texture, m, this, slot));
    }
    // The property still points at the dying object until QML clears it; isWatched() is
    // false for it from now, and the owner's next update() drops it.
    w.connections.append(connect(texture, &QObject::destroyed, this, &TextureInputs::changed));
    followData(w);
    reference(w);
}

void TextureInputs::followData(Watched &w)
{
    for (const auto &c : std::as_const(w.dataConnections))
        disconnect(c);
    w.dataConnections.clear();
    w.data = w.texture ? w.texture->textureData() : nullptr;
    if (QQuick3DTextureData *data = w.data.data()) {
        // The data's size, format, depth or texels.
        w.dataConnections.append(
            connect(data, &QQuick3DTextureData::textureDataNodeDirty, this, &TextureInputs::changed));
        w.dataConnections.append(connect(data, &QObject::destroyed, this, &TextureInputs::changed));
    }
}

void TextureInputs::unwatch(Watched &w)
{
    for (const auto &c : std::as_const(w.connections))
        disconnect(c);
    for (const auto &c : std::as_const(w.dataConnections))
        disconnect(c);
    w.connections.clear();
    w.dataConnections.clear();
    release(w);
}

void TextureInputs::reference(Watched &w)
{
    if (w.referencedIn == m_sceneManager)
        return;
    release(w);
    if (w.texture && m_sceneManager) {
        QQuick3DObjectPrivate::refSceneManager(w.texture.data(), *m_sceneManager);
        w.referencedIn = m_sceneManager;
    }
}

void TextureInputs::release(Watched &w)
{
    // A dead manager took its references with it; a dead texture has none to give back.
    if (w.referencedIn && w.texture)
        QQuick3DObjectPrivate::derefSceneManager(w.texture.data());
    w.referencedIn = nullptr;
}

void TextureInputs::setSceneManager(QQuick3DSceneManager *manager)
{
    m_sceneManager = manager;
    for (Watched &w : m_watched)
        reference(w);
}

} // namespace extkit

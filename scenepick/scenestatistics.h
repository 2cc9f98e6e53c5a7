// The figures of a glTF file that the statistics section shows, counted from the file
// itself as the check has read it (gltffile.h): nodes, meshes, primitives, triangles, vertices, materials,
// textures with the pixels of their images, animations, the file's size and the asset's
// generator, version and copyright.
#pragma once

#include "scenefilecheck.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class SceneStatistics : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The figures in the order shown, each a map of "name" and "value" (text).
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)

public:
    explicit SceneStatistics(QObject *parent = nullptr);

    QVariantList entries() const { return m_entries; }

    // Counts the figures of the file that `check` has let through; none while it refuses one.
    Q_INVOKABLE void load(SceneFileCheck *check);
    Q_INVOKABLE void clear();

signals:
    void entriesChanged();

private:
    QVariantList m_entries;
};

// The node tree of a loaded glTF file, as a flat list of the rows a tree view shows: the
// nodes of the file's scene depth first (scenenodes.h), each with its depth, of which only
// those whose ancestors are all expanded are rows. A deep or wide scene stays one list
// view of plain rows (no nested views), and expanding or collapsing a node inserts or
// removes the rows of its subtree at once. At load, nodes are expanded breadth first for
// as long as the rows stay within `initialRowBudget`, so that a scene of thousands of
// nodes opens with its upper levels and its large subtrees collapsed.
//
// Each node is paired with the node object the loader made of it (the same pairing as the
// animations'): its switch hides that object (and with it its subtree) in the view, a
// model hit by a pick selects its node, and the material set in `material` highlights the
// nodes whose models use it. The transform shown is the file's, as written.
#pragma once

#include "scenefilecheck.h"

#include "gltffile.h"
#include "scenenodes.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class SceneTree : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    // The material whose nodes are highlighted (the one selected in the panel); null: none.
    Q_PROPERTY(QObject *material READ material WRITE setMaterial NOTIFY materialChanged FINAL)
    // The row of the selected node; -1 while none is selected (or its row is collapsed away).
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectionChanged FINAL)
    // The selected node's transform as the file gives it, each a map of "name" and
    // "value" (text): its translation, rotation (a quaternion x, y, z, w and the same as
    // Euler angles in degrees, as a Node's eulerRotation) and scale, or its matrix by rows.
    Q_PROPERTY(QVariantList selectedTransform READ selectedTransform NOTIFY selectionChanged FINAL)

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // the node's name, or "node N" (its index) for an unnamed one
        ContentsRole,                // what it holds: "mesh", "camera", "light", "skin", joined by ", "
        DepthRole,                   // 0 for the scene's roots
        HasChildrenRole,
        ExpandedRole,
        NodeVisibleRole, // the switch: the loaded node's own visibility
        ShownRole,       // whether it shows: it and all its ancestors are visible
        SelectedRole,
        UsesMaterialRole, // whether its model uses `material`
    };
    Q_ENUM(Role)

    // The most rows that expanding at load shows.
    static constexpr int initialRowBudget = 200;

    explicit SceneTree(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QObject *material() const { return m_material; }
    void setMaterial(QObject *material);
    int selectedRow() const;
    QVariantList selectedTransform() const;

    // Builds the tree of the file that `check` has let through and `loader` (a
    // RuntimeLoader) has loaded, and makes the loaded models pickable.
    Q_INVOKABLE void load(QObject *loader, SceneFileCheck *check);
    // Forgets the tree (before another file replaces the scene).
    Q_INVOKABLE void clear();
    Q_INVOKABLE void setExpanded(int row, bool expanded);
    // Shows or hides the loaded node of `row`, and with it its subtree.
    Q_INVOKABLE void setNodeVisible(int row, bool visible);
    // Selects the node of `row`; -1 clears the selection.
    Q_INVOKABLE void select(int row);
    // Selects the node whose loaded object is `object` (a pick's hit), expanding its
    // ancestors, and returns its row; for null or an object of no node, clears the
    // selection and returns -1.
    Q_INVOKABLE int selectObject(QObject *object);

signals:
    void materialChanged();
    void selectionChanged();

private slots:
    void onNodeVisibleChanged();

private:
    struct Node
    {
        scenefile::SceneNode scene;
        QPointer<QObject> loaded;
        int subtreeEnd = 0; // the position after its last descendant
        bool hasChildren = false;
        bool expanded = false;
        QString name;
        QString contents;
    };

    // The row showing the node at `position`; -1 when it is collapsed away.
    int rowOf(int position) const;
    // The first row showing a node at or after `position` (rowCount() when none).
    int firstRowFrom(int position) const;
    bool isShown(int position) const;
    bool usesMaterial(const Node &node) const;
    // The positions of the rows below the node at `position` while it is expanded.
    QList<int> rowsBelow(int position) const;
    // Expands the node at `position` (when collapsed) so that its children are rows.
    void expand(int position);
    void expandInitially();
    void setSelected(int position);
    // Tells the views that the rows of the nodes in positions [first, end) changed in `roles`.
    void rowsChanged(int first, int end, const QList<int> &roles);

    std::shared_ptr<const scenefile::GltfFile> m_file;
    QList<Node> m_nodes;                     // depth first
    QList<int> m_rows;                       // the positions of the nodes shown as rows, ascending
    QHash<const QObject *, int> m_positions; // of the loaded node objects
    QPointer<QObject> m_material;
    int m_selected = -1; // position of the selected node
};

// The node tree of a loaded glTF file (see scenetree.h).
#include "scenetree.h"

#include "scenefilecheck.h"

#include <QJsonArray>
#include <QMetaMethod>
#include <QQmlListReference>
#include <QQuaternion>
#include <QVector3D>

#include <algorithm>

namespace {

// An index outside the array gives an empty object, so the readers below see a node without any
// keys.
QJsonObject fileNode(const QJsonObject &json, int index)
{
    return json.value(QLatin1String("nodes")).toArray().at(index).toObject();
}

// What a node of the file holds, as the tree lists it.
QString contentsOf(const QJsonObject &node)
{
    QStringList parts;
    if (node.contains(QLatin1String("mesh")))
        parts << QStringLiteral("mesh");
    if (node.contains(QLatin1String("camera")))
        parts << QStringLiteral("camera");
    // The light is referenced inside the node's extension object. A missing link in this chain
    // yields an empty object, so no separate tests are needed.
    if (node.value(QLatin1String("extensions"))
            .toObject()
            .value(QLatin1String("KHR_lights_punctual"))
            .toObject()
            .contains(QLatin1String("light")))
        parts << QStringLiteral("light");
    if (node.contains(QLatin1String("skin")))
        parts << QStringLiteral("skin");
    return parts.join(QStringLiteral(", "));
}

// `value` (a JSON array of numbers) when it has `count` of them, else `missing`.
QList<double> numbersOf(const QJsonValue &value, qsizetype count, const QList<double> &missing)
{
    const QJsonArray array = value.toArray();
    // An absent value reads as an empty array and takes the same way out as one of the wrong
    // length.
    if (array.size() != count)
        return missing;
    QList<double> numbers;
    for (const QJsonValue &number : array)
        numbers.append(number.toDouble());
    return numbers;
}

QString text(const QList<double> &numbers)
{
    QStringList parts;
    for (double number : numbers)
        parts << QString::number(number, 'g', 6);
    return parts.join(QStringLiteral(", "));
}

QVariantMap entry(const QString &name, const QString &value)
{
    return { { QStringLiteral("name"), name }, { QStringLiteral("value"), value } };
}

} // namespace

SceneTree::SceneTree(QObject *parent) : QAbstractListModel(parent) {}

int SceneTree::rowCount(const QModelIndex &parent) const
{
    // The model is a flat list in which depth is only a role, so no row has rows beneath it.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> SceneTree::roleNames() const
{
    return { { NameRole, "name" },
             { ContentsRole, "contents" },
             { DepthRole, "depth" },
             { HasChildrenRole, "hasChildren" },
             { ExpandedRole, "expanded" },
             { NodeVisibleRole, "nodeVisible" },
             { ShownRole, "shown" },
             { SelectedRole, "selected" },
             { UsesMaterialRole, "usesMaterial" } };
}

QVariant SceneTree::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Two indexes are in play throughout: a row is a place in m_rows, and m_rows holds positions
    // in m_nodes. Rows shift as branches open and close, while positions stay fixed until the next
    // load or clear.
    const int position = m_rows.at(index.row());
    const Node &node = m_nodes.at(position);
    switch (role) {
    case NameRole: return node.name;
    case ContentsRole: return node.contents;
    case DepthRole: return node.scene.depth;
    case HasChildrenRole: return node.hasChildren;
    case ExpandedRole: return node.expanded;
    // This is the node's own flag, whereas ShownRole also takes its ancestors into account. A node
    // without a loaded object counts as visible.
    case NodeVisibleRole: return node.loaded ? node.loaded->property("visible").toBool() : true;
    case ShownRole: return isShown(position);
    case SelectedRole: return position == m_selected;
    case UsesMaterialRole: return usesMaterial(node);
    default: return {};
    }
}

void SceneTree::setMaterial(QObject *material)
{
    if (material == m_material)
        return;
    m_material = material;
    // Nothing is cached for this role: data() compares materials when asked, so announcing the
    // change for all current rows is enough.
    rowsChanged(0, int(m_nodes.size()), { UsesMaterialRole });
    emit materialChanged();
}

int SceneTree::selectedRow() const
{
    // Also -1 while the selected node lies in a collapsed branch; the selection itself is kept.
    return m_selected < 0 ? -1 : rowOf(m_selected);
}

// The values come from the file's JSON and not from the loaded object, so they show what the file
// states.
QVariantList SceneTree::selectedTransform() const
{
    if (m_selected < 0 || !m_file)
        return {};
    const QJsonObject node = fileNode(m_file->json(), m_nodes.at(m_selected).scene.index);
    // The empty fallback marks a node without a full matrix, which is then described by
    // translation, rotation and scale.
    const QList<double> matrix = numbersOf(node.value(QLatin1String("matrix")), 16, {});
    if (!matrix.isEmpty()) {
        // Written column by column; shown row by row.
        QVariantList rows;
        for (int row = 0; row < 4; ++row) {
            // Row 0 takes elements 0, 4, 8 and 12, so the translation in elements 12 to 14 ends up
            // in the last column. Only the first row carries the title.
            rows.append(entry(row == 0 ? tr("Matrix") : QString(),
                              text({ matrix[row], matrix[4 + row], matrix[8 + row], matrix[12 + row] })));
        }
        return rows;
    }
    const QList<double> q = numbersOf(node.value(QLatin1String("rotation")), 4, { 0, 0, 0, 1 });
    // glTF stores x, y, z, w, but QQuaternion takes the scalar first, hence q[3] in front. The
    // default 0, 0, 0, 1 gives angles of zero.
    const QVector3D eulerDeg = QQuaternion(float(q[3]), float(q[0]), float(q[1]), float(q[2])).toEulerAngles();
    return { entry(tr("Translation"), text(numbersOf(node.value(QLatin1String("translation")), 3, { 0, 0, 0 }))),
             entry(tr("Rotation"), text(q)),
             entry(tr("Euler (deg)"), text({ eulerDeg.x(), eulerDeg.y(), eulerDeg.z() })),
             entry(tr("Scale"), text(numbersOf(node.value(QLatin1String("scale")), 3, { 1, 1, 1 }))) };
}

void SceneTree::clear()
{
    beginResetModel();
    for (const Node &node : std::as_const(m_nodes)) {
        // The connections go before the nodes are forgotten, so that objects still alive no longer
        // report to a model that has dropped them.
        if (node.loaded)
            disconnect(node.loaded, nullptr, this, nullptr);
    }
    m_nodes.clear();
    m_rows.clear();
    m_positions.clear();
    m_file.reset();
    m_selected = -1;
    endResetModel();
    emit selectionChanged();
}

void SceneTree::load(QObject *loader, SceneFileCheck *check)
{
    // Runs before the early return, so that a null loader or a refused file leaves the tree empty.
    // It completes a model reset of its own before the one below begins.
    clear();
    m_file = check ? check->file() : nullptr;
    if (!loader || !m_file)
        return;
    beginResetModel();
    const QJsonObject &json = m_file->json();
    // The scene must be the one the loader was given: pairing goes by order alone, so another
    // scene would match nodes with the wrong objects.
    const QList<scenefile::SceneNode> sceneNodes = scenefile::sceneNodes(json, check->shownScene(), loader);
    // The node classes are known here only by name, so the signal is looked up at run time and
    // connected through meta-methods. The slot must keep this exact signature to be found.
    static const QMetaMethod visibleChangedSlot
        = staticMetaObject.method(staticMetaObject.indexOfSlot("onNodeVisibleChanged()"));
    m_nodes.reserve(sceneNodes.size());
    for (const scenefile::SceneNode &sceneNode : sceneNodes) {
        const QJsonObject node = fileNode(json, sceneNode.index);
        const QString name = node.value(QLatin1String("name")).toString();
        // The size is read before the append, so subtreeEnd starts as the node's own position plus
        // one: a subtree of just itself, with the end exclusive.
        m_nodes.append({ sceneNode, sceneNode.loaded, int(m_nodes.size()) + 1, false, false,
                         name.isEmpty() ? tr("node %1").arg(sceneNode.index) : name, contentsOf(node) });
        if (QObject *loaded = sceneNode.loaded) {
            // This map leads from an object back to its position, for the visibility signal and
            // for selectObject().
            m_positions.insert(loaded, int(m_nodes.size()) - 1);
            const QMetaObject *type = loaded->metaObject();
            connect(loaded, type->property(type->indexOfProperty("visible")).notifySignal(), this, visibleChangedSlot);
            // A click in the view finds a model only when it is pickable.
            if (loaded->inherits("QQuick3DModel"))
                loaded->setProperty("pickable", true);
        }
    }
    // Depth first, a subtree is the run of positions after its root.
    for (qsizetype p = m_nodes.size() - 1; p >= 0; --p) {
        // Going backwards, each node's end is final before it is passed to its parent. For a chain
        // 0, 1, 2, node 2 raises the end of 1 to 3, then 1 raises that of 0 to 3; forwards, 0
        // would stop at 2.
        const int parent = m_nodes.at(p).scene.parent;
        if (parent >= 0) {
            m_nodes[parent].hasChildren = true;
            m_nodes[parent].subtreeEnd = std::max(m_nodes[parent].subtreeEnd, m_nodes.at(p).subtreeEnd);
        }
    }
    expandInitially();
    endResetModel();
}

// Opens the tree level by level until the row budget is used, so that upper levels come before
// deep branches. It needs finished subtreeEnd values and fills m_rows without row signals, so it
// must run inside a model reset.
void SceneTree::expandInitially()
{
    QList<int> level; // the rows of one depth, all of whose ancestors are expanded
    for (int p = 0; p < m_nodes.size(); p = m_nodes.at(p).subtreeEnd)
        level.append(p);
    // The roots count towards the budget but are listed even when they exceed it.
    qsizetype rows = level.size();
    while (!level.isEmpty()) {
        QList<int> next;
        for (int p : std::as_const(level)) {
            QList<int> children;
            for (int c = p + 1; c < m_nodes.at(p).subtreeEnd; c = m_nodes.at(c).subtreeEnd)
                children.append(c);
            // A node whose children do not fit is passed over without ending the search. With 8
            // rows and a budget of 10, say, three children are refused, but a later node with two
            // still opens.
            if (children.isEmpty() || rows + children.size() > initialRowBudget)
                continue;
            m_nodes[p].expanded = true;
            rows += children.size();
            next += children;
        }
        level = next;
    }
    // An expanded node is followed by its first child, a collapsed one by whatever comes after its
    // subtree. This keeps m_rows in ascending order, which the binary search in firstRowFrom()
    // depends on.
    for (int p = 0; p < m_nodes.size(); p = m_nodes.at(p).expanded ? p + 1 : m_nodes.at(p).subtreeEnd)
        m_rows.append(p);
}

// Gives the first row at or after `position`, or the row count if there is none. With rows holding
// positions 0, 1 and 4, position 2 gives row 2 and position 5 gives 3.
int SceneTree::firstRowFrom(int position) const
{
    return int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), position) - m_rows.cbegin());
}

int SceneTree::rowOf(int position) const
{
    const int row = firstRowFrom(position);
    return row < m_rows.size() && m_rows.at(row) == position ? row : -1;
}

bool SceneTree::isShown(int position) const
{
    // Starts at the node itself and climbs to its root, so one hidden ancestor is enough. Nodes
    // without a loaded object hide nothing.
    for (int p = position; p >= 0; p = m_nodes.at(p).scene.parent) {
        if (m_nodes.at(p).loaded && !m_nodes.at(p).loaded->property("visible").toBool())
            return false;
    }
    return true;
}

bool SceneTree::usesMaterial(const Node &node) const
{
    if (!m_material || !node.loaded || !node.loaded->inherits("QQuick3DModel"))
        return false;
    const QQmlListReference materials(node.loaded, "materials");
    for (qsizetype i = 0; i < materials.count(); ++i) {
        if (materials.at(i) == m_material)
            return true;
    }
    return false;
}

// Lists what would show below the node if it were open, whatever its own flag says. Expanded flags
// further down are honoured, so a reopened branch returns as it was left.
QList<int> SceneTree::rowsBelow(int position) const
{
    QList<int> rows;
    for (int p = position + 1; p < m_nodes.at(position).subtreeEnd;
         p = m_nodes.at(p).expanded ? p + 1 : m_nodes.at(p).subtreeEnd)
        rows.append(p);
    return rows;
}

void SceneTree::expand(int position)
{
    Node &node = m_nodes[position];
    if (node.expanded || !node.hasChildren)
        return;
    // Set before the row is looked up, so that a node hidden in a collapsed branch appears open
    // once its ancestors are.
    node.expanded = true;
    const int row = rowOf(position);
    if (row < 0)
        return; // shown once its ancestors are expanded
    const QList<int> below = rowsBelow(position);
    // The last row is inclusive: with three nodes below row 2, rows 3 to 5 are inserted. The range
    // cannot be empty, since the node has children.
    beginInsertRows({}, row + 1, row + int(below.size()));
    // Makes room in one step with placeholder zeros, which the copy overwrites before the
    // insertion is announced as finished.
    m_rows.insert(row + 1, below.size(), 0);
    std::copy(below.cbegin(), below.cend(), m_rows.begin() + row + 1);
    endInsertRows();
    emit dataChanged(index(row), index(row), { ExpandedRole });
}

void SceneTree::setExpanded(int row, bool expanded)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const int position = m_rows.at(row);
    if (expanded) {
        expand(position);
    } else if (m_nodes.at(position).expanded) {
        // Only this node's flag changes; its descendants keep theirs for the next expansion.
        m_nodes[position].expanded = false;
        // The first row past the subtree. With rows holding 0, 1, 2 and 5, collapsing a node at
        // row 0 whose subtree ends at 5 gives 3, so rows 1 and 2 go.
        const int end = firstRowFrom(m_nodes.at(position).subtreeEnd);
        if (end > row + 1) {
            beginRemoveRows({}, row + 1, end - 1);
            m_rows.remove(row + 1, end - row - 1);
            endRemoveRows();
        }
        emit dataChanged(index(row), index(row), { ExpandedRole });
    }
    if (m_selected >= 0)
        emit selectionChanged(); // its row moved, or is collapsed away
}

void SceneTree::setNodeVisible(int row, bool visible)
{
    if (row < 0 || row >= m_rows.size())
        return;
    if (QObject *loaded = m_nodes.at(m_rows.at(row)).loaded)
        loaded->setProperty("visible", visible); // onNodeVisibleChanged() updates the rows
}

void SceneTree::onNodeVisibleChanged()
{
    const int position = m_positions.value(sender(), -1);
    // The whole subtree is announced, because hiding a node changes ShownRole for everything below
    // it.
    if (position >= 0)
        rowsChanged(position, m_nodes.at(position).subtreeEnd, { NodeVisibleRole, ShownRole });
}

void SceneTree::select(int row)
{
    setSelected(row >= 0 && row < m_rows.size() ? m_rows.at(row) : -1);
}

// An object that is null or not in the tree clears the selection and returns -1.
int SceneTree::selectObject(QObject *object)
{
    const int position = object ? m_positions.value(object, -1) : -1;
    if (position >= 0) {
        QList<int> ancestors;
        for (int p = m_nodes.at(position).scene.parent; p >= 0; p = m_nodes.at(p).scene.parent)
            ancestors.prepend(p);
        for (int p : std::as_const(ancestors))
            expand(p); // from the root down, so that each is a row when it is expanded
    }
    setSelected(position);
    return selectedRow();
}

// The selection is kept as a position so that it survives rows moving. Both the old and the new
// node are announced, each only if it has a row now.
void SceneTree::setSelected(int position)
{
    const int previous = m_selected;
    m_selected = position;
    for (int p : { previous, position }) {
        if (const int row = p < 0 ? -1 : rowOf(p); row >= 0)
            emit dataChanged(index(row), index(row), { SelectedRole });
    }
    emit selectionChanged();
}

// Takes positions with `end` exclusive and turns them into rows. If the range is wholly collapsed,
// the last row falls before the first and nothing is emitted: with rows holding 0 and 4, positions
// 1 up to 4 give first row 1 and last row 0.
void SceneTree::rowsChanged(int first, int end, const QList<int> &roles)
{
    const int firstRow = firstRowFrom(first);
    const int lastRow = firstRowFrom(end) - 1;
    if (lastRow >= firstRow)
        emit dataChanged(index(firstRow), index(lastRow), roles);
}

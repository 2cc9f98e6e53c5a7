// Reaching the controls of the fog scene's settings pane from a test, the way a user finds
// them: by their label. The pane's controls live in its own QML context (and in the drawer's
// popup), so they are found by walking the object and item trees rather than by id.
#pragma once

#include <QObject>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

namespace paneaccess {

// Every object below `root`, through QObject children, visual children and popup contents,
// each once, depth first in declaration order.
inline void walk(QObject *root, const std::function<void(QObject *)> &visit)
{
    QSet<QObject *> seen;
    std::function<void(QObject *)> step = [&](QObject *object) {
        if (!object || seen.contains(object))
            return;
        seen.insert(object);
        visit(object);
        if (auto *item = qobject_cast<QQuickItem *>(object)) {
            for (QQuickItem *child : item->childItems())
                step(child);
        }
        const QVariant contentItem = object->property("contentItem");
        if (object->inherits("QQuickPopup") && contentItem.isValid())
            step(contentItem.value<QObject *>());
        for (QObject *child : object->children())
            step(child);
    };
    step(root);
}

// The first object below `root` whose string property `property` is `value` and that has
// the property `marker` (which tells the kind of control), or null.
inline QObject *find(QObject *root, const char *property, const QString &value, const char *marker)
{
    QObject *found = nullptr;
    walk(root, [&](QObject *object) {
        if (!found && object->property(property).toString() == value
            && object->metaObject()->indexOfProperty(marker) >= 0)
            found = object;
    });
    return found;
}

// A SliderRow by its label (it has numDecimals), a ComboRow (comboWidth), a section header
// (expanded), a check box by its text (checkState).
inline QObject *sliderRow(QObject *pane, const QString &label)
{
    return find(pane, "label", label, "numDecimals");
}
inline QObject *comboRow(QObject *pane, const QString &label)
{
    return find(pane, "label", label, "comboWidth");
}
inline QObject *sectionHeader(QObject *pane, const QString &title)
{
    return find(pane, "title", title, "expanded");
}
inline QObject *checkBox(QObject *pane, const QString &text)
{
    return find(pane, "text", text, "checkState");
}

// The light row's shadow box next to the light box `lightText`: its sibling in the row.
inline QObject *shadowBoxOf(QObject *pane, const QString &lightText)
{
    auto *box = qobject_cast<QQuickItem *>(checkBox(pane, lightText));
    if (!box || !box->parentItem())
        return nullptr;
    for (QQuickItem *sibling : box->parentItem()->childItems()) {
        if (sibling != box && sibling->property("text").toString() == QLatin1String("shadow"))
            return sibling;
    }
    return nullptr;
}

// The first object below `root` that inherits `className`.
inline QObject *firstOfClass(QObject *root, const char *className)
{
    QObject *found = nullptr;
    walk(root, [&](QObject *object) {
        if (!found && object->inherits(className))
            found = object;
    });
    return found;
}

// The text shown by the value read-out of a SliderRow: the label in its first line that is
// not the row's own label.
inline QString readout(QObject *row)
{
    QString text;
    walk(row, [&](QObject *object) {
        if (text.isEmpty() && object->inherits("QQuickLabel") && object->parent() != nullptr
            && object->property("horizontalAlignment").toInt() == Qt::AlignRight)
            text = object->property("text").toString();
    });
    return text;
}

} // namespace paneaccess

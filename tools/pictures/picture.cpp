// Renders one view of a program for the READMEs: loads the program's real QML module
// in-process (as its start-up does), sets properties the program's settings would set,
// waits a fixed number of frames and saves the window.
//
//   <program>_picture URL OUT.png [FRAMES] [PATH=VALUE...]
//
// PATH names a property: the first element is a QML id of the root document, or
// "*Class" for the first object whose class name contains Class; each further element
// follows an object-valued property, or else names an id among the objects under it (the
// controls inside a settings pane). VALUE is true, false, a number, @ID (the
// object with that id in the root document) or text.
#include "quickfixture.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <cstdio>

namespace {

// The first object under `from` (QObject children, visual children, a window's content)
// that `match` accepts, depth first.
template<typename Match> QObject *findFirst(QObject *from, const Match &match)
{
    if (match(from))
        return from;
    QObjectList next = from->children();
    if (auto *item = qobject_cast<QQuickItem *>(from))
        for (QQuickItem *child : item->childItems())
            next.append(child);
    if (auto *window = qobject_cast<QQuickWindow *>(from))
        next.append(window->contentItem());
    for (QObject *child : std::as_const(next))
        if (QObject *found = findFirst(child, match))
            return found;
    return nullptr;
}

QObject *firstOfClass(QObject *from, const QByteArray &cls)
{
    return findFirst(from, [&](QObject *o) { return QByteArray(o->metaObject()->className()).contains(cls); });
}

// An object-valued property of `object`, or else the object with QML id `name` among
// the objects of the document `object` was made from.
QObject *step(QObject *object, const QString &name)
{
    const QVariant value = object->property(name.toUtf8());
    if (auto *child = value.value<QObject *>())
        return child;
    return findFirst(object, [&](QObject *o) {
        QQmlContext *context = qmlContext(o);
        return o != object && context && context->nameForObject(o) == name;
    });
}

QVariant parseValue(QuickFixture &f, const QString &text)
{
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true");
    if (text.startsWith(u'@'))
        return QVariant::fromValue(f.byId(text.mid(1)));
    bool number = false;
    const double d = text.toDouble(&number);
    return number ? QVariant(d) : QVariant(text);
}

bool apply(QuickFixture &f, const QString &assignment)
{
    const qsizetype eq = assignment.indexOf(u'=');
    QStringList path = assignment.left(eq).split(u'.');
    if (eq < 0 || path.size() < 2) {
        std::fprintf(stderr, "picture: '%s' is not PATH.PROPERTY=VALUE\n", qPrintable(assignment));
        return false;
    }
    const QString property = path.takeLast();
    const QString first = path.takeFirst();
    QObject *object = first.startsWith(u'*') ? firstOfClass(f.root(), first.mid(1).toUtf8()) : f.byId(first);
    for (const QString &name : std::as_const(path))
        object = object ? step(object, name) : nullptr;
    if (!object) {
        std::fprintf(stderr, "picture: no object at '%s'\n", qPrintable(assignment.left(eq)));
        return false;
    }
    if (!object->setProperty(property.toUtf8(), parseValue(f, assignment.mid(eq + 1)))) {
        std::fprintf(stderr, "picture: cannot set '%s' on %s\n", qPrintable(property),
                     object->metaObject()->className());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s URL OUT.png [FRAMES] [PATH=VALUE...]\n", argv[0]);
        return 2;
    }
    QuickFixture f;
    if (!f.load(QUrl(args.at(0))) || !f.window()) {
        std::fprintf(stderr, "picture: %s did not load as a window\n", qPrintable(args.at(0)));
        return 1;
    }
    int frames = 30;
    QStringList assignments = args.mid(2);
    if (!assignments.isEmpty() && !assignments.first().contains(u'='))
        frames = assignments.takeFirst().toInt();
    for (const QString &a : std::as_const(assignments))
        if (!apply(f, a))
            return 1;
    // Generous: the first frames compile pipelines on a software renderer.
    if (!f.waitFrames(frames, 180000)) {
        std::fprintf(stderr, "picture: no %d frames within 3 minutes\n", frames);
        return 1;
    }
    const QImage image = f.grab();
    if (image.isNull() || !image.save(args.at(1))) {
        std::fprintf(stderr, "picture: could not grab or write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}

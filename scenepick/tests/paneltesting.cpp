// Helpers of the inspector's tests (see paneltesting.h).
#include "paneltesting.h"

#include <QFile>
#include <QGuiApplication>
#include <QJSValue>
#include <QJsonDocument>
#include <QMetaObject>
#include <QQmlListReference>
#include <QQuickWindow>
#include <QWheelEvent>
#include <cstring>
#include <QtEndian>
#include <QtMath>
#include <QtTest>

namespace inspector {

QList<QObject *> listProperty(QObject *root, const char *name)
{
    QVariant value = root->property(name);
    // A QML `var` property that holds a JavaScript array can arrive wrapped in a QJSValue;
    // toVariant() unwraps it so that toList() below sees the elements.
    if (value.canConvert<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    QList<QObject *> objects;
    const QVariantList items = value.toList();
    // An element that is no QObject is appended as null, so the result keeps the length and
    // indices of the QML list.
    for (const QVariant &item : items)
        objects.append(item.value<QObject *>());
    return objects;
}

QQuickItem *entry(QQuickItem *list, int index)
{
    QQuickItem *item = nullptr;
    // A ListView instantiates delegates only in and near its visible area, so an entry scrolled
    // far away leaves `item` null.
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

QQuickItem *findItem(QQuickItem *item, const char *className)
{
    const QList<QQuickItem *> children = item->childItems();
    // Depth first: a child is tested before its own descendants, and those before its next
    // sibling. `item` itself is not tested.
    for (QQuickItem *child : children) {
        if (child->inherits(className))
            return child;
        if (QQuickItem *found = findItem(child, className))
            return found;
    }
    return nullptr;
}

void click(QQuickItem *item, QPointF pos)
{
    // A negative x alone selects the centre: an item of 80 by 20 is then clicked at (40, 10).
    if (pos.x() < 0)
        pos = QPointF(item->width() / 2, item->height() / 2);
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, item->mapToScene(pos).toPoint());
}

void wheel(QQuickItem *item, QPointF pos, int notches)
{
    QWindow *window = item->window();
    const QPointF scenePos = item->mapToScene(pos);
    // Qt counts wheel angles in eighths of a degree, 120 for a usual notch of 15 degrees, so two
    // notches give 240.
    QWheelEvent event(scenePos, window->mapToGlobal(scenePos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers before it returns, which is why the event may live on the stack.
    QGuiApplication::sendEvent(window, &event);
}

QColor colorOf(QObject *item)
{
    return item->property("color").value<QColor>();
}

static void collectModels(QObject *object, QList<QObject *> &out)
{
    for (QObject *child : object->children()) {
        if (child->inherits("QQuick3DModel"))
            out.append(child);
        // The descent goes on below a match too, so models parented to other models are found.
        collectModels(child, out);
    }
}

QList<QObject *> models(QObject *loader)
{
    QList<QObject *> out;
    collectModels(loader, out);
    return out;
}

QPoint facingPixel(QQuickItem *view, QObject *model, QVector3D offset)
{
    auto *camera = view->property("camera").value<QObject *>();
    const QVector3D centre = model->property("scenePosition").value<QVector3D>();
    const QVector3D towardsCamera = (camera->property("scenePosition").value<QVector3D>() - centre).normalized();
    // Dropping y makes offset.x() a move at constant height: for a direction of (0.6, 0.8, 0) it
    // goes along (1, 0, 0). With the camera straight above, the vector is zero, stays so when
    // normalized, and offset.x() has no effect.
    QVector3D horizontal(towardsCamera.x(), 0, towardsCamera.z());
    horizontal.normalize();
    const QVector3D point = centre + horizontal * offset.x() + QVector3D(0, offset.y(), 0) + towardsCamera * offset.z();
    QVector3D viewPos;
    QMetaObject::invokeMethod(view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, viewPos), Q_ARG(QVector3D, point));
    const qreal dpr = view->window()->devicePixelRatio();
    // Scaling comes before rounding to keep fractions: 100.5 at a ratio of 2 becomes pixel 201.
    return (view->mapToScene(QPointF(viewPos.x(), viewPos.y())) * dpr).toPoint();
}

QVector3D chromaticity(const QVector3D &linear)
{
    const float sum = linear.x() + linear.y() + linear.z();
    // Brightness cancels out: (0.2, 0.4, 0.2) and (0.4, 0.8, 0.4) both give (0.25, 0.5, 0.25). The
    // test on the sum avoids dividing by zero.
    return sum > 0 ? linear / sum : QVector3D(1, 1, 1) / 3;
}

QString fixturePath(const char *name)
{
    return QStringLiteral(FIXTURE_DIR "/%1.glb").arg(QLatin1String(name));
}

QByteArray editedGlb(const QString &path, const std::function<void(QJsonObject &)> &edit)
{
    // The GLB layout: a 12-byte header, the JSON chunk's 8-byte header (its length first)
    // and its data, then the binary chunk with its header.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The length read at offset 12 and the JSON at offset 20 both need these 20 bytes.
    if (bytes.size() < 20)
        return {};
    const quint32 jsonBytes = qFromLittleEndian<quint32>(bytes.constData() + 12);
    QJsonObject json = QJsonDocument::fromJson(bytes.mid(20, jsonBytes)).object();
    const QByteArray binChunk = bytes.mid(20 + jsonBytes); // with its header
    edit(json);
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    // The padding must be spaces, which JSON allows after its end: 101 bytes of text grow to 104.
    while (text.size() % 4)
        text.append(' ');
    QByteArray out(20, '\0');
    memcpy(out.data(), "glTF", 4);
    qToLittleEndian<quint32>(2, out.data() + 4);
    // The total covers both headers and chunks; `binChunk` already includes its own header. With
    // 104 bytes of text and a 508-byte chunk it is 632.
    qToLittleEndian<quint32>(quint32(20 + text.size() + binChunk.size()), out.data() + 8);
    qToLittleEndian<quint32>(quint32(text.size()), out.data() + 12);
    memcpy(out.data() + 16, "JSON", 4);
    return out + text + binChunk;
}

// Only the pointer is kept, so the string must outlive the test object, as a literal does.
PanelTest::PanelTest(const char *section) : m_section(section) {}

PanelTest::~PanelTest() = default;

bool PanelTest::loadInspector()
{
    if (!m_folder.isValid()) {
        qWarning("no folder for the test's files: %s", qPrintable(m_folder.errorString()));
        return false;
    }
    m_fixture = std::make_unique<QuickFixture>();
    if (!m_fixture->load(QUrl(QStringLiteral("qrc:/main.qml"))))
        return false;
    m_root = m_fixture->root();
    m_loader = m_fixture->byId(QStringLiteral("loader"));
    return m_root && m_loader;
}

QQuickItem *PanelTest::item(const char *id) const
{
    return m_fixture->byId<QQuickItem>(QString::fromLatin1(id));
}

QQuickItem *PanelTest::control(const char *name) const
{
    return item(m_section)->findChild<QQuickItem *>(QString::fromLatin1(name));
}

void PanelTest::openScene(const QUrl &url)
{
    // The argument is wrapped in a QVariant because untyped parameters of QML functions are
    // QVariants to the meta-object system. A failing QVERIFY leaves only this helper; the calling
    // test function runs on.
    QVERIFY(QMetaObject::invokeMethod(m_root, "openScene", Q_ARG(QVariant, QVariant::fromValue(url))));
}

void PanelTest::waitForLoad()
{
    // Polls while processing events, and passes at once if the status is already 1.
    QTRY_COMPARE(m_loader->property("status").toInt(), 1); // RuntimeLoader.Success
}

QString PanelTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_folder.filePath(name));
    // An existing file of that name is truncated first, and a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

void PanelTest::cleanupTestCase()
{
    m_fixture.reset();
}

} // namespace inspector

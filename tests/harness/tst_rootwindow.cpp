// In-process check of a program's real QML module: its root document creates the
// window of the given title and size, and the window renders a frame that is not of
// one colour. Built once per program with ROOT_URL (or ROOT_MODULE and ROOT_TYPE),
// ROOT_TITLE, ROOT_WIDTH and ROOT_HEIGHT defined.
#include "pixels.h"
#include "quickfixture.h"

#include <QtTest>

class RootWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void windowAndFirstFrame()
    {
        QuickFixture fixture;
#ifdef ROOT_MODULE
        QVERIFY(fixture.loadFromModule(ROOT_MODULE, ROOT_TYPE));
#else
        QVERIFY(fixture.load(QUrl(QStringLiteral(ROOT_URL))));
#endif
        QQuickWindow *window = fixture.window();
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral(ROOT_TITLE));
        QCOMPARE(window->size(), QSize(ROOT_WIDTH, ROOT_HEIGHT));
        QVERIFY(window->isVisible());
        QVERIFY(fixture.waitFrames(3));
        const QImage frame = fixture.grab();
        QCOMPARE(frame.size(), QSize(ROOT_WIDTH, ROOT_HEIGHT) * window->devicePixelRatio());
        QVERIFY2(pixels::spread(frame) > 0.005, "the first frames are of one flat colour");
    }
};

QTEST_MAIN(RootWindowTest)
#include "tst_rootwindow.moc"

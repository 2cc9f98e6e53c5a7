// The programs' application icons as a desktop draws them: each parses as SVG, fills its
// 64 x 64 view box with a rounded tile (opaque at the centre, transparent in the corners
// outside the tile's radius) and shows more than one colour. Each is saved as
// <program>-icon.png next to the test executable for a look.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QtTest>

class AppIconTest : public QObject
{
    Q_OBJECT

private slots:
    void drawsATile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("zenithra") << QStringLiteral(SOURCE_ROOT "/zenithra/desktop/zenithra.svg");
        QTest::newRow("layerforge") << QStringLiteral(SOURCE_ROOT "/layerforge/desktop/layerforge.svg");
        QTest::newRow("duskmere") << QStringLiteral(SOURCE_ROOT "/extensions/duskmere/desktop/duskmere.svg");
        QTest::newRow("scenepick") << QStringLiteral(SOURCE_ROOT "/scenepick/desktop/scenepick.svg");
    }

    void drawsATile()
    {
        QFETCH(QString, file);
        QSvgRenderer svg(file);
        QVERIFY2(svg.isValid(), qPrintable(file));
        QCOMPARE(svg.viewBox(), QRect(0, 0, 64, 64));

        // 4 pixels per unit, so that the corner and edge samples sit well inside their areas.
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            svg.render(&painter);
        }
        image.save(QDir(QCoreApplication::applicationDirPath())
                       .filePath(QFileInfo(file).completeBaseName() + QStringLiteral("-icon.png")));

        // The tile spans 4..60 with a corner radius of 12: the view box's corners stay clear,
        // the middle of each edge of the tile and its centre are covered.
        for (const QPoint corner : { QPoint(4, 4), QPoint(251, 4), QPoint(4, 251), QPoint(251, 251) })
            QCOMPARE(qAlpha(image.pixel(corner)), 0);
        for (const QPoint inside :
             { QPoint(128, 128), QPoint(128, 24), QPoint(24, 128), QPoint(232, 128), QPoint(128, 232) })
            QVERIFY2(qAlpha(image.pixel(inside)) == 255,
                     qPrintable(QStringLiteral("(%1, %2)").arg(inside.x()).arg(inside.y())));

        QSet<QRgb> colours;
        for (int y = 16; y < 240; y += 8)
            for (int x = 16; x < 240; x += 8)
                colours.insert(image.pixel(x, y) & 0xf0f0f0);
        QVERIFY2(colours.size() >= 4, qPrintable(QString::number(colours.size())));
    }
};

QTEST_MAIN(AppIconTest)
#include "tst_appicons.moc"

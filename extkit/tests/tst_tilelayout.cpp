// TileLayout on the software rasteriser the tests run on (llvmpipe, lavapipe) and for a GPU:
// the pieces cover the target once, texel for texel; each sits in a tile of its own of the
// scratch target; there are enough of them, none narrower than the rasteriser's 4 x 4 blocks;
// a target that covers enough tiles, or any target on a GPU, is one piece, itself.
#include <Quick3DExtKit/tilespread.h>

#include <QtGui/qguiapplication.h>
#include <QtQuick/qquickwindow.h>
#include <QtTest>
#include <set>

using extkit::TileLayout;

class TileLayoutTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QQuickWindow> m_window;

private slots:
    void initTestCase();
    void spread_data();
    void spread();
    void onePiece_data();
    void onePiece();
};

void TileLayoutTest::initTestCase()
{
    // A window's renderer gives the device the engine would draw with.
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(16, 16);
    QSignalSpy swapped(m_window.get(), &QQuickWindow::frameSwapped);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(swapped.size() > 0, 60000);
    QVERIFY(m_window->rhi());
}

void TileLayoutTest::spread_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("minTiles");
    QTest::newRow("128x128, square pieces") << QSize(128, 128) << 16;
    QTest::newRow("100x37, uneven right and top edges") << QSize(100, 37) << 16;
    QTest::newRow("300x6, a thin strip") << QSize(300, 6) << 16;
    QTest::newRow("64x64 into 4") << QSize(64, 64) << 4;
    QTest::newRow("9x9, pieces no narrower than 4") << QSize(9, 9) << 16;
    QTest::newRow("255x129 into 64") << QSize(255, 129) << 64;
}

void TileLayoutTest::spread()
{
    QFETCH(QSize, size);
    QFETCH(int, minTiles);
    // lavapipe says it is a CPU device; Qt's OpenGL backend gives llvmpipe no device type,
    // and the layout spreads only what it knows to run on a CPU.
    if (m_window->rhi()->driverInfo().deviceType != QRhiDriverInfo::CpuDevice)
        QSKIP("this backend does not report the software rasteriser as a CPU device");
    const TileLayout layout = TileLayout::forTarget(size, m_window->rhi(), minTiles);
    QVERIFY(layout.isSpread());
    QCOMPARE(layout.targetSize(), size);
    const QSize scratch = layout.scratchSize();
    QCOMPARE(scratch.width() % TileLayout::tileSize, 0);
    QCOMPARE(scratch.height() % TileLayout::tileSize, 0);

    // Every texel of the target in exactly one piece.
    QList<int> covered(size.width() * size.height(), 0);
    std::set<std::pair<int, int>> tiles;
    for (const TileLayout::Piece &p : layout.pieces()) {
        QVERIFY(QRect(QPoint(), size).contains(p.target));
        QCOMPARE(p.scratch.size(), p.target.size());
        for (int y = p.target.top(); y <= p.target.bottom(); ++y)
            for (int x = p.target.left(); x <= p.target.right(); ++x)
                ++covered[y * size.width() + x];
        // Inside one tile of the scratch target, which no other piece uses.
        QVERIFY(QRect(QPoint(), scratch).contains(p.scratch));
        const int tx = p.scratch.left() / TileLayout::tileSize;
        const int ty = p.scratch.top() / TileLayout::tileSize;
        QCOMPARE(p.scratch.right() / TileLayout::tileSize, tx);
        QCOMPARE(p.scratch.bottom() / TileLayout::tileSize, ty);
        QVERIFY2(tiles.insert({ tx, ty }).second, "two pieces in one tile");
    }
    for (int i = 0; i < covered.size(); ++i)
        QVERIFY2(covered[i] == 1, qPrintable(QStringLiteral("texel %1,%2 covered %3 times")
                                                 .arg(i % size.width())
                                                 .arg(i / size.width())
                                                 .arg(covered[i])));

    // Enough pieces, unless halving again would make them narrower than 4 texels.
    const QVector4D parameters = layout.shaderParameters();
    const int pieceWidth = int(parameters.x());
    const int pieceHeight = int(parameters.y());
    QVERIFY(pieceWidth >= 4 && pieceHeight >= 4);
    QVERIFY2(layout.pieces().size() >= minTiles || (pieceWidth < 8 && pieceHeight < 8),
             qPrintable(
                 QStringLiteral("%1 pieces of %2x%3").arg(layout.pieces().size()).arg(pieceWidth).arg(pieceHeight)));
    // The shader's view of the layout: pieces per row of the target, tiles per row of the scratch.
    QCOMPARE(int(parameters.z()), (size.width() + pieceWidth - 1) / pieceWidth);
    QCOMPARE(int(parameters.w()), scratch.width() / TileLayout::tileSize);
}

void TileLayoutTest::onePiece_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("minTiles");
    QTest::addColumn<bool>("gpu");
    QTest::newRow("covers 45 tiles of 16") << QSize(520, 260) << 16 << false;
    QTest::newRow("covers 4 tiles of 4") << QSize(128, 128) << 4 << false;
    QTest::newRow("too small to halve") << QSize(5, 3) << 16 << false;
    QTest::newRow("a texel") << QSize(1, 1) << 16 << false;
    QTest::newRow("128x128 on a GPU") << QSize(128, 128) << 16 << true;
    QTest::newRow("100x37 on a GPU") << QSize(100, 37) << 16 << true;
}

void TileLayoutTest::onePiece()
{
    QFETCH(QSize, size);
    QFETCH(int, minTiles);
    QFETCH(bool, gpu);
    // No device stands for a GPU: the layout spreads only on a CPU device.
    const bool cpu = m_window->rhi()->driverInfo().deviceType == QRhiDriverInfo::CpuDevice;
    const TileLayout layout = TileLayout::forTarget(size, gpu || !cpu ? nullptr : m_window->rhi(), minTiles);
    QVERIFY(!layout.isSpread());
    QCOMPARE(layout.pieces().size(), 1);
    QCOMPARE(layout.pieces().first().target, QRect(QPoint(), size));
    QCOMPARE(layout.pieces().first().scratch, QRect(QPoint(), size));
    QCOMPARE(layout.scratchSize(), size);
    QCOMPARE(layout.shaderParameters(), QVector4D(size.width(), size.height(), 1, 1));
}

QTEST_MAIN(TileLayoutTest)
#include "tst_tilelayout.moc"

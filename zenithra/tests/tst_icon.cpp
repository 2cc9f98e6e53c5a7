// The sliders icon: the generator script reproduces both committed copies byte for byte, and
// the icon carried in the program's resources draws the two tracks and ring-shaped knobs
// where they belong and nothing elsewhere.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sample points have at most one decimal, so at this scale each falls on a whole pixel: 2.3 units
// is pixel 23.
constexpr int pixelsPerUnit = 10; // the 24 x 24 view box drawn at 240 x 240

// A file that cannot be opened gives an empty array, the same as an empty file, so callers must
// rule out emptiness themselves.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class IconTest : public QObject
{
    Q_OBJECT

private slots:
    void generatorReproducesTheCommittedCopies()
    {
        // The script writes into a temporary directory, removed when the test ends, so the run is
        // not pointed at the committed files.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath(QStringLiteral("sliders.svg"));
        QProcess script;
        script.start(QStringLiteral("bash"), { QStringLiteral(SOURCE_ROOT "/tools/icons/make_sliders_svg.sh"), out });
        // False if bash could not start or still runs after 30 seconds; the exit code means
        // something only once the process has finished.
        QVERIFY(script.waitForFinished(30000));
        QCOMPARE(script.exitCode(), 0);
        const QByteArray generated = readFile(out);
        // Without this check, an empty output would compare equal to a copy that could not be
        // read.
        QVERIFY(!generated.isEmpty());
        QCOMPARE(readFile(QStringLiteral(SOURCE_ROOT "/zenithra/sliders.svg")), generated);
        QCOMPARE(readFile(QStringLiteral(SOURCE_ROOT "/extensions/duskmere/assets/sliders.svg")), generated);
        QCOMPARE(readFile(QStringLiteral(":/sliders.svg")), generated);
    }

    // The ring points lie 3 units from the knob centres (18, 8) and (6, 16), and the centres
    // themselves must stay clear.
    void drawsTracksAndKnobsOnly_data()
    {
        QTest::addColumn<QPointF>("point"); // view-box units
        QTest::addColumn<bool>("inked");
        QTest::newRow("upper track") << QPointF(9, 8) << true;
        // Together with the clear point at 1.4, this places the track's left end between 1.4 and
        // 2.3.
        QTest::newRow("upper track's round cap") << QPointF(2.3, 8) << true;
        QTest::newRow("upper knob, top") << QPointF(18, 5) << true;
        QTest::newRow("upper knob, right") << QPointF(21, 8) << true;
        QTest::newRow("upper knob, bottom") << QPointF(18, 11) << true;
        QTest::newRow("lower track") << QPointF(15, 16) << true;
        QTest::newRow("lower track's round cap") << QPointF(21.7, 16) << true;
        QTest::newRow("lower knob, top") << QPointF(6, 13) << true;
        QTest::newRow("lower knob, left") << QPointF(3, 16) << true;
        QTest::newRow("lower knob, bottom") << QPointF(6, 19) << true;
        QTest::newRow("inside the upper knob") << QPointF(18, 8) << false;
        QTest::newRow("inside the lower knob") << QPointF(6, 16) << false;
        QTest::newRow("left of the upper track") << QPointF(1.4, 8) << false;
        QTest::newRow("right of the lower track") << QPointF(22.6, 16) << false;
        QTest::newRow("between the sliders") << QPointF(12, 12) << false;
        QTest::newRow("top left corner") << QPointF(1, 1) << false;
        QTest::newRow("bottom right corner") << QPointF(23, 23) << false;
        QTest::newRow("above the upper track") << QPointF(9, 4) << false;
        QTest::newRow("below the lower track") << QPointF(15, 20) << false;
    }
    void drawsTracksAndKnobsOnly()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, inked);
        QSvgRenderer renderer(QStringLiteral(":/sliders.svg"));
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.defaultSize(), QSize(800, 800));
        QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 24, 24));
        QImage image(24 * pixelsPerUnit, 24 * pixelsPerUnit, QImage::Format_ARGB32);
        // A newly sized QImage holds uninitialised pixels, and the alpha checks need a transparent
        // start.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Rendering fits the view box to the whole image, so the 800 x 800 default size does not
        // affect the scale: 240 / 24 = 10 pixels a unit.
        renderer.render(&painter);
        painter.end();
        const QColor pixel = image.pixelColor((point * pixelsPerUnit).toPoint());
        if (inked) {
            // With 8-bit alpha this means at least 230 of 255, so a slightly blended pixel still
            // passes.
            QVERIFY2(pixel.alphaF() > 0.9, qPrintable(QString::number(pixel.alphaF())));
            // QColor::rgb() reports an opaque alpha, so black would be 0xFF000000 without the
            // mask.
            QCOMPARE(pixel.rgb() & 0xFFFFFF, 0u); // black stroke
        } else {
            // Exactly zero: even a faint antialiased fringe fails here.
            QCOMPARE(pixel.alpha(), 0);
        }
    }
};

QTEST_MAIN(IconTest)
#include "tst_icon.moc"

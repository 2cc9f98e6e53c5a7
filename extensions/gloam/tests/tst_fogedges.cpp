// The fog's edges on screen: a shadow's straight, oblique boundary in uniform fog, seen edge
// on, must come out straight. The grid holds the fog per froxel (8 pixels across here); the
// effect reconstructs it per pixel. Each pixel row's edge is located from the pixels (where
// the row's light crosses half its lit level, to a fraction of a pixel), a line is fitted
// through them, and the rows' largest deviation from it is the stair-step of the edge. With
// the grid filtered bilinearly it came to 0.43 to 0.48 froxels (a stair of one step per
// froxel row); with the B-spline (fog_atlas_read.glsl) to 0.30 and 0.37 of the froxel centres'
// values and 0.17 and 0.31 of the blended grid, the same on OpenGL and Vulkan. The bound, 0.4
// froxels, is below what the bilinear filter gave.
#include "quickfixture.h"
#include "pixels.h"

#include <QTest>
#include <QVector3D>
#include <cmath>

namespace {

constexpr int froxelColumns = 40; // the scene's froxelWidth
constexpr int updatesSettled = 60; // past the blend's settling (44 updates at 0.9)

struct Line
{
    double slope = 0.0, offset = 0.0; // x = slope * y + offset, pixels
};

Line fit(const QList<QPointF> &points) // least squares of x over y
{
    double sy = 0, sx = 0, syy = 0, sxy = 0;
    for (const QPointF &p : points) {
        sy += p.y();
        sx += p.x();
        syy += p.y() * p.y();
        sxy += p.x() * p.y();
    }
    const double n = double(points.size()), slope = (n * sxy - sy * sx) / (n * syy - sy * sy);
    return { slope, (sx - slope * sy) / n };
}

} // namespace

class FogEdgesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shadowEdgeIsStraight_data();
    void shadowEdgeIsStraight();

private:
    QObject *object(const char *id) const { return m_fixture->byId(QString::fromLatin1(id)); }
    void set(const char *id, const char *property, const QVariant &value)
    {
        QVERIFY2(object(id)->setProperty(property, value), property);
    }

    std::unique_ptr<QuickFixture> m_fixture;
};

void FogEdgesTest::initTestCase()
{
    m_fixture = std::make_unique<QuickFixture>();
    QVERIFY(m_fixture->load(QUrl::fromLocalFile(QStringLiteral(GLOAM_TESTS_DIR "/ShadowEdgeScene.qml"))));
    QVERIFY(m_fixture->waitFrames(3));
}

void FogEdgesTest::shadowEdgeIsStraight_data()
{
    QTest::addColumn<double>("edgeAngle");
    QTest::addColumn<double>("temporalBlend");
    for (double angle : { 25.0, 40.0 }) {
        QTest::addRow("%.0f degrees, froxel centres", angle) << angle << 0.0;
        QTest::addRow("%.0f degrees, blended", angle) << angle << 0.9;
    }
}

void FogEdgesTest::shadowEdgeIsStraight()
{
    QFETCH(double, edgeAngle);
    QFETCH(double, temporalBlend);
    set("window", "edgeAngle", edgeAngle);
    set("froxels", "temporalBlend", temporalBlend);
    QVERIFY(m_fixture->waitFrames(temporalBlend > 0.0 ? updatesSettled : 4));
    const QImage frame = m_fixture->grab();
    frame.save(QStringLiteral("fogedge_%1_%2.png").arg(edgeAngle).arg(temporalBlend));
    const int width = frame.width(), height = frame.height();
    const double pixelsPerFroxel = double(width) / froxelColumns;
    auto light = [&](int x, int y) { return double(pixels::at(frame, { x, y }).x()); };
    // The edge runs from lit (left) to shadow (right) through the centre, at edgeAngle from
    // the vertical, leaning right (x grows up the screen, y down); rows from a sixth to five
    // sixths of the height.
    const double tangent = std::tan(edgeAngle * M_PI / 180.0);
    QList<QPointF> edge;
    double darkest = 1e9, litLevel = 0.0;
    for (int y = height / 6; y < height * 5 / 6; ++y) {
        const double expectedX = width / 2.0 - (y + 0.5 - height / 2.0) * tangent;
        const int from = std::max(0, int(expectedX - 4 * pixelsPerFroxel));
        const int to = std::min(width - 1, int(expectedX + 4 * pixelsPerFroxel));
        const double lit = light(from, y), dark = light(to, y);
        darkest = std::min(darkest, dark);
        litLevel = std::max(litLevel, lit);
        const double half = 0.5 * (lit + dark);
        for (int x = from; x < to; ++x) {
            const double a = light(x, y), b = light(x + 1, y);
            if (a >= half && b < half) {
                edge.append({ x + 0.5 + (a - half) / (a - b), y + 0.5 });
                break;
            }
        }
    }
    QVERIFY2(litLevel > 0.1 && darkest < 0.2 * litLevel,
             qPrintable(QStringLiteral("lit %1, shadow %2: no edge to measure").arg(litLevel).arg(darkest)));
    QVERIFY2(edge.size() > height / 2, qPrintable(QString::number(edge.size())));
    const Line line = fit(edge);
    double deviation = 0.0;
    for (const QPointF &p : edge)
        deviation = std::max(deviation, std::abs(p.x() - (line.slope * p.y() + line.offset)));
    qDebug() << "edge at" << std::atan(-line.slope) * 180.0 / M_PI << "degrees; largest deviation" << deviation
             << "pixels," << deviation / pixelsPerFroxel << "froxels";
    QVERIFY2(std::abs(std::atan(-line.slope) * 180.0 / M_PI - edgeAngle) < 3.0,
             qPrintable(QString::number(line.slope)));
    QVERIFY2(deviation < 0.4 * pixelsPerFroxel, qPrintable(QStringLiteral("%1 pixels").arg(deviation)));
}

QTEST_MAIN(FogEdgesTest)
#include "tst_fogedges.moc"

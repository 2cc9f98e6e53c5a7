// The cloud noise volume: known texels to the bit, its byte layout, periodicity, the range
// of the coverage channel, equality with the plain per-texel evaluation over the whole
// volume, and the same bytes whether built on one thread or on the whole pool.
#include "cloudnoisetexturedata.h"
#include "noisereference.h"

#include <QThreadPool>
#include <QtTest>

namespace {

constexpr int volumeSize = 64;

size_t texelOffset(int i, int j, int k)
{
    return ((size_t(k) * volumeSize + size_t(j)) * volumeSize + size_t(i)) * 8;
}

// Channel c (0 = R ... 3 = A) of texel (i, j, k), read as a little-endian binary16.
uint16_t channel(const QByteArray &volume, int i, int j, int k, int c)
{
    const auto *bytes = reinterpret_cast<const uchar *>(volume.constData()) + texelOffset(i, j, k);
    return uint16_t(bytes[2 * c] | (bytes[2 * c + 1] << 8));
}

float coordinate(int index)
{
    return float(index) / 64.0f;
}

QByteArray buildVolume()
{
    clouds::CloudNoiseTextureData data;
    return data.textureData();
}

} // namespace

class CloudNoiseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_volume = buildVolume(); }

    void formatOfTheTexture()
    {
        clouds::CloudNoiseTextureData data;
        QCOMPARE(data.size(), QSize(64, 64));
        QCOMPARE(data.depth(), 64);
        QCOMPARE(data.format(), QQuick3DTextureData::RGBA16F);
        QCOMPARE(data.textureData().size(), qsizetype(64 * 64 * 64 * 8));
    }

    void knownTexels_data()
    {
        QTest::addColumn<int>("i");
        QTest::addColumn<int>("j");
        QTest::addColumn<int>("k");
        QTest::addColumn<QByteArray>("bytes"); // R, G, B, A, each low byte first
        QTest::newRow("origin: every value-noise octave is 0, R exactly 1")
            << 0 << 0 << 0 << QByteArray::fromHex("003cbd3515374136");
        QTest::newRow("(3, 0, 0)") << 3 << 0 << 0 << QByteArray::fromHex("353a1c31602bd334");
        QTest::newRow("(5, 1, 5)") << 5 << 1 << 5 << QByteArray::fromHex("c9330132692dab33");
        QTest::newRow("(2, 0, 63): last slice, upper neighbours wrap to 0")
            << 2 << 0 << 63 << QByteArray::fromHex("db3a523015303037");
    }
    void knownTexels()
    {
        QFETCH(int, i);
        QFETCH(int, j);
        QFETCH(int, k);
        QFETCH(QByteArray, bytes);
        QCOMPARE(m_volume.mid(qsizetype(texelOffset(i, j, k)), 8).toHex(), bytes.toHex());
    }

    void matchesThePlainEvaluationEverywhere()
    {
        const QByteArray reference = noisereference::volume();
        QCOMPARE(reference.size(), m_volume.size());
        for (int k = 0; k < volumeSize; ++k)
            for (int j = 0; j < volumeSize; ++j)
                for (int i = 0; i < volumeSize; ++i)
                    for (int c = 0; c < 4; ++c)
                        if (channel(m_volume, i, j, k, c) != channel(reference, i, j, k, c))
                            QFAIL(qPrintable(QStringLiteral("texel (%1, %2, %3) channel %4: 0x%5, "
                                                            "expected 0x%6")
                                                 .arg(i)
                                                 .arg(j)
                                                 .arg(k)
                                                 .arg(c)
                                                 .arg(channel(m_volume, i, j, k, c), 4, 16, QChar('0'))
                                                 .arg(channel(reference, i, j, k, c), 4, 16, QChar('0'))));
    }

    void oneThreadGivesTheSameBytesAsThePool()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        const QByteArray single = buildVolume();
        pool->setMaxThreadCount(threads);
        QVERIFY(single == m_volume);
    }

    // Shifting a texel's position by one whole volume along an axis gives exactly the same
    // channel values, so the texel past the last one equals the first.
    void periodicAlongEachAxis_data()
    {
        QTest::addColumn<int>("axis");
        QTest::newRow("x") << 0;
        QTest::newRow("y") << 1;
        QTest::newRow("z") << 2;
    }
    void periodicAlongEachAxis()
    {
        QFETCH(int, axis);
        for (int plane : { 0, 31, 63 }) {
            for (int a = 0; a < volumeSize; a += 3) {
                for (int b = 0; b < volumeSize; b += 3) {
                    int index[3] = {};
                    index[axis] = plane;
                    index[(axis + 1) % 3] = a;
                    index[(axis + 2) % 3] = b;
                    float position[3] = { coordinate(index[0]), coordinate(index[1]), coordinate(index[2]) };
                    const auto base = noisereference::channels(position[0], position[1], position[2]);
                    position[axis] += 1.0f;
                    const auto shifted = noisereference::channels(position[0], position[1], position[2]);
                    const float baseValues[4] = { base.r, base.g, base.b, base.a };
                    const float shiftedValues[4] = { shifted.r, shifted.g, shifted.b, shifted.a };
                    for (int c = 0; c < 4; ++c) {
                        QCOMPARE(shiftedValues[c], baseValues[c]);
                        QCOMPARE(noisereference::toHalf(shiftedValues[c]),
                                 channel(m_volume, index[0], index[1], index[2], c));
                    }
                }
            }
        }
    }

    // R = W + (1 - W) |2n - 1| capped at 1 can never fall below W; every channel is in [0, 1].
    // Positive binary16 patterns order like their values, so the checks compare patterns.
    void coverageBetweenWorleyAndOne()
    {
        constexpr uint16_t one = 0x3C00;
        for (int k = 0; k < volumeSize; ++k) {
            for (int j = 0; j < volumeSize; ++j) {
                for (int i = 0; i < volumeSize; ++i) {
                    const float w = noisereference::invWorleyFbm(coordinate(i), coordinate(j), coordinate(k), 6, 256u);
                    const uint16_t r = channel(m_volume, i, j, k, 0);
                    if (r < noisereference::toHalf(w) || r > one)
                        QFAIL(qPrintable(QStringLiteral("texel (%1, %2, %3): R 0x%4, W %5")
                                             .arg(i)
                                             .arg(j)
                                             .arg(k)
                                             .arg(r, 4, 16, QChar('0'))
                                             .arg(w)));
                    for (int c = 1; c < 4; ++c)
                        QVERIFY(channel(m_volume, i, j, k, c) <= one);
                }
            }
        }
    }

private:
    QByteArray m_volume;
};

QTEST_MAIN(CloudNoiseTest)
#include "tst_cloudnoise.moc"

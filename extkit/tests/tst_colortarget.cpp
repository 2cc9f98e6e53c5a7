// ColorTarget on the backend the test runs on (QSG_RHI_BACKEND): what a pass clears into the
// target is what its texture holds, whichever pass descriptor it was made with; its own
// descriptor lasts across a new size and not across a new format; a refused target is
// reported once with its size and format and leaves nothing behind.
#include <Quick3DExtKit/colortarget.h>

#include <QOffscreenSurface>
#include <QRegularExpression>
#include <QVulkanInstance>
#include <QtTest>
#include <memory>
#include <rhi/qrhi.h>

namespace {

struct RhiOwner
{
    std::unique_ptr<QOffscreenSurface> surface;
    QVulkanInstance vulkan;
    std::unique_ptr<QRhi> rhi;
};

bool makeRhi(RhiOwner &owner)
{
    if (qEnvironmentVariable("QSG_RHI_BACKEND") == QLatin1String("vulkan")) {
        owner.vulkan.setExtensions(QRhiVulkanInitParams::preferredInstanceExtensions());
        if (!owner.vulkan.create())
            return false;
        QRhiVulkanInitParams params;
        params.inst = &owner.vulkan;
        owner.rhi.reset(QRhi::create(QRhi::Vulkan, &params));
    } else {
        owner.surface.reset(QRhiGles2InitParams::newFallbackSurface());
        QRhiGles2InitParams params;
        params.fallbackSurface = owner.surface.get();
        owner.rhi.reset(QRhi::create(QRhi::OpenGLES2, &params));
    }
    return owner.rhi != nullptr;
}

// Clears `target` to `colour` in an offscreen frame and reads texel (1, 1) back as 8-bit RGBA.
QColor clearAndRead(QRhi *rhi, const extkit::ColorTarget &target, const QColor &colour)
{
    QRhiCommandBuffer *cb = nullptr;
    if (rhi->beginOffscreenFrame(&cb) != QRhi::FrameOpSuccess)
        return {};
    QRhiReadbackResult result;
    QRhiResourceUpdateBatch *readback = rhi->nextResourceUpdateBatch();
    readback->readBackTexture(QRhiReadbackDescription(target.texture()), &result);
    cb->beginPass(target.renderTarget(), colour, { 1.0f, 0 });
    cb->endPass(readback);
    rhi->endOffscreenFrame();
    const QImage image(reinterpret_cast<const uchar *>(result.data.constData()), result.pixelSize.width(),
                       result.pixelSize.height(), QImage::Format_RGBA8888);
    return image.isNull() ? QColor() : image.pixelColor(1, 1);
}

} // namespace

class ColorTargetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passes_data();
    void passes();
    void refusal();

private:
    RhiOwner m_owner;
};

void ColorTargetTest::initTestCase()
{
    QVERIFY2(makeRhi(m_owner), "no QRhi on this backend");
}

void ColorTargetTest::passes_data()
{
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QSize>("resized");
    QTest::newRow("own pass, resized") << false << QSize(8, 6);
    QTest::newRow("own pass, same size") << false << QSize(4, 4);
    QTest::newRow("shared pass, resized") << true << QSize(8, 6);
}

void ColorTargetTest::passes()
{
    QFETCH(bool, shared);
    QFETCH(QSize, resized);
    QRhi *rhi = m_owner.rhi.get();

    // A descriptor made from another target of the format, owned here as a caller would.
    extkit::ColorTarget donor;
    QVERIFY(donor.create(rhi, QSize(4, 4), QRhiTexture::RGBA8, {}, QStringLiteral("donor"), nullptr));
    std::unique_ptr<QRhiRenderPassDescriptor> sharedPass(donor.renderTarget()->newCompatibleRenderPassDescriptor());
    QRhiRenderPassDescriptor *given = shared ? sharedPass.get() : nullptr;

    extkit::ColorTarget target;
    QVERIFY(target.create(rhi, QSize(4, 4), QRhiTexture::RGBA8, QRhiTexture::UsedAsTransferSource, QString(), nullptr,
                          given));
    QRhiRenderPassDescriptor *first = target.renderPass();
    QVERIFY(first);
    if (shared)
        QCOMPARE(first, sharedPass.get());
    QCOMPARE(clearAndRead(rhi, target, QColor(255, 0, 0)), QColor(255, 0, 0));

    QVERIFY(
        target.create(rhi, resized, QRhiTexture::RGBA8, QRhiTexture::UsedAsTransferSource, QString(), nullptr, given));
    QCOMPARE(target.size(), resized);
    QCOMPARE(target.renderPass(), first);   // pipelines built for it stay valid
    QCOMPARE(clearAndRead(rhi, target, QColor(0, 0, 255)), QColor(0, 0, 255));
}

void ColorTargetTest::refusal()
{
    QRhi *rhi = m_owner.rhi.get();
    extkit::Diagnostics diagnostics;
    diagnostics.setObjectName(QStringLiteral("Probe \"big\""));
    extkit::ColorTarget target;
    QVERIFY(target.create(rhi, QSize(4, 4), QRhiTexture::RGBA8, QRhiTexture::UsedAsTransferSource, QString(),
                          &diagnostics));
    // llvmpipe and lavapipe refuse this size although it is within the limits.
    const QRegularExpression report(QStringLiteral(
        "^Probe \"big\": could not create a 16384x16384 RGBA32F table (texture|render target); nothing is published"));
    QTest::ignoreMessage(QtWarningMsg, report);
    for (int attempt = 0; attempt < 2; ++attempt) {   // reported once while it lasts
        QVERIFY(!target.create(rhi, QSize(16384, 16384), QRhiTexture::RGBA32F, QRhiTexture::UsedAsTransferSource,
                               QStringLiteral("table"), &diagnostics));
        QVERIFY(!target.isValid());
        QVERIFY(!target.texture());
        QVERIFY(!target.renderTarget());
    }
    QVERIFY(target.create(rhi, QSize(4, 4), QRhiTexture::RGBA8, QRhiTexture::UsedAsTransferSource, QString(),
                          &diagnostics));
    QCOMPARE(clearAndRead(rhi, target, QColor(0, 255, 0)), QColor(0, 255, 0));
}

QTEST_MAIN(ColorTargetTest)
#include "tst_colortarget.moc"

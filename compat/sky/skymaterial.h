// CompatSkyMaterial: a sky defined by a fragment shader, drawn as the view's background and
// turned into the image-based lighting of the scene. Stands in for the engine's sky
// material of Qt 6.12 (named apart from it, so both can be imported side by side).
//
// Shader dialect: entry `void MAIN()`, input `qt_eyeDir` (vec3, world direction, not
// normalised), output `FRAGCOLOR` (vec4, linear HDR). Declared properties are uniforms
// and samplers as for QuadTextureProvider (declaredproperties.h).
//
// Use it through SkyEnvironment (skyenvironment.h), which attaches the background pass to
// the View3D and the radiance cube to the light probe. By hand: put `background` into the
// View3D's `extensions` and set the environment's `lightProbe` to `lightProbe`.
#pragma once

#include "compatglobal.h"
#include "skybackground.h"
#include <Quick3DExtKit/providerobject.h>

#include <QtCore/qurl.h>
#include <QtQml/qqmlengine.h>

class QQuick3DTexture;

namespace compat {

class QUICK3DCOMPAT_EXPORT CompatSkyMaterial : public extkit::ProviderObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl fragmentShader READ fragmentShader WRITE setFragmentShader NOTIFY fragmentShaderChanged FINAL)
    Q_PROPERTY(SkyboxMode skyboxMode READ skyboxMode WRITE setSkyboxMode NOTIFY skyboxModeChanged FINAL)
    Q_PROPERTY(bool enableIBL READ enableIBL WRITE setEnableIBL NOTIFY enableIBLChanged FINAL)
    Q_PROPERTY(int iblRenderFrames READ iblRenderFrames WRITE setIblRenderFrames NOTIFY iblRenderFramesChanged FINAL)
    Q_PROPERTY(int iblSampleCount READ iblSampleCount WRITE setIblSampleCount NOTIFY iblSampleCountChanged FINAL)
    Q_PROPERTY(int radianceMapSize READ radianceMapSize WRITE setRadianceMapSize NOTIFY radianceMapSizeChanged FINAL)
    Q_PROPERTY(bool screenSpaceReprojection READ screenSpaceReprojection WRITE setScreenSpaceReprojection NOTIFY
                   screenSpaceReprojectionChanged FINAL)
    Q_PROPERTY(QQuick3DTexture *lightProbe READ lightProbe CONSTANT FINAL)
    Q_PROPERTY(compat::SkyBackground *background READ background CONSTANT FINAL)
    QML_ELEMENT
public:
    enum SkyboxMode {
        Cubemap = 0,             // background from the radiance cube's level 0 (radianceMapSize)
        ScreenSpaceFull = 1,     // shader evaluated per pixel
        ScreenSpaceHalf = 2,     // at half the view's resolution, upsampled bilinearly
        ScreenSpaceQuarter = 3   // at a quarter
    };
    Q_ENUM(SkyboxMode)

    explicit CompatSkyMaterial(QQuick3DObject *parent = nullptr);
    ~CompatSkyMaterial() override;

    QUrl fragmentShader() const { return m_fragmentShader; }
    void setFragmentShader(const QUrl &url);
    // Default ScreenSpaceFull.
    SkyboxMode skyboxMode() const { return m_skyboxMode; }
    void setSkyboxMode(SkyboxMode mode);
    // Default true. False: no radiance cube, no prefiltering, no light from the sky.
    bool enableIBL() const { return m_enableIBL; }
    void setEnableIBL(bool enable);
    // Frames over which one update of the lighting is spread; 0 = all in one frame.
    // Default 4; 0..60.
    int iblRenderFrames() const { return m_iblRenderFrames; }
    void setIblRenderFrames(int frames);
    // GGX samples per texel of the prefiltered levels, 1..256; default 64.
    int iblSampleCount() const { return m_iblSampleCount; }
    void setIblSampleCount(int count);
    // Edge of the radiance cube's faces, texels, 16..1024; default 128.
    int radianceMapSize() const { return m_radianceMapSize; }
    void setRadianceMapSize(int size);

    // Default false. True: in the screen-space modes the shader runs for one pixel in 16
    // (full resolution) or 4 (half, quarter) per frame, the rest is reprojected from the
    // last frame; a full march where there is no usable last frame. For costly skies
    // (clouds) that change slowly. Not part of the engine's sky material.
    bool screenSpaceReprojection() const { return m_screenSpaceReprojection; }
    void setScreenSpaceReprojection(bool enable);

    // A Texture of the radiance cube, for SceneEnvironment.lightProbe.
    QQuick3DTexture *lightProbe() const { return m_lightProbe; }
    SkyBackground *background() const { return m_background; }

Q_SIGNALS:
    void fragmentShaderChanged();
    void skyboxModeChanged();
    void enableIBLChanged();
    void iblRenderFramesChanged();
    void iblSampleCountChanged();
    void radianceMapSizeChanged();
    void screenSpaceReprojectionChanged();

protected:
    QSSGRenderGraphObject *updateSpatialNode(QSSGRenderGraphObject *node) override;

private:
    QUrl m_fragmentShader;
    SkyboxMode m_skyboxMode = ScreenSpaceFull;
    bool m_enableIBL = true;
    int m_iblRenderFrames = 4;
    int m_iblSampleCount = 64;
    int m_radianceMapSize = 128;
    bool m_screenSpaceReprojection = false;
    bool m_shaderChanged = true;
    QQuick3DTexture *m_lightProbe;
    SkyBackground *m_background;
};

} // namespace compat

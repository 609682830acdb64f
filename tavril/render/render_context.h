#pragma once

#include "tavril/geometry/particle.h"
#include "tavril/render/frustum.h"
#include "tavril/render/lighting_environment.h"
#include "tavril/render/material.h"
#include "tavril/render/shader_key.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/texture_font.h"
#include "tavril/scene/counted_ptr.h"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavril {

class DrawBatch;
class GLFramebuffer;
class GLShaderProgram;
class GLVertexBuffer;
class ParticleEmitter;
class VertexBuffer;
class VertexData;
class VertexLayout;
class ViewProjection;

// The drawing interface every geometry, visualizer and sky layer receives.
// Wraps one GL 2.1 context and mirrors the state the fixed-function pipeline
// would otherwise own (matrix stacks, frustum, vertex attributes, current
// material, lights). Setters only mark state invalid; the next draw binds the
// current material through fixed function, a composed GLSL program or a
// caller's program. Created and owned by the renderer; GL thread only.
class RenderContext {
public:
    enum RendererOutput : std::int32_t {
        Color = 0,
        CameraDistance = 1,
    };

    enum ShadowTechnique : std::int32_t {
        // Depth maps sampled with percentage-closer filtering.
        DepthShadowMaps = 0,
        VarianceShadowMaps = 1,
    };

    // Which attributes the current vertex data supplies.
    struct VertexAttributeFlags {
        bool normals = false;
        bool textureCoords = false;
        bool tangents = false;
        bool colors = false;
    };

    // Depth of the mirrored matrix stacks; the top index stays within 0..StackDepth−1.
    static constexpr std::uint32_t StackDepth = 16;
    // Generic attribute index of tangents, bound by composed programs too.
    static constexpr int TangentAttributeIndex = 7;
    static constexpr std::uint64_t StreamBufferSize = 0x40000;
    // Particles an emitter hands over per batch, and the floats of the
    // stream array their quads are written to: four 10-float vertices each.
    static constexpr std::size_t ParticleBufferCapacity = 4096;
    static constexpr std::size_t ParticleStreamFloats = ParticleBufferCapacity * 4 * 10;

    // Initialises GLEW once per process and creates a context that composes
    // GLSL programs when the driver has them; null, after a message, without
    // a usable GL context.
    static RenderContext* create(int shadowTechnique);
    // As create, with the GLSL flag chosen by the caller (tests, fixed-function fallback).
    static RenderContext* createContext(bool glsl, int shadowTechnique);
    // Frees the process-wide GL caches (composed programs, the built-in font);
    // call while the GL context is current, before it goes away.
    static void releaseAll();

    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    bool isGlslContext() const { return m_glsl; }
    int shadowTechnique() const { return m_shadowTechnique; }

    // Per view.
    void setCameraOrientation(const Eigen::Quaternionf& orientation) { m_cameraOrientation = orientation; }
    // Rotation from camera (eye) space to world space.
    const Eigen::Quaternionf& cameraOrientation() const { return m_cameraOrientation; }
    // Radians per pixel: 2 tan(fovY / 2) / viewport height.
    void setPixelSize(float pixelSize) { m_pixelSize = pixelSize; }
    float pixelSize() const { return m_pixelSize; }
    void setViewportSize(int width, int height);
    int viewportWidth() const { return m_viewportWidth; }
    int viewportHeight() const { return m_viewportHeight; }
    void setLineWidthScale(float scale) { m_lineWidthScale = scale; }
    float lineWidthScale() const { return m_lineWidthScale; }
    // 0 opaque, 1 translucent.
    void setRenderPass(int pass) { m_renderPass = pass; }
    int renderPass() const { return m_renderPass; }
    // Origin of the item being drawn in camera coordinates, kilometres.
    void setModelTranslation(const Eigen::Vector3d& translation) { m_modelTranslation = translation; }
    const Eigen::Vector3d& modelTranslation() const { return m_modelTranslation; }

    const Eigen::Matrix4f& modelview() const { return m_modelViewStack[m_modelViewDepth]; }
    const Eigen::Matrix4f& projection() const { return m_projectionStack[m_projectionDepth]; }
    const Frustum& frustum() const { return m_frustumStack[m_projectionDepth]; }
    std::uint32_t modelViewDepth() const { return m_modelViewDepth; }
    std::uint32_t projectionDepth() const { return m_projectionDepth; }
    VertexBuffer* vertexStreamBuffer() const;

    // Model-view stack: GL's and the mirror move together; past the mirror's
    // depth GL still pushes while the mirror stays at its top.
    void pushModelView();
    void popModelView();
    void resetModelView();
    void setModelView(const Eigen::Matrix4f& matrix);
    void translateModelView(const Eigen::Vector3f& translation);
    void rotateModelView(const Eigen::Quaternionf& rotation);
    void scaleModelView(const Eigen::Vector3f& scale);

    // The projection stack lives in the mirror; GL holds only its top.
    void pushProjection();
    void popProjection();
    void setProjection(const ViewProjection& projection);

    // Client arrays at offsets from base by the layout's semantics. A layout
    // without a Float3 position changes nothing.
    void bindVertexPointers(const VertexLayout& layout, const void* base, std::uint32_t stride);
    void bindVertexData(const VertexData& data);
    void bindGLVertexBuffer(const VertexLayout& layout, const GLVertexBuffer* buffer, std::uint32_t stride);
    void bindVertexBuffer(const VertexLayout& layout, const VertexBuffer* buffer, std::uint32_t stride);
    // Records what a layout supplies, for immediate-mode drawing, without
    // touching GL's arrays.
    void setVertexInfo(const VertexLayout& layout);
    void unbindVertexData();
    void unbindVertexBuffer();
    const VertexAttributeFlags& vertexAttributes() const { return m_vertexAttributes; }

    void drawPrimitives(const DrawBatch& batch);
    // The batches, as drawPrimitives draws them one after another, with the
    // state validated once: each run of batches of one primitive type and
    // index width goes to GL in one call.
    void drawPrimitives(const DrawBatch* const* batches, std::size_t count);
    // primitiveType as DrawBatch::PrimitiveType.
    void drawIndexedPrimitives(int primitiveType, std::uint32_t indexCount, bool indices32Bit, const void* indices);
    // Several runs of the bound vertices in one call: run i is counts[i]
    // vertices from firsts[i]. Nothing is drawn for a rangeCount below 1.
    void drawVertexRanges(int primitiveType, const std::int32_t* firsts, const std::int32_t* counts, int rangeCount);
    // A camera-facing square of side size centred on position (object coordinates).
    void drawBillboard(const Eigen::Vector3f& position, float size);
    // Draws UTF-8 text at the window position of the current model-view
    // origin, offset in pixels; a null font means the default font. Text whose
    // origin lies behind the eye (clip w ≤ 0) is not drawn.
    void drawText(const Eigen::Vector3f& offset, const std::string& text, TextureFont* font, const Spectrum& color,
        float opacity);
    void drawEncodedText(const Eigen::Vector3f& offset, const std::string& text, TextureFont* font, int encoding,
        const Spectrum& color, float opacity);
    // Runs the emitter at t and draws its particles as camera-facing quads
    // (traces along their velocity when the emitter has a trace length)
    // with the current material, unlit, blended additively unless the
    // material blends otherwise, without depth writes. Afterwards lighting
    // and depth writes are on and blending off. share: the part of the
    // emitter's particles drawn, thinned evenly (ParticleEmitter::generateParticles).
    void drawParticles(const ParticleEmitter& emitter, double t, double share = 1.0);
    // The part of each particle system's particles drawn under the scene's
    // particle budget, in (0, 1]; the universe renderer sets it, 1 by default.
    void setParticleShare(double share) { m_particleShare = share; }
    double particleShare() const { return m_particleShare; }
    void setDefaultFont(TextureFont* font);
    TextureFont* defaultFont() const { return m_defaultFont.get(); }

    // A caller's program replacing composed ones; not retained.
    void setCustomShader(GLShaderProgram* program);
    void disableCustomShader();
    GLShaderProgram* customShader() const { return m_customShader; }
    void setRendererOutput(int output);
    int rendererOutput() const { return m_rendererOutput; }
    void unbindShader();
    // Binds the current material (or custom shader) unless it is bound already.
    void validateState();

    // Lighting environment. Slots and counts beyond their limits are ignored.
    // The position is given in the current model-view's coordinates and stored
    // in eye coordinates.
    void setLight(std::uint32_t slot, const RenderLight& light);
    void setActiveLightCount(std::uint32_t count);
    void setAmbientLight(const Spectrum& color);
    void setShadowMapCount(std::uint32_t count);
    void setOmniShadowMapCount(std::uint32_t count);
    void setEclipseShadowCount(std::uint32_t count);
    void setRingShadowCount(std::uint32_t count);
    void setScatteringEnabled(bool enabled);
    void setNormalizedPositionMode(bool enabled);
    // Takes effect at the next material binding.
    void setEnvironmentMap(TextureMap* cubeMap);
    // Slot 0..3: the framebuffer holding a rendered directional shadow map.
    void setShadowMapTexture(std::uint32_t slot, GLFramebuffer* shadowMap);
    // Slot 0..3: camera space to the light's view, and to shadow-map texture
    // coordinates.
    void setShadowMapMatrices(
        std::uint32_t slot, const Eigen::Matrix4f& lightSpaceMatrix, const Eigen::Matrix4f& shadowMatrix);
    // Slot 0..3: a point light's cube map of distances.
    void setOmniShadowMap(std::uint32_t slot, TextureMap* cubeMap);
    // Slot 0..6: camera space to shadow-cone coordinates and the cone slopes.
    void setEclipseShadow(std::uint32_t slot, const Eigen::Matrix4f& matrix, float umbraSlope, float penumbraSlope);
    // Slot 0 only: camera space to ring-plane coordinates (outer radius 1)
    // and the inner radius over the outer one, r < 1.
    void setRingShadow(std::uint32_t slot, const Eigen::Matrix4f& matrix, float innerRadiusRatio);
    // Slot 0 only: the rings' texture, whose alpha is their opacity.
    void setRingShadowTexture(std::uint32_t slot, TextureMap* texture);
    void setScatteringParameters(const ScatteringParameters& parameters);
    const LightingEnvironment& lightingEnvironment() const { return m_lighting; }

    // Binds now through the context's path and again at the next draw.
    void bindMaterial(const Material& material);
    // Whether b, bound now, would set the GL state a sets: the same program
    // or fixed-function material, uniforms, textures and blending, for the
    // current vertex attributes and lighting. A texture that is not resident
    // counts as none, as binding treats it. Stamps the use of both materials'
    // textures, as binding them would.
    bool bindsAlike(const Material& a, const Material& b);
    const Material& currentMaterial() const { return m_currentMaterial; }
    // Asks textures to become resident; their key bits need a GL texture.
    static ShaderKey computeShaderKey(
        const Material& material, const VertexAttributeFlags& attributes, const LightingEnvironment& lighting);
    void bindMaterialShader(const Material& material);
    void bindMaterialFixedFunction(const Material& material);
    // Blending and depth writes for the material's blend mode and opacity.
    void setBlendState(const Material& material);
    // Per-object uniforms of the current composed program; run by the draws.
    void setShadowUniforms();

    ShaderKey currentShaderKey() const { return m_currentShaderKey; }
    GLShaderProgram* currentProgram() const { return m_currentProgram; }
    bool isShaderStateValid() const { return m_shaderStateValid; }
    bool areObjectUniformsValid() const { return m_objectUniformsValid; }

private:
    RenderContext(bool glsl, int shadowTechnique);
    bool initialize();
    void invalidateShaderState() { m_shaderStateValid = false; }
    void loadModelView();
    // Light positions, colours and attenuations in object coordinates, and
    // the eye position, for the current program.
    void setLightUniforms(GLShaderProgram& program, ShaderKey key) const;
    // Binds the environment's textures for the key and points every sampler
    // the program may declare at its own unit.
    void bindEnvironmentTextures(GLShaderProgram& program, ShaderKey key) const;
    // The camera orientation times the model-view's upper 3x3.
    Eigen::Matrix3f objectToWorldMatrix() const;
    // GL_SHININESS accepts 0..128 only.
    static float clampShininess(float exponent);
    // The GL draw call of one batch, state already validated.
    static void submit(const DrawBatch& batch);
    // One GL call for batches of one primitive type and index width.
    void submitTogether(const DrawBatch* const* batches, std::size_t count);

    Eigen::Quaternionf m_cameraOrientation = Eigen::Quaternionf::Identity();
    float m_pixelSize = 0.0f;
    double m_particleShare = 1.0;
    float m_lineWidthScale = 1.0f;
    int m_viewportWidth = 0;
    int m_viewportHeight = 0;
    int m_renderPass = 0;
    std::uint32_t m_modelViewDepth = 0;
    std::uint32_t m_projectionDepth = 0;
    std::array<Eigen::Matrix4f, StackDepth> m_modelViewStack;
    std::array<Eigen::Matrix4f, StackDepth> m_projectionStack;
    // StackDepth entries, allocated once.
    std::vector<Frustum> m_frustumStack;
    Eigen::Vector3d m_modelTranslation = Eigen::Vector3d::Zero();
    CountedPtr<VertexBuffer> m_streamBuffer;
    // Reused by every particle draw: allocated once, at ParticleBufferCapacity
    // and ParticleStreamFloats.
    std::vector<Particle> m_particleBuffer;
    std::unique_ptr<float[]> m_particleStream;
    bool m_glsl;
    VertexAttributeFlags m_vertexAttributes;
    ShaderKey m_currentShaderKey = 0;
    GLShaderProgram* m_currentProgram = nullptr;
    GLShaderProgram* m_customShader = nullptr;
    Material m_currentMaterial;
    LightingEnvironment m_lighting;
    CountedPtr<GLShaderProgram> m_cameraDistanceProgram;
    bool m_shaderStateValid = false;
    bool m_objectUniformsValid = false;
    int m_rendererOutput = Color;
    CountedPtr<TextureFont> m_defaultFont;
    int m_shadowTechnique;
    // Reused by every draw of batches together; they grow to the largest
    // run drawn and keep their size.
    std::vector<std::int32_t> m_runCounts;
    std::vector<std::int32_t> m_runFirsts;
    std::vector<const void*> m_runIndices;
    // The runs' indices one after another: GL may copy everything between
    // the lowest and the highest index address it is given.
    std::vector<unsigned char> m_runIndexBytes;
};

} // namespace tavril

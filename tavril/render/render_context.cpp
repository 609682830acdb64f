/*
 * Keeps OpenGL's matrices, vertex arrays, material, lights and shadows in step with copies held in
 * the context. State changes are recorded and clear one of two flags, one for the bound shader
 * state and one for the uniforms that depend on the model-view. Draw calls run validateState and
 * then setShadowUniforms, which redo what is due before geometry is submitted. With GLSL, the
 * material, vertex attributes and lighting are packed into a key for which ShaderComposer supplies
 * the program; without it, the same state goes to the fixed-function pipeline. Lights are stored
 * in eye space, so they have to be set while the model-view is the one their positions are given
 * in.
 */
#include "tavril/render/render_context.h"

#include "tavril/geometry/particle_emitter.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/gl_capabilities.h"
#include "tavril/render/gl_framebuffer.h"
#include "tavril/render/gl_shader_program.h"
#include "tavril/render/gl_vertex_buffer.h"
#include "tavril/render/particle_trace_renderer.h"
#include "tavril/render/point_particle_renderer.h"
#include "tavril/render/shader_composer.h"
#include "tavril/render/vertex_buffer.h"
#include "tavril/render/vertex_data.h"
#include "tavril/render/vertex_layout.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/debug_log.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace tavril {

namespace {

// GL_SHININESS outside this range raises GL_INVALID_VALUE and keeps the old exponent.
constexpr float MaxShininess = 128.0f;

// Texture units of composed programs.
constexpr int BaseTextureUnit = 0;
constexpr int NormalTextureUnit = 1;
constexpr int SpecularTextureUnit = 2;
constexpr int ShadowMapUnit = 4;
constexpr int TransmittanceUnit = 6;
constexpr int ScatterUnit = 7;
constexpr int ReflectionUnit = 8;
constexpr int RingShadowUnit = 11;
// Cube map j goes to entry j of this table. The units are not consecutive, so they cannot be had
// by adding j to the first.
constexpr std::array<int, 3> CubeShadowMapUnits = { 5, 9, 10 };

// Programs declare shadowTex1 and shadowTex2 with two and three shadow maps
// but sample map 0 only; they get units of their own all the same.
constexpr SamplerUnit SamplerUnits[] = {
    { "diffuseTex", BaseTextureUnit },
    { "normalTex", NormalTextureUnit },
    { "specularTex", SpecularTextureUnit },
    { "shadowTex0", ShadowMapUnit },
    { "shadowTex1", 12 },
    { "shadowTex2", 13 },
    { "shadowCubeMap0", CubeShadowMapUnits[0] },
    { "shadowCubeMap1", CubeShadowMapUnits[1] },
    { "shadowCubeMap2", CubeShadowMapUnits[2] },
    { "transmittanceTex", TransmittanceUnit },
    { "scatterTex", ScatterUnit },
    { "reflectionTex", ReflectionUnit },
    { "ringShadowTex", RingShadowUnit },
};

// In normalised-position mode a farther eye is sent at this distance.
constexpr float NormalizedEyeDistance = 100.0f;

// Binds a texture on a unit and leaves unit 0 active.
void bindTextureUnit(int unit, GLenum target, GLuint texture)
{
    glActiveTextureARB(GL_TEXTURE0_ARB + GLenum(unit));
    glBindTexture(target, texture);
    // bindMaterialFixedFunction binds its texture on whichever unit is active, so a unit left
    // selected here would receive it.
    glActiveTextureARB(GL_TEXTURE0_ARB);
}

// The varying is the eye-space position, so its length is the straight distance to the eye and not
// the depth: a point at (3, 0, -4) gives 5, not 4.
const char* const CameraDistanceVertexSource = "varying vec3 position;\n"
                                               "void main()\n"
                                               "{\n"
                                               "    position = (gl_ModelViewMatrix * gl_Vertex).xyz;\n"
                                               "    gl_Position = ftransform();\n"
                                               "}\n";

// The length is taken per fragment because it does not vary linearly over a triangle, while the
// position does. The distance goes out unscaled in red, so a target that clamps to 1 cannot hold
// larger distances.
const char* const CameraDistanceFragmentSource = "varying vec3 position;\n"
                                                 "void main()\n"
                                                 "{\n"
                                                 "    gl_FragColor = vec4(length(position), 0.0, 0.0, 0.0);\n"
                                                 "}\n";

// GLEW once per process. A GLEW built for GLX finds no GLX display under
// EGL, after it has loaded every entry point: that counts as success.
bool initializeGlew()
{
    // A success is remembered for the process, a failure is not: a call made too early, with no GL
    // context current, can be followed by one that works.
    static bool initialized = false;
    if (!initialized) {
        const GLenum status = glewInit();
        initialized = status == GLEW_OK || status == GLEW_ERROR_NO_GLX_DISPLAY;
    }
    if (!initialized) {
        debugLog("OpenGL extension initialization failed. RenderContext created without an OpenGL context?");
    }
    return initialized;
}

// Serves both kinds of vertex source. With client memory, base is an address; with a buffer object
// bound, base is null and the result is the bare offset GL expects, so null and 12 give the
// pointer value 12. Integer arithmetic is used because adding to a null pointer is not defined.
const void* offsetPointer(const void* base, std::uint32_t offset)
{
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) + offset);
}

// PointList has no case of its own: it takes the default, as does a value that is not listed.
GLenum glPrimitive(int primitiveType)
{
    switch (primitiveType) {
    case DrawBatch::TriangleList:
        return GL_TRIANGLES;
    case DrawBatch::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case DrawBatch::TriangleFan:
        return GL_TRIANGLE_FAN;
    case DrawBatch::LineList:
        return GL_LINES;
    case DrawBatch::LineStrip:
        return GL_LINE_STRIP;
    default:
        return GL_POINTS;
    }
}

// GLsizei is signed: a plain cast of 3,000,000,000 would come out negative, which GL refuses with
// GL_INVALID_VALUE. Larger counts are cut to 2,147,483,647 instead.
GLsizei glCount(std::uint64_t count)
{
    return static_cast<GLsizei>(std::min<std::uint64_t>(count, std::numeric_limits<GLsizei>::max()));
}

GLint glFirst(const DrawBatch& batch)
{
    return static_cast<GLint>(std::min<std::uint32_t>(batch.firstVertex(), std::numeric_limits<GLint>::max()));
}

// Lists: each primitive stands on its own, whatever comes before it.
bool separatePrimitives(int primitiveType)
{
    return primitiveType == DrawBatch::TriangleList || primitiveType == DrawBatch::LineList
        || primitiveType == DrawBatch::PointList;
}

// Batches GL can take in one multi-draw call: one primitive type, and
// indices of one width or none.
bool drawnTogether(const DrawBatch& a, const DrawBatch& b)
{
    return a.primitiveType() == b.primitiveType() && a.isIndexed() == b.isIndexed()
        && a.uses32BitIndices() == b.uses32BitIndices();
}

// The "color" uniform of composed programs: unlit ones add the emissive colour.
Spectrum programColor(const Material& material, ShaderKey key)
{
    return shaderKeyLightingModel(key) == ShaderKeyBits::UnlitModel ? material.diffuse + material.emissive
                                                                    : material.diffuse;
}

// setBlendState sets the same blending and depth writes for both.
bool sameBlendState(const Material& a, const Material& b)
{
    // The blend mode matters only when both materials are blended, since setBlendState does not
    // look at it otherwise.
    return a.isBlended() == b.isBlended() && (!a.isBlended() || a.blendMode == b.blendMode);
}

// The GL texture binding would bind for the slot: none for a texture that is not resident.
GLuint residentHandle(TextureMap* texture)
{
    return texture && texture->makeResident() ? texture->handle() : 0;
}

// The format of the layout's first attribute of the semantic, or -1.
int attributeFormat(const VertexLayout& layout, VertexAttribute::Semantic semantic, std::uint32_t* offset = nullptr)
{
    const std::uint32_t index = layout.attributeIndex(semantic);
    if (index == VertexLayout::NoAttribute) {
        return -1;
    }
    // The offset is written only when the semantic is found. bindVertexPointers reuses one
    // variable for every semantic and so reads it only after the format has matched.
    if (offset) {
        *offset = layout.offset(index);
    }
    return layout.attribute(index).format;
}

// These are the formats for which bindVertexPointers turns the colour array on. The two have to
// agree, or setVertexInfo would describe colours differently from a real bind.
bool isColorFormat(int format)
{
    return format == VertexAttribute::Float3 || format == VertexAttribute::Float4 || format == VertexAttribute::UByte4;
}

// The range test relies on Float1 to Float4 being consecutive values of the format enumeration.
bool isTexCoordFormat(int format)
{
    return format >= VertexAttribute::Float1 && format <= VertexAttribute::Float4;
}

// Fills the frustum stack at construction; setProjection replaces the entry at the current depth
// with a real frustum.
Frustum initialFrustum()
{
    return Frustum(0.0f, 1.0f,
        { Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero() });
}

} // namespace

// GLEW is initialised before the capabilities are read, since they decide here whether the context
// uses GLSL. The result is null if GLEW or the context's own setup fails.
RenderContext* RenderContext::create(int shadowTechnique)
{
    if (!initializeGlew()) {
        return nullptr;
    }
    return createContext(GLCapabilities::current().glsl, shadowTechnique);
}

// Takes the choice of GLSL from the caller instead of from the capabilities. The repeated GLEW
// call returns at once after an earlier success. A context whose initialize() fails is deleted
// here, so the caller gets either a usable context or null.
RenderContext* RenderContext::createContext(bool glsl, int shadowTechnique)
{
    if (!initializeGlew()) {
        return nullptr;
    }
    debugLog(glsl ? "Creating GLSL RenderContext" : "Creating fixed function RenderContext");
    auto* context = new RenderContext(glsl, shadowTechnique);
    if (!context->initialize()) {
        delete context;
        return nullptr;
    }
    return context;
}

void RenderContext::releaseAll()
{
    ShaderComposer::releaseAll();
    TextureFont::releaseDefaultFont();
}

// Makes no GL calls; those that can fail are left to initialize(), which can report it. The
// identity matrices match the state a new GL context starts in. The stream is zeroed by the
// trailing parentheses: writeParticleCorner leaves the point-size float untouched, so it would
// otherwise hold an indeterminate value.
RenderContext::RenderContext(bool glsl, int shadowTechnique)
    : m_frustumStack(StackDepth, initialFrustum())
    , m_particleStream(new float[ParticleStreamFloats]())
    , m_glsl(glsl)
    , m_shadowTechnique(shadowTechnique)
{
    m_particleBuffer.reserve(ParticleBufferCapacity);
    m_modelViewStack.fill(Eigen::Matrix4f::Identity());
    m_projectionStack.fill(Eigen::Matrix4f::Identity());
}

bool RenderContext::initialize()
{
    if (m_glsl) {
        m_cameraDistanceProgram
            = GLShaderProgram::createShaderProgram(CameraDistanceVertexSource, CameraDistanceFragmentSource);
        // Not fatal: colour output does not need this program, and setRendererOutput tests for it
        // before use.
        if (!m_cameraDistanceProgram) {
            debugLog("Error creating camera distance shader for shadow mapping.");
        }
    }
    m_streamBuffer = VertexBuffer::create(StreamBufferSize, VertexBuffer::StreamDraw, nullptr);
    if (!m_streamBuffer) {
        debugLog("Error creating vertex stream buffer for render context");
        return false;
    }
    if (GLCapabilities::current().bufferObjects) {
        // With a buffer object bound, GL reads vertex pointers as offsets into it. Leaving none
        // bound lets a later client-memory bind pass plain addresses.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return true;
}

// Undoes pushes that were not popped, so that GL's model-view stack does not keep them after the
// context is gone. The projection needs no such step, because pushProjection does not touch GL's
// stack. The GL context must still be current.
RenderContext::~RenderContext()
{
    if (m_modelViewDepth > 0) {
        glMatrixMode(GL_MODELVIEW);
        for (std::uint32_t i = 0; i < m_modelViewDepth; ++i) {
            glPopMatrix();
        }
    }
}

void RenderContext::setViewportSize(int width, int height)
{
    m_viewportWidth = width;
    m_viewportHeight = height;
}

VertexBuffer* RenderContext::vertexStreamBuffer() const
{
    return m_streamBuffer.get();
}

// Pushes GL's own stack and the copy together. The copy is what the rest of the class computes
// with: light positions, shadow matrices, billboard axes and text anchors are derived from it
// without reading back from GL.
void RenderContext::pushModelView()
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (m_modelViewDepth < StackDepth - 1) {
        m_modelViewStack[m_modelViewDepth + 1] = m_modelViewStack[m_modelViewDepth];
        ++m_modelViewDepth;
    }
    // The shadow uniforms are products with the model-view, so whatever touches that matrix makes
    // them due again.
    m_objectUniformsValid = false;
}

void RenderContext::popModelView()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (m_modelViewDepth > 0) {
        --m_modelViewDepth;
    }
    m_objectUniformsValid = false;
}

void RenderContext::resetModelView()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    m_modelViewStack[m_modelViewDepth].setIdentity();
    m_objectUniformsValid = false;
}

void RenderContext::setModelView(const Eigen::Matrix4f& matrix)
{
    glMatrixMode(GL_MODELVIEW);
    // Eigen stores matrices by column unless told otherwise, which is the layout glLoadMatrixf
    // reads.
    glLoadMatrixf(matrix.data());
    m_modelViewStack[m_modelViewDepth] = matrix;
    m_objectUniformsValid = false;
}

void RenderContext::translateModelView(const Eigen::Vector3f& translation)
{
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(translation.x(), translation.y(), translation.z());
    Eigen::Matrix4f& top = m_modelViewStack[m_modelViewDepth];
    // Multiplying by a translation on the right changes the last column alone. If the top already
    // scales by 2, a translation of (1, 0, 0) moves that column by (2, 0, 0). Eigen evaluates the
    // product into a temporary before assigning, which is needed here as top is on both sides.
    top.col(3) = top * Eigen::Vector4f(translation.x(), translation.y(), translation.z(), 1.0f);
    m_objectUniformsValid = false;
}

// The rotation is multiplied on the right, as glMultMatrixf does, so it acts on a vertex before
// the transforms already on the stack. The quaternion has to be of unit length: toRotationMatrix
// does not normalise it.
void RenderContext::rotateModelView(const Eigen::Quaternionf& rotation)
{
    Eigen::Matrix4f matrix = Eigen::Matrix4f::Identity();
    matrix.topLeftCorner<3, 3>() = rotation.toRotationMatrix();
    glMatrixMode(GL_MODELVIEW);
    glMultMatrixf(matrix.data());
    Eigen::Matrix4f& top = m_modelViewStack[m_modelViewDepth];
    top = top * matrix;
    m_objectUniformsValid = false;
}

// Scaling on the right multiplies the first three columns and leaves the fourth, so the object's
// origin stays where it is. The three column products equal a full product with the diagonal
// matrix that glScalef applies.
void RenderContext::scaleModelView(const Eigen::Vector3f& scale)
{
    glMatrixMode(GL_MODELVIEW);
    glScalef(scale.x(), scale.y(), scale.z());
    Eigen::Matrix4f& top = m_modelViewStack[m_modelViewDepth];
    top.col(0) *= scale.x();
    top.col(1) *= scale.y();
    top.col(2) *= scale.z();
    m_objectUniformsValid = false;
}

// Works on the copies alone: the new top equals the old one, so the matrix GL has loaded is still
// right. The frustum is copied with its matrix so that both go back together.
void RenderContext::pushProjection()
{
    if (m_projectionDepth < StackDepth - 1) {
        m_projectionStack[m_projectionDepth + 1] = m_projectionStack[m_projectionDepth];
        m_frustumStack[m_projectionDepth + 1] = m_frustumStack[m_projectionDepth];
        ++m_projectionDepth;
    }
}

// Reloads the uncovered matrix from the copy, since there is no GL push to undo. At depth 0
// nothing happens.
void RenderContext::popProjection()
{
    if (m_projectionDepth > 0) {
        --m_projectionDepth;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m_projectionStack[m_projectionDepth].data());
        // The model-view has to be left as the current matrix mode: bindMaterialFixedFunction
        // pushes and loads an identity without choosing a mode, and would otherwise do so to the
        // projection.
        glMatrixMode(GL_MODELVIEW);
    }
}

// Replaces the top of the stack in GL and in the copy, together with the frustum taken from the
// same projection. To get the earlier projection back, call pushProjection first, as
// drawEncodedText does.
void RenderContext::setProjection(const ViewProjection& projection)
{
    const Eigen::Matrix4f matrix = projection.matrix();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(matrix.data());
    glMatrixMode(GL_MODELVIEW);
    m_projectionStack[m_projectionDepth] = matrix;
    m_frustumStack[m_projectionDepth] = projection.frustum();
}

// Points GL's arrays at interleaved vertices and records which attributes the shader key may count
// on. base is an address in client memory, or null when a buffer object is bound, in which case
// the layout's offsets stand alone. A layout whose position is not Float3 is refused before
// anything changes, so the previous pointers and flags stay in force.
void RenderContext::bindVertexPointers(const VertexLayout& layout, const void* base, std::uint32_t stride)
{
    std::uint32_t offset = 0;
    if (attributeFormat(layout, VertexAttribute::Position, &offset) != VertexAttribute::Float3) {
        return;
    }
    const auto glStride = static_cast<GLsizei>(stride);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, glStride, offsetPointer(base, offset));

    VertexAttributeFlags flags;
    if (attributeFormat(layout, VertexAttribute::Normal, &offset) == VertexAttribute::Float3) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, glStride, offsetPointer(base, offset));
        flags.normals = true;
    } else {
        // An array the layout lacks must be switched off: left enabled from an earlier bind, it
        // would still be read through its old pointer.
        glDisableClientState(GL_NORMAL_ARRAY);
    }

    const int texCoordFormat = attributeFormat(layout, VertexAttribute::TextureCoord, &offset);
    if (isTexCoordFormat(texCoordFormat)) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(VertexAttribute::floatComponents(VertexAttribute::Format(texCoordFormat)), GL_FLOAT, glStride,
            offsetPointer(base, offset));
        flags.textureCoords = true;
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    const int colorFormat = attributeFormat(layout, VertexAttribute::Color, &offset);
    if (colorFormat == VertexAttribute::UByte4) {
        glEnableClientState(GL_COLOR_ARRAY);
        // GL scales unsigned bytes to the range 0 to 1 for colours, so 255 arrives as 1.0,
        // matching the float formats below.
        glColorPointer(4, GL_UNSIGNED_BYTE, glStride, offsetPointer(base, offset));
        flags.colors = true;
    } else if (colorFormat == VertexAttribute::Float3 || colorFormat == VertexAttribute::Float4) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(VertexAttribute::floatComponents(VertexAttribute::Format(colorFormat)), GL_FLOAT, glStride,
            offsetPointer(base, offset));
        flags.colors = true;
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
    }

    if (m_glsl) {
        // Fixed-function GL has no tangent array, so tangents travel in a generic vertex
        // attribute, which needs a program to read it.
        if (attributeFormat(layout, VertexAttribute::Tangent, &offset) == VertexAttribute::Float3) {
            glEnableVertexAttribArrayARB(TangentAttributeIndex);
            glVertexAttribPointerARB(
                TangentAttributeIndex, 3, GL_FLOAT, GL_FALSE, glStride, offsetPointer(base, offset));
            flags.tangents = true;
        } else {
            glDisableVertexAttribArrayARB(TangentAttributeIndex);
        }
    }

    m_vertexAttributes = flags;
    // The attributes are part of the shader key, so a different layout can call for a different
    // program even when the material stays the same.
    invalidateShaderState();
}

// The vertices lie in client memory, so no buffer object may be bound to GL_ARRAY_BUFFER at this
// point, or their address would be read as an offset.
void RenderContext::bindVertexData(const VertexData& data)
{
    bindVertexPointers(data.layout(), data.vertices(), data.stride());
}

void RenderContext::bindGLVertexBuffer(const VertexLayout& layout, const GLVertexBuffer* buffer, std::uint32_t stride)
{
    // The buffer has to be bound before the pointers are set, because GL ties each pointer to the
    // buffer bound at the time of the call.
    glBindBuffer(GL_ARRAY_BUFFER, buffer ? buffer->handle() : 0);
    bindVertexPointers(layout, nullptr, stride);
}

// A vertex buffer either wraps a GL buffer object or keeps its data in client memory, and the two
// need different base pointers. A null buffer is ignored and leaves the previous binding in place.
void RenderContext::bindVertexBuffer(const VertexLayout& layout, const VertexBuffer* buffer, std::uint32_t stride)
{
    if (!buffer) {
        return;
    }
    if (buffer->glBuffer()) {
        bindGLVertexBuffer(layout, buffer->glBuffer(), stride);
    } else {
        bindVertexPointers(layout, buffer->clientMemory(), stride);
    }
}

// Records the attributes without touching GL's arrays. It is for draws that supply vertices by
// another route, such as the immediate-mode quad of drawBillboard, so that the shader key still
// matches the data. The format tests mirror those of bindVertexPointers.
void RenderContext::setVertexInfo(const VertexLayout& layout)
{
    VertexAttributeFlags flags;
    flags.normals = attributeFormat(layout, VertexAttribute::Normal) == VertexAttribute::Float3;
    flags.textureCoords = isTexCoordFormat(attributeFormat(layout, VertexAttribute::TextureCoord));
    flags.colors = isColorFormat(attributeFormat(layout, VertexAttribute::Color));
    flags.tangents = m_glsl && attributeFormat(layout, VertexAttribute::Tangent) == VertexAttribute::Float3;
    m_vertexAttributes = flags;
    invalidateShaderState();
}

// Disables the arrays so that later draws do not read through pointers into memory that may be
// gone. The flags are reset here without invalidating the shader state; the next
// bindVertexPointers or setVertexInfo does that.
void RenderContext::unbindVertexData()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (m_glsl) {
        glDisableVertexAttribArrayARB(TangentAttributeIndex);
    }
    m_vertexAttributes = VertexAttributeFlags();
}

void RenderContext::unbindVertexBuffer()
{
    unbindVertexData();
    if (GLCapabilities::current().bufferObjects) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void RenderContext::drawPrimitives(const DrawBatch& batch)
{
    // The order matters: validateState may switch programs and thereby make the shadow uniforms
    // due, which setShadowUniforms then sees.
    validateState();
    setShadowUniforms();
    submit(batch);
}

// Draws many batches under one state check, merging neighbours that GL can take in one call. The
// order of the batches is kept, so equal types that are not adjacent are not merged. The batches
// share the bound vertex arrays and the current material.
void RenderContext::drawPrimitives(const DrawBatch* const* batches, std::size_t count)
{
    if (count == 0) {
        return;
    }
    validateState();
    setShadowUniforms();
    std::size_t start = 0;
    // Running to i == count closes the last run inside the loop. For two triangle lists with
    // 16-bit indices followed by a strip, the run ends at i = 2 with two batches drawn together,
    // and at i = 3 the strip goes out alone.
    for (std::size_t i = 1; i <= count; ++i) {
        if (i < count && drawnTogether(*batches[start], *batches[i])) {
            continue;
        }
        if (i - start == 1) {
            submit(*batches[start]);
        } else {
            submitTogether(batches + start, i - start);
        }
        start = i;
    }
}

// indexCount() is also the number of vertices of a batch without indices; such a batch starts at
// firstVertex(). Indexed batches do not use firstVertex(), so their indices count from the start
// of the bound arrays.
void RenderContext::submit(const DrawBatch& batch)
{
    const GLenum mode = glPrimitive(batch.primitiveType());
    const GLsizei count = glCount(batch.indexCount());
    if (const std::uint32_t* indices = batch.indices32()) {
        glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
    } else if (const std::uint16_t* indices = batch.indices16()) {
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
    } else {
        glDrawArrays(mode, glFirst(batch), count);
    }
}

// Expects a run found by drawnTogether, so the first batch speaks for the primitive type and index
// width of the rest. The member vectors are scratch space: clearing them keeps their capacity,
// which saves allocations on later draws.
void RenderContext::submitTogether(const DrawBatch* const* batches, std::size_t count)
{
    const DrawBatch& first = *batches[0];
    const GLenum mode = glPrimitive(first.primitiveType());
    const GLsizei runs = glCount(count);
    m_runCounts.clear();
    if (!first.isIndexed()) {
        m_runFirsts.clear();
        for (std::size_t i = 0; i < count; ++i) {
            m_runCounts.push_back(glCount(batches[i]->indexCount()));
            m_runFirsts.push_back(glFirst(*batches[i]));
        }
        glMultiDrawArrays(mode, m_runFirsts.data(), m_runCounts.data(), runs);
        return;
    }

    const bool wide = first.uses32BitIndices();
    const std::size_t indexSize = wide ? sizeof(std::uint32_t) : sizeof(std::uint16_t);
    m_runIndexBytes.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const DrawBatch& batch = *batches[i];
        const GLsizei indexCount = glCount(batch.indexCount());
        const auto* indices = wide ? reinterpret_cast<const unsigned char*>(batch.indices32())
                                   : reinterpret_cast<const unsigned char*>(batch.indices16());
        m_runCounts.push_back(indexCount);
        // Copying is enough to join the indices: they refer to the same bound vertex arrays and
        // need no rebasing. They are handled as bytes so that one vector serves both index widths.
        m_runIndexBytes.insert(m_runIndexBytes.end(), indices, indices + std::size_t(indexCount) * indexSize);
    }
    const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const std::size_t total = m_runIndexBytes.size() / indexSize;
    // Lists, one after another, are one list: software GL sets up each range
    // of a multi-draw call on its own.
    if (separatePrimitives(first.primitiveType()) && total <= std::size_t(std::numeric_limits<GLsizei>::max())) {
        // Joining lists needs whole primitives in every batch: after a triangle list of 4 indices,
        // the spare one would become the first corner of the next batch's triangle. Strips and
        // fans cannot take this way, since GL would connect the end of one to the start of the
        // next.
        glDrawElements(mode, GLsizei(total), type, m_runIndexBytes.data());
        return;
    }
    // Pointers are taken only now that the bytes are complete, because growing the vector can move
    // them. With 16-bit indices and counts of 6 and 4, the runs start at bytes 0 and 12.
    m_runIndices.clear();
    std::size_t at = 0;
    for (const GLsizei indexCount : m_runCounts) {
        m_runIndices.push_back(m_runIndexBytes.data() + at);
        at += std::size_t(indexCount) * indexSize;
    }
    glMultiDrawElements(mode, m_runCounts.data(), type, m_runIndices.data(), runs);
}

void RenderContext::drawIndexedPrimitives(
    int primitiveType, std::uint32_t indexCount, bool indices32Bit, const void* indices)
{
    validateState();
    setShadowUniforms();
    glDrawElements(glPrimitive(primitiveType), glCount(indexCount), indices32Bit ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        indices);
}

void RenderContext::drawVertexRanges(
    int primitiveType, const std::int32_t* firsts, const std::int32_t* counts, int rangeCount)
{
    // An empty request returns before the state check, so it causes no bind.
    if (rangeCount < 1) {
        return;
    }
    validateState();
    setShadowUniforms();
    static_assert(sizeof(GLint) == sizeof(std::int32_t) && sizeof(GLsizei) == sizeof(std::int32_t),
        "GL's counts are 32-bit");
    glMultiDrawArrays(glPrimitive(primitiveType), firsts, counts, rangeCount);
}

// Here size is the full edge length, unlike the half-width used for particles: the corners lie at
// ±0.5, so a size of 2 reaches 1 to each side of the position. The quad is sent in immediate mode
// and leaves the vertex array pointers alone.
void RenderContext::drawBillboard(const Eigen::Vector3f& position, float size)
{
    static const Eigen::Vector3f corners[4] = { Eigen::Vector3f(-0.5f, -0.5f, 0.0f),
        Eigen::Vector3f(0.5f, -0.5f, 0.0f), Eigen::Vector3f(0.5f, 0.5f, 0.0f), Eigen::Vector3f(-0.5f, 0.5f, 0.0f) };
    static const float texCoords[4][2] = { { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 1.0f, 0.0f }, { 0.0f, 0.0f } };

    // The inverse of the model-view's rotation turns the screen-aligned corners into object space.
    const Eigen::Matrix3f toObject = modelview().topLeftCorner<3, 3>().transpose();
    setVertexInfo(VertexLayout::PositionTexLayout());
    validateState();
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < 4; ++i) {
        const Eigen::Vector3f vertex = toObject * corners[i] * size + position;
        glTexCoord2f(texCoords[i][0], texCoords[i][1]);
        glVertex3f(vertex.x(), vertex.y(), vertex.z());
    }
    glEnd();
}

void RenderContext::drawText(
    const Eigen::Vector3f& offset, const std::string& text, TextureFont* font, const Spectrum& color, float opacity)
{
    drawEncodedText(offset, text, font, Utf8Encoding, color, opacity);
}

// Projects the model-view origin to the screen by hand, then draws the glyphs in a 2-D view
// measured in pixels, so the text keeps its size at any distance. It needs the viewport size from
// setViewportSize. The text's own material becomes the current one, so the caller has to bind its
// material again before drawing other geometry.
void RenderContext::drawEncodedText(const Eigen::Vector3f& offset, const std::string& text, TextureFont* font,
    int encoding, const Spectrum& color, float opacity)
{
    TextureFont* textFont = font ? font : m_defaultFont.get();
    if (!textFont) {
        return;
    }

    // The anchor is the model-view origin; behind the eye (w ≤ 0) the divide
    // would mirror it onto the screen, so such text is not drawn.
    const Eigen::Vector4f clip = projection() * modelview().col(3);
    // Written as a negated comparison so that a NaN w is turned away as well.
    if (!(clip.w() > 0.0f) || !clip.allFinite()) {
        return;
    }
    const Eigen::Vector3f ndc = clip.head<3>() / clip.w();

    Material textMaterial;
    textMaterial.lightingModel = Material::StandardLighting;
    textMaterial.opacity = opacity;
    textMaterial.diffuse = color;
    textMaterial.blendMode = Material::AlphaBlend;
    textMaterial.setBaseTexture(textFont->glyphTexture());
    // This layout has no normals, so the text comes out unlit and its diffuse colour is shown as
    // given. It is set before the material so that the first bind already picks the unlit state.
    setVertexInfo(VertexLayout::PositionTexLayout());
    bindMaterial(textMaterial);
    validateState();

    pushProjection();
    setProjection(ViewProjection::createOrthographic2D(0.0f, float(m_viewportWidth), 0.0f, float(m_viewportHeight)));
    pushModelView();
    resetModelView();
    // The negated ndc.z carries the anchor's depth into the 2-D view, where eye-space z points
    // towards the viewer while depth grows away from it.
    translateModelView(Eigen::Vector3f(offset.x() + 0.125f, offset.y() + 0.125f, offset.z() - ndc.z()));

    // Maps -1..1 to 0..width and rounds to a whole pixel, so glyphs do not drift by fractions as
    // the anchor moves. With a width of 800, ndc.x = 0 gives floor(400.5) = 400.
    const Eigen::Vector2f start(std::floor(float(m_viewportWidth) * (ndc.x() + 1.0f) * 0.5f + 0.5f),
        std::floor(float(m_viewportHeight) * (ndc.y() + 1.0f) * 0.5f + 0.5f));
    textFont->renderText(text, start, encoding);

    // Both pops bring back the caller's matrices, in GL as well as in the copies.
    popModelView();
    popProjection();
}

// Sets up state once, then lets the emitter fill m_particleBuffer and pass the records to a
// renderer that turns them into quads. The renderer lives on the stack and borrows the context's
// stream array, so neither may be kept by the emitter after the call.
void RenderContext::drawParticles(const ParticleEmitter& emitter, double t, double share)
{
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // The quads come from client memory: a bound buffer object would turn
    // their addresses into offsets.
    if (GLCapabilities::current().bufferObjects) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    setVertexInfo(VertexLayout::ParticleVertexLayout());
    // setVertexInfo has just invalidated the shader state, so this binds the current material
    // again, and with it the material's own blend mode and depth writes. Bind the particle
    // material before calling drawParticles.
    validateState();

    const Eigen::Matrix3f toObject = modelview().topLeftCorner<3, 3>().transpose();
    const ParticleSizeLimit limit(modelview(), m_pixelSize);
    // A trace length of exactly 0 selects plain squares; another value, negative ones included,
    // selects stretched quads.
    if (emitter.traceLength() != 0.0f) {
        ParticleTraceRenderer renderer(*this, m_particleStream.get(), toObject, emitter.traceLength(), limit);
        emitter.generateParticles(t, m_particleBuffer, renderer, share);
    } else {
        PointParticleRenderer renderer(*this, m_particleStream.get(), toObject, limit);
        emitter.generateParticles(t, m_particleBuffer, renderer, share);
    }
    // The arrays may still point into the particle stream, which the next particle draw
    // overwrites.
    unbindVertexData();

    // These are fixed values, not the ones found on entry: lighting on, depth writes on, blending
    // off.
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void RenderContext::setDefaultFont(TextureFont* font)
{
    if (m_defaultFont.get() != font) {
        m_defaultFont = font;
    }
}

// A null program switches back to composed ones, as disableCustomShader does. On a fixed-function
// context the program is stored but not used, because validateState tests for GLSL first.
void RenderContext::setCustomShader(GLShaderProgram* program)
{
    if (program == m_customShader) {
        return;
    }
    if (!m_glsl && program) {
        debugLog("Using a custom shader with a fixed-function only render context.");
    }
    m_customShader = program;
    invalidateShaderState();
}

void RenderContext::disableCustomShader()
{
    if (m_customShader) {
        m_customShader = nullptr;
        invalidateShaderState();
    }
}

// Both flags are cleared because the composed program and its uniforms have to be put back when
// colour output returns. A fixed-function context refuses other outputs and stays at the one it
// has.
void RenderContext::setRendererOutput(int output)
{
    if (!m_glsl && output != Color) {
        debugLog("setRendererOutput() color called, but RenderContext is fixed function only.");
        return;
    }
    if (output == m_rendererOutput) {
        return;
    }
    m_rendererOutput = output;
    m_shaderStateValid = false;
    m_objectUniformsValid = false;
    // The program is made current here because validateState installs none while the output is not
    // Color; it then stays current from draw to draw.
    if (output == CameraDistance && m_cameraDistanceProgram) {
        glUseProgramObjectARB(m_cameraDistanceProgram->handle());
    }
}

void RenderContext::unbindShader()
{
    if (m_glsl) {
        glUseProgramObjectARB(0);
    }
}

// Brings GL up to date with the recorded state, at most once per invalidation. Fixed function
// comes first, then composed programs, then a custom shader, which is installed for colour output
// only. With a custom shader no material is bound, so its uniforms and blending are the caller's
// business.
void RenderContext::validateState()
{
    if (m_shaderStateValid) {
        return;
    }
    m_shaderStateValid = true;
    if (!m_glsl) {
        bindMaterialFixedFunction(m_currentMaterial);
    } else if (!m_customShader) {
        bindMaterialShader(m_currentMaterial);
    } else if (m_rendererOutput == Color) {
        glUseProgramObjectARB(m_customShader->handle());
    }
}

// A slot beyond the last one is ignored. Setting a light does not switch it on: lights count only
// up to the number given to setActiveLightCount.
void RenderContext::setLight(std::uint32_t slot, const RenderLight& light)
{
    if (slot >= LightingEnvironment::MaxLights) {
        return;
    }
    RenderLight& stored = m_lighting.lights[slot];
    stored = light;
    // The position is moved to eye space with the model-view of this moment, so later changes to
    // that matrix do not shift the light. bindMaterialFixedFunction sends it as it is;
    // setLightUniforms takes it on to object space.
    const Eigen::Vector4f eye = modelview() * light.position.homogeneous();
    stored.position = eye.head<3>() / eye.w();
    invalidateShaderState();
}

// A count above the maximum is ignored, not clamped, and the old one stays. An unchanged count
// costs no rebind, so callers may repeat it freely. The four shadow count setters below follow the
// same rule.
void RenderContext::setActiveLightCount(std::uint32_t count)
{
    if (count <= LightingEnvironment::MaxLights && count != m_lighting.lightCount) {
        m_lighting.lightCount = count;
        invalidateShaderState();
    }
}

void RenderContext::setAmbientLight(const Spectrum& color)
{
    if (color != m_lighting.ambientLight) {
        m_lighting.ambientLight = color;
        invalidateShaderState();
    }
}

void RenderContext::setShadowMapCount(std::uint32_t count)
{
    if (count <= LightingEnvironment::MaxShadowMaps && count != m_lighting.shadowMapCount) {
        m_lighting.shadowMapCount = count;
        invalidateShaderState();
    }
}

void RenderContext::setOmniShadowMapCount(std::uint32_t count)
{
    if (count <= LightingEnvironment::MaxOmniShadowMaps && count != m_lighting.omniShadowMapCount) {
        m_lighting.omniShadowMapCount = count;
        invalidateShaderState();
    }
}

void RenderContext::setEclipseShadowCount(std::uint32_t count)
{
    if (count <= LightingEnvironment::MaxEclipseShadows && count != m_lighting.eclipseShadowCount) {
        m_lighting.eclipseShadowCount = count;
        invalidateShaderState();
    }
}

void RenderContext::setRingShadowCount(std::uint32_t count)
{
    if (count <= LightingEnvironment::MaxRingShadows && count != m_lighting.ringShadowCount) {
        m_lighting.ringShadowCount = count;
        invalidateShaderState();
    }
}

void RenderContext::setScatteringEnabled(bool enabled)
{
    if (enabled != m_lighting.scatteringEnabled) {
        m_lighting.scatteringEnabled = enabled;
        invalidateShaderState();
    }
}

void RenderContext::setNormalizedPositionMode(bool enabled)
{
    if (enabled != m_lighting.normalizedPositionMode) {
        m_lighting.normalizedPositionMode = enabled;
        invalidateShaderState();
    }
}

// Stores the map without clearing a flag; it enters the shader key and is bound the next time a
// material is bound. Set it before bindMaterial.
void RenderContext::setEnvironmentMap(TextureMap* cubeMap)
{
    m_lighting.environmentMap = cubeMap;
}

// Binds at once with the state known so far and keeps the material for later.
void RenderContext::bindMaterial(const Material& material)
{
    if (m_glsl) {
        bindMaterialShader(material);
    } else {
        bindMaterialFixedFunction(material);
    }
    m_currentMaterial = material;
    // Vertex arrays or lights may still change before the draw, so validateState binds the
    // material once more at that point, with a key computed from the final state.
    invalidateShaderState();
}

// Tells whether binding b after a would leave GL as it is, so that objects of both materials can
// be drawn under one bind. The answer holds for the present vertex attributes and lighting only,
// since these decide which properties are used. Asking can make textures resident, just as a bind
// would.
bool RenderContext::bindsAlike(const Material& a, const Material& b)
{
    if (!(a.opacity == b.opacity) || !sameBlendState(a, b)) {
        return false;
    }
    if (!m_glsl) {
        if (residentHandle(a.baseTexture.get()) != residentHandle(b.baseTexture.get())) {
            return false;
        }
        // Without normals the material is drawn unlit and only the sum reaches GL: diffuse 0.25
        // with emissive 0.25 looks the same as diffuse 0.5 with emissive 0.
        if (!m_vertexAttributes.normals) {
            return a.diffuse + a.emissive == b.diffuse + b.emissive;
        }
        // Exponents are compared as they are sent: 200 and 300 both become 128 and therefore count
        // as equal.
        return a.diffuse == b.diffuse && a.specular == b.specular && a.emissive == b.emissive
            && a.hasSpecular() == b.hasSpecular()
            && (!a.hasSpecular() || clampShininess(a.specularPower) == clampShininess(b.specularPower));
    }

    const ShaderKey key = computeShaderKey(a, m_vertexAttributes, m_lighting);
    // Equal keys mean that both materials use the same textures slots, so a bit tested below
    // stands for a texture present in both and the handles can be read without a null test.
    if (computeShaderKey(b, m_vertexAttributes, m_lighting) != key || programColor(a, key) != programColor(b, key)) {
        return false;
    }
    if ((key & ShaderKeyBits::BaseTexture) && a.baseTexture->handle() != b.baseTexture->handle()) {
        return false;
    }
    if ((key & ShaderKeyBits::NormalTexture) && a.normalTexture->handle() != b.normalTexture->handle()) {
        return false;
    }
    if ((key & ShaderKeyBits::SpecularTexture) && a.specularTexture->handle() != b.specularTexture->handle()) {
        return false;
    }
    if (shaderKeyLightingModel(key) == ShaderKeyBits::SpecularModel
        && (a.specular != b.specular || !(a.specularPower == b.specularPower))) {
        return false;
    }
    return !(key & ShaderKeyBits::Fresnel) || a.fresnelReflectance == b.fresnelReflectance;
}

// Packs what affects the choice of program into one integer; values such as colours and matrices
// stay out and go in as uniforms. Textures are made resident on the way, and a bit is set only if
// that succeeds, so bindMaterialShader can rely on their handles.
ShaderKey RenderContext::computeShaderKey(
    const Material& material, const VertexAttributeFlags& attributes, const LightingEnvironment& lighting)
{
    namespace Bits = ShaderKeyBits;
    ShaderKey key = 0;
    if (attributes.colors) {
        key |= Bits::VertexColors;
    }

    bool lit = false;
    bool specularModel = false;
    if (material.lightingModel == Material::ParticulateLighting
        || material.lightingModel == Material::RingParticleLighting) {
        // The enumeration value goes into the key unshifted, so these two material models must
        // have the same numbers as the key's lighting models. They are lit even without normals.
        key |= ShaderKey(material.lightingModel);
        lit = true;
    } else if (attributes.normals) {
        lit = true;
        if (!material.hasSpecular()) {
            key |= Bits::DiffuseModel;
        } else {
            key |= Bits::SpecularModel;
            specularModel = true;
            if (material.baseTexture && material.specularMaskSource == 1) {
                key |= Bits::SpecularMask;
            }
        }
    }

    // An unlit key carries no light or shadow counts, so unlit objects keep the same program
    // however the lights change.
    if (lit) {
        unsigned distant = 0;
        unsigned point = 0;
        for (std::uint32_t i = 0; i < lighting.lightCount && i < LightingEnvironment::MaxLights; ++i) {
            if (lighting.lights[i].kind == DistantLight) {
                ++distant;
            } else {
                ++point;
            }
        }
        // Counts beyond a field clamp to its largest value: wrapping would light
        // an object lit by four point lights with none.
        const unsigned shadowMaps = std::min(lighting.shadowMapCount, distant);
        // A shadow map without a light to cast it is not counted: with one distant light and a
        // shadow map count of 3, shadowMaps is 1. Distant lights limit the flat maps and point
        // lights the cube maps.
        const unsigned omniMaps = std::min(lighting.omniShadowMapCount, point);
        key |= ShaderKey(std::min(distant, Bits::MaxDistantLights)) << Bits::DistantLightShift;
        key |= ShaderKey(std::min(point, Bits::MaxPointLights)) << Bits::PointLightShift;
        key |= ShaderKey(std::min(shadowMaps, Bits::MaxShadowMaps)) << Bits::ShadowMapShift;
        key |= ShaderKey(std::min(omniMaps, Bits::MaxOmniShadowMaps)) << Bits::OmniShadowMapShift;
        key |= ShaderKey(std::min(lighting.eclipseShadowCount, Bits::MaxEclipseShadows)) << Bits::EclipseShadowShift;
        if (lighting.ringShadowCount > 0) {
            key |= Bits::RingShadow;
        }
    }

    if (attributes.textureCoords) {
        if (TextureMap* base = material.baseTexture.get()) {
            if (base->makeResident()) {
                key |= Bits::BaseTexture;
                if (base->properties().usage == TextureProperties::AlphaTexture) {
                    key |= Bits::AlphaTexture;
                }
            }
            // The test sits inside the one for a base texture, so a specular texture is used only
            // in a material that has a base texture, resident or not.
            if (TextureMap* specularTexture = material.specularTexture.get()) {
                if (specularTexture->makeResident()) {
                    key |= Bits::SpecularTexture;
                }
            }
        }
        // A normal map is stored relative to the surface, so it takes both normals and tangents to
        // turn it into a direction.
        if (attributes.tangents && attributes.normals && material.normalTexture) {
            TextureMap* normalTexture = material.normalTexture.get();
            if (normalTexture->makeResident()) {
                key |= Bits::NormalTexture;
                if (normalTexture->properties().usage == TextureProperties::CompressedNormalMap) {
                    key |= Bits::TwoChannelNormalMap;
                }
            }
        }
    }

    if (lighting.scatteringEnabled) {
        key |= Bits::Scattering;
    }
    if (lighting.normalizedPositionMode) {
        key |= Bits::NormalizedPosition;
    }

    const bool reflection = lighting.environmentMap && attributes.normals
        && material.lightingModel == Material::ReflectiveLighting;
    if (reflection) {
        key |= Bits::Reflection;
    }
    // A reflectance of 1 or more leaves the bit clear, as does a material with neither specular
    // light nor reflection.
    if ((specularModel || reflection) && material.fresnelReflectance < 1.0f) {
        key |= Bits::Fresnel;
    }
    return key;
}

// Selects the program for the material and loads what does not wait for the draw: colours,
// textures, lights and atmosphere. The shadow matrices are left to setShadowUniforms. If no
// program can be had, it returns early and the previous program, key and blending remain.
void RenderContext::bindMaterialShader(const Material& material)
{
    if (m_rendererOutput != Color) {
        return;
    }
    const ShaderKey key = computeShaderKey(material, m_vertexAttributes, m_lighting);
    GLShaderProgram* program = ShaderComposer::getShader(key);
    if (!program) {
        return;
    }
    // Uniform values belong to a program, so after a switch the shadow matrices have to be sent
    // again even if the model-view has not moved.
    if (program != m_currentProgram) {
        m_objectUniformsValid = false;
    }
    // The program must be current before the uniforms below are set, because GL writes them to the
    // current one. The pointer and key are kept for setShadowUniforms.
    glUseProgramObjectARB(program->handle());
    m_currentProgram = program;
    m_currentShaderKey = key;

    const unsigned model = shaderKeyLightingModel(key);
    program->setUniformVec3("color", programColor(material, key).toVector3());
    program->setUniformFloat("opacity", material.opacity);

    if (key & ShaderKeyBits::BaseTexture) {
        bindTextureUnit(BaseTextureUnit, GL_TEXTURE_2D, material.baseTexture->handle());
    }
    if (key & ShaderKeyBits::NormalTexture) {
        bindTextureUnit(NormalTextureUnit, GL_TEXTURE_2D, material.normalTexture->handle());
    }
    if (key & ShaderKeyBits::SpecularTexture) {
        bindTextureUnit(SpecularTextureUnit, GL_TEXTURE_2D, material.specularTexture->handle());
    }
    bindEnvironmentTextures(*program, key);
    setLightUniforms(*program, key);

    if (model == ShaderKeyBits::SpecularModel) {
        program->setUniformVec3("specularColor", material.specular.toVector3());
        program->setUniformFloat("phongExponent", material.specularPower);
        program->setUniformFloat("phongNorm", 1.0f);
    }
    if (key & ShaderKeyBits::Fresnel) {
        program->setUniformFloat("fresnelReflectance", material.fresnelReflectance);
    }
    if (key & ShaderKeyBits::Scattering) {
        const ScatteringParameters& atmosphere = m_lighting.scatteringParameters;
        const float* c = atmosphere.scatteringCoefficients;
        program->setUniformFloat("atmosphereRadius", atmosphere.atmosphereRadius);
        program->setUniformFloat("planetRadius", atmosphere.planetRadius);
        program->setUniformVec3("atmosphereColor", atmosphere.atmosphereColor.toVector3());
        program->setUniformFloat("scaleHeight", atmosphere.scaleHeight);
        // Ratios relative to the first coefficient: (2, 4, 8) gives (1, 0.5, 0.25). The
        // coefficients must not be 0.
        program->setUniformVec3("scatterCoeffRatios", Eigen::Vector3f(c[0] / c[0], c[0] / c[1], c[0] / c[2]));
        program->setUniformFloat("mieG", atmosphere.mieAsymmetry);
    }

    setBlendState(material);
}

float RenderContext::clampShininess(float exponent)
{
    // The negated test catches NaN along with negative values: -5 and NaN both give 0, while 200
    // is cut to 128.
    if (!(exponent >= 0.0f)) {
        return 0.0f;
    }
    return std::min(exponent, MaxShininess);
}

// The fixed-function counterpart of bindMaterialShader. Whether the vertices have normals decides
// between GL lighting and a plain colour, and the light slots are loaded anew on each call. It
// expects the model-view to be the current matrix mode.
void RenderContext::bindMaterialFixedFunction(const Material& material)
{
    if (m_vertexAttributes.normals) {
        glEnable(GL_LIGHTING);
        const float diffuse[4]
            = { material.diffuse.red(), material.diffuse.green(), material.diffuse.blue(), material.opacity };
        glColor4fv(diffuse);
        // GL takes the alpha of a lit vertex from the diffuse material colour, which is why the
        // opacity travels there.
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT, GL_AMBIENT, material.diffuse.data());
        glMaterialfv(GL_FRONT, GL_SPECULAR, material.specular.data());
        glMaterialfv(GL_FRONT, GL_EMISSION, material.emissive.data());
        if (material.hasSpecular()) {
            glMaterialf(GL_FRONT, GL_SHININESS, clampShininess(material.specularPower));
        }
    } else {
        glDisable(GL_LIGHTING);
        const Spectrum color = material.diffuse + material.emissive;
        glColor4f(color.red(), color.green(), color.blue(), material.opacity);
    }

    setBlendState(material);

    TextureMap* base = material.baseTexture.get();
    if (base && base->makeResident()) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, base->handle());
    } else {
        // Without this, the texture of the material bound before would still be applied.
        glDisable(GL_TEXTURE_2D);
    }

    // Light positions are stored in eye coordinates already.
    glPushMatrix();
    // GL multiplies a light position by the current model-view when it is set, so that matrix must
    // be the identity here. The pop afterwards restores the object's matrix.
    glLoadIdentity();
    for (std::uint32_t i = 0; i < LightingEnvironment::MaxLights; ++i) {
        const GLenum light = GL_LIGHT0 + i;
        if (i >= m_lighting.lightCount) {
            // Slots past the count are switched off explicitly, since they may still be on from a
            // bind with more lights.
            glDisable(light);
            continue;
        }
        const RenderLight& slot = m_lighting.lights[i];
        // GL reads w = 1 as a place and w = 0 as a direction towards a light infinitely far away.
        // The light's attenuation is not sent on this path.
        const float position[4] = { slot.position.x(), slot.position.y(), slot.position.z(),
            slot.kind == PointLight ? 1.0f : 0.0f };
        glEnable(light);
        glLightfv(light, GL_POSITION, position);
        glLightfv(light, GL_DIFFUSE, slot.color.data());
        glLightfv(light, GL_SPECULAR, slot.color.data());
    }
    glPopMatrix();
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, m_lighting.ambientLight.data());
}

// Translucent surfaces are tested against the depth buffer but do not write to it, so one drawn
// first does not hide another behind it. An unblended material puts both settings back, so nothing
// carries over from the material before.
void RenderContext::setBlendState(const Material& material)
{
    if (!material.isBlended()) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        return;
    }
    glEnable(GL_BLEND);
    switch (material.blendMode) {
    // isBlended() decides, not the mode, so a material marked Opaque can get here; it is then
    // blended by its alpha.
    case Material::Opaque:
    case Material::AlphaBlend:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Material::Additive:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    case Material::PremultipliedAlpha:
        // The colour already contains its alpha, so the source factor is 1; multiplying by alpha
        // again would darken it.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        break;
    }
    glDepthMask(GL_FALSE);
}

void RenderContext::setShadowUniforms()
{
    // With a custom shader or the camera-distance program current, the
    // uniforms would land in whichever program GL has current; they stay
    // due until a composed program is current again.
    if (m_objectUniformsValid || !m_glsl || m_rendererOutput != Color || !m_currentProgram || m_customShader) {
        return;
    }
    m_objectUniformsValid = true;
    GLShaderProgram& program = *m_currentProgram;
    const ShaderKey key = m_currentShaderKey;
    const Eigen::Matrix4f& modelView = modelview();
    // Limited by the lights' present count and by what the bound program was composed for, so the
    // upload does not exceed the arrays here or in the program.
    const int shadowMaps = int(std::min(m_lighting.shadowMapCount, shaderKeyShadowMaps(key)));
    if (shadowMaps > 0) {
        std::array<Eigen::Matrix4f, LightingEnvironment::MaxShadowMaps> lightSpace;
        std::array<Eigen::Matrix4f, LightingEnvironment::MaxShadowMaps> shadow;
        for (int i = 0; i < shadowMaps; ++i) {
            // The stored matrices start from eye space; multiplied by the model-view they take
            // object-space vertices directly.
            lightSpace[i] = m_lighting.lightSpaceMatrices[i] * modelView;
            shadow[i] = m_lighting.shadowMatrices[i] * modelView;
        }
        // The matrices lie one after another without padding, so the first one's data pointer
        // covers the whole array.
        program.setUniformMat4Array("shadowLightSpaceMatrix", shadowMaps, lightSpace[0].data());
        program.setUniformMat4Array("shadowMatrix", shadowMaps, shadow[0].data());
    }
    const int eclipseShadows = int(std::min(m_lighting.eclipseShadowCount, shaderKeyEclipseShadows(key)));
    if (eclipseShadows > 0) {
        std::array<Eigen::Matrix4f, LightingEnvironment::MaxEclipseShadows> matrices;
        std::array<Eigen::Vector2f, LightingEnvironment::MaxEclipseShadows> slopes;
        for (int i = 0; i < eclipseShadows; ++i) {
            matrices[i] = m_lighting.eclipseShadowMatrices[i] * modelView;
            slopes[i] = m_lighting.eclipseShadowSlopes[i];
        }
        program.setUniformMat4Array("eclipseShadowMatrix", eclipseShadows, matrices[0].data());
        program.setUniformVec2Array("eclipseShadowSlopes", eclipseShadows, slopes[0].data());
    }
    if ((key & ShaderKeyBits::RingShadow) && m_lighting.ringShadowCount > 0) {
        const Eigen::Matrix4f ring = m_lighting.ringShadowMatrix * modelView;
        program.setUniformMat4Array("ringShadowMatrix", 1, ring.data());
        program.setUniformVec2Array("ringShadowRadii", 1, m_lighting.ringShadowRadii.data());
    }
    // A reflecting program got this matrix at bind time already; it is sent again because the
    // model-view may have changed since. For cube shadow maps alone, this is the only place that
    // sets it.
    if (shaderKeyOmniShadowMaps(key) > 0 || (key & ShaderKeyBits::Reflection)) {
        program.setUniformMat3("objToWorldMat", objectToWorldMatrix());
    }
}

// The model-view turns object directions to eye space and the camera orientation turns those to
// world space. There is no translation, so the result suits directions, not positions, and a scale
// in the model-view stays in it.
Eigen::Matrix3f RenderContext::objectToWorldMatrix() const
{
    return m_cameraOrientation.toRotationMatrix() * modelview().topLeftCorner<3, 3>();
}

// Composed programs light in object space, so lights and eye are carried there through the inverse
// model-view, which therefore has to be invertible. The values hold for the model-view at the time
// of the call; bind the material again after moving to another object.
void RenderContext::setLightUniforms(GLShaderProgram& program, ShaderKey key) const
{
    const unsigned model = shaderKeyLightingModel(key);
    const Eigen::Matrix4f objectFromEye = modelview().inverse();
    const Eigen::Matrix3f linear = modelview().topLeftCorner<3, 3>();
    // Object-space dist² is the eye-space one over s², s the model-view's
    // mean scale: the attenuation takes s² so the falloff ignores the scale.
    const float scale = (linear.col(0).norm() + linear.col(1).norm() + linear.col(2).norm()) / 3.0f;

    const int lightCount = int(std::min(shaderKeyLightCount(key), LightingEnvironment::MaxLights));
    if (model != ShaderKeyBits::UnlitModel) {
        std::array<Eigen::Vector3f, LightingEnvironment::MaxLights> positions;
        std::array<Eigen::Vector3f, LightingEnvironment::MaxLights> colors;
        std::array<float, LightingEnvironment::MaxLights> attenuations;
        bool anyPointLight = false;
        for (int i = 0; i < lightCount; ++i) {
            const RenderLight& light = m_lighting.lights[i];
            const Eigen::Vector4f object = objectFromEye * light.position.homogeneous();
            positions[i] = object.head<3>() / object.w();
            if (light.kind == DistantLight) {
                // For a distant light only the direction counts, so it is sent with unit length.
                positions[i].normalize();
            } else {
                anyPointLight = true;
            }
            colors[i] = light.color.toVector3();
            // With a scale of 2, a light 10 away in eye space is 5 away in object space; four
            // times the attenuation times 25 equals the original attenuation times 100. Distant
            // lights keep an entry too, so index i means the same light in all three arrays.
            attenuations[i] = light.attenuation * scale * scale;
        }
        if (lightCount > 0) {
            program.setUniformVec3Array("lightPosition", lightCount, positions[0].data());
            program.setUniformVec3Array("lightColor", lightCount, colors[0].data());
            if (anyPointLight) {
                program.setUniformFloatArray("lightAttenuation", lightCount, attenuations.data());
            }
        }
        program.setUniformVec3("ambientLight", m_lighting.ambientLight.toVector3());
    }

    const bool needEye = model == ShaderKeyBits::SpecularModel || model == ShaderKeyBits::ParticulateModel
        || model == ShaderKeyBits::RingParticleModel
        || (model == ShaderKeyBits::DiffuseModel && (key & (ShaderKeyBits::Reflection | ShaderKeyBits::Scattering)));
    // Specular and particle models depend on the viewing direction; the diffuse model needs it
    // only for reflections or scattering.
    if (needEye) {
        // The eye is the origin of eye space, and the inverse model-view takes that origin to its
        // last column.
        Eigen::Vector3f eye = objectFromEye.col(3).head<3>();
        if ((key & ShaderKeyBits::NormalizedPosition) && eye.norm() > NormalizedEyeDistance) {
            // Shortens the vector but keeps its direction: an eye 250 away is multiplied by 0.4
            // and ends up at 100.
            eye *= NormalizedEyeDistance / eye.norm();
        }
        program.setUniformVec3("eyePosition", eye);
    }
}

void RenderContext::bindEnvironmentTextures(GLShaderProgram& program, ShaderKey key) const
{
    // Every sampler goes to its own unit whether or not its texture is
    // there: a sampler left on unit 0 beside one of another type makes every
    // draw fail, and a 2-D one would read the base texture.
    program.assignSamplerUnits(SamplerUnits, std::size(SamplerUnits));

    if (key & ShaderKeyBits::Reflection) {
        if (TextureMap* environment = m_lighting.environmentMap.get()) {
            bindTextureUnit(ReflectionUnit, GL_TEXTURE_CUBE_MAP, environment->handle());
        }
        program.setUniformMat3("objToWorldMat", objectToWorldMatrix());
    }
    if ((key & ShaderKeyBits::RingShadow) && m_lighting.ringShadowTexture
        && m_lighting.ringShadowTexture->makeResident()) {
        bindTextureUnit(RingShadowUnit, GL_TEXTURE_2D, m_lighting.ringShadowTexture->handle());
    }
    if (shaderKeyShadowMaps(key) > 0) {
        if (const GLFramebuffer* shadowMap = m_lighting.shadowMaps[0].get()) {
            // Variance maps keep their moments in the colour texture.
            const bool moments = ShaderComposer::shadowTechnique() == 1 && shadowMap->colorTexture() != 0;
            // The colour texture is chosen for variance maps, and also when the framebuffer has no
            // depth texture; otherwise the depth texture is used.
            const GLuint texture = !moments && shadowMap->depthTexture() != 0 ? shadowMap->depthTexture()
                                                                               : shadowMap->colorTexture();
            bindTextureUnit(ShadowMapUnit, GL_TEXTURE_2D, texture);
            // One value serves both directions, which suits a square map: a width of 2048 gives
            // 1/2048. The lower bound of 1 avoids a division by 0.
            program.setUniformFloat("shadowTexelSize", 1.0f / float(std::max(1, shadowMap->width())));
        }
    }
    // The table has a unit for three cube maps; the minimum keeps the index within it whatever the
    // key holds.
    const unsigned omniShadowMaps = std::min(shaderKeyOmniShadowMaps(key), unsigned(CubeShadowMapUnits.size()));
    for (unsigned j = 0; j < omniShadowMaps; ++j) {
        if (TextureMap* cubeMap = m_lighting.omniShadowMaps[j].get()) {
            bindTextureUnit(CubeShadowMapUnits[j], GL_TEXTURE_CUBE_MAP, cubeMap->handle());
        }
    }
    if (key & ShaderKeyBits::Scattering) {
        const ScatteringParameters& atmosphere = m_lighting.scatteringParameters;
        if (TextureMap* transmittance = atmosphere.transmittanceTexture.get()) {
            bindTextureUnit(TransmittanceUnit, GL_TEXTURE_2D, transmittance->handle());
        }
        if (TextureMap* scatter = atmosphere.scatterTexture.get()) {
            bindTextureUnit(ScatterUnit, GL_TEXTURE_3D, scatter->handle());
        }
    }
}

// Stores the framebuffer only; its texture is bound with the next material. A slot out of range is
// ignored, as in the setters below.
void RenderContext::setShadowMapTexture(std::uint32_t slot, GLFramebuffer* shadowMap)
{
    if (slot < LightingEnvironment::MaxShadowMaps) {
        m_lighting.shadowMaps[slot] = shadowMap;
    }
}

// Both matrices have to start from eye space, since setShadowUniforms multiplies them by the
// model-view. They change uniforms and not the program, so only the object uniforms become due.
void RenderContext::setShadowMapMatrices(
    std::uint32_t slot, const Eigen::Matrix4f& lightSpaceMatrix, const Eigen::Matrix4f& shadowMatrix)
{
    if (slot < LightingEnvironment::MaxShadowMaps) {
        m_lighting.lightSpaceMatrices[slot] = lightSpaceMatrix;
        m_lighting.shadowMatrices[slot] = shadowMatrix;
        m_objectUniformsValid = false;
    }
}

void RenderContext::setOmniShadowMap(std::uint32_t slot, TextureMap* cubeMap)
{
    if (slot < LightingEnvironment::MaxOmniShadowMaps) {
        m_lighting.omniShadowMaps[slot] = cubeMap;
    }
}

// The slopes do not depend on the model-view, but they are sent along with the matrices and so
// share their flag.
void RenderContext::setEclipseShadow(
    std::uint32_t slot, const Eigen::Matrix4f& matrix, float umbraSlope, float penumbraSlope)
{
    if (slot < LightingEnvironment::MaxEclipseShadows) {
        m_lighting.eclipseShadowMatrices[slot] = matrix;
        m_lighting.eclipseShadowSlopes[slot] = Eigen::Vector2f(umbraSlope, penumbraSlope);
        m_objectUniformsValid = false;
    }
}

void RenderContext::setRingShadow(std::uint32_t slot, const Eigen::Matrix4f& matrix, float innerRadiusRatio)
{
    if (slot < LightingEnvironment::MaxRingShadows) {
        m_lighting.ringShadowMatrix = matrix;
        // The second value is the reciprocal of the ring's width when the outer radius is 1: an
        // inner ratio of 0.5 gives (0.5, 2), so that (r - 0.5) * 2 runs from 0 to 1 across the
        // ring. The ratio must stay below 1, as 1 itself would give infinity.
        m_lighting.ringShadowRadii = Eigen::Vector2f(innerRadiusRatio, 1.0f / (1.0f - innerRadiusRatio));
        m_objectUniformsValid = false;
    }
}

void RenderContext::setRingShadowTexture(std::uint32_t slot, TextureMap* texture)
{
    if (slot < LightingEnvironment::MaxRingShadows) {
        m_lighting.ringShadowTexture = texture;
    }
}

// These values are uploaded by bindMaterialShader, so the shader state is invalidated and not just
// the object uniforms.
void RenderContext::setScatteringParameters(const ScatteringParameters& parameters)
{
    m_lighting.scatteringParameters = parameters;
    invalidateShaderState();
}

} // namespace tavril

/*
 * Hands a copy of a draw, with the GL state it runs under, to one installed callback.
 * setDrawRecorder installs it, the device asks recordingDraws, and recordDraw then reads the state
 * back from GL and copies the vertices and indices. The record owns its data, so it stays valid
 * after the buffers change.
 */
#include "dx6/DrawRecorder.h"

#include "DrawCapture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace dx6 {
namespace {

DrawRecorder& installed()
{
    static DrawRecorder recorder;
    return recorder;
}

bool enabled(GLenum capability)
{
    return glIsEnabled(capability) == GL_TRUE;
}

RecordedSampling samplingOf(GLuint sampler)
{
    RecordedSampling s;
    glGetSamplerParameteriv(sampler, GL_TEXTURE_MIN_FILTER, &s.minFilter);
    glGetSamplerParameteriv(sampler, GL_TEXTURE_MAG_FILTER, &s.magFilter);
    glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_S, &s.wrapS);
    glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_T, &s.wrapT);
    glGetSamplerParameterfv(sampler, GL_TEXTURE_LOD_BIAS, &s.lodBias);
    glGetSamplerParameterfv(sampler, GL_TEXTURE_MIN_LOD, &s.minLod);
    // Querying anisotropy without either extension would raise a GL error, so the field then keeps
    // its default.
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
        glGetSamplerParameterfv(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, &s.maxAnisotropy);
    glGetSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, s.border);
    return s;
}

}  // namespace

DrawRecorder setDrawRecorder(DrawRecorder recorder)
{
    // The previous recorder is returned, so a caller can put it back afterwards.
    return std::exchange(installed(), std::move(recorder));
}

bool recordingDraws()
{
    return static_cast<bool>(installed());
}

// Call only while recordingDraws() is true, since an empty recorder cannot be called, and with the
// draw's state already set in GL.
void recordDraw(unsigned mode, unsigned stride, bool diffuse, bool specular, unsigned coordinateSets,
                const uint8_t* vertices, uint32_t first, uint32_t count, const uint16_t* indices, uint32_t indexCount)
{
    RecordedDraw draw;
    draw.mode = mode;
    GLint value = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    draw.program = static_cast<unsigned>(value);
    draw.blend = enabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &draw.blendSource);
    glGetIntegerv(GL_BLEND_DST_RGB, &draw.blendDestination);
    draw.depthTest = enabled(GL_DEPTH_TEST);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    draw.depthWrite = mask == GL_TRUE;
    glGetIntegerv(GL_DEPTH_FUNC, &draw.depthFunction);
    draw.depthClamp = enabled(GL_DEPTH_CLAMP);
    draw.cull = enabled(GL_CULL_FACE);
    glGetIntegerv(GL_CULL_FACE_MODE, &draw.cullFace);
    GLint active = 0;
    // Texture and sampler bindings are read through the active unit, so the loop switches units;
    // the caller's unit is restored after it.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < RecordedDraw::UNITS; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
        draw.textures[unit] = static_cast<unsigned>(value);
        glGetIntegerv(GL_SAMPLER_BINDING, &value);
        // Sampler 0 means none is bound, so there is nothing to query and the defaults stay.
        if (value)
            draw.sampling[unit] = samplingOf(static_cast<GLuint>(value));
    }
    glActiveTexture(static_cast<GLenum>(active));

    draw.stride = stride;
    draw.diffuse = diffuse;
    draw.specular = specular;
    draw.coordinateSets = coordinateSets;
    uint32_t lowest = first, highest = first + count - 1;
    // Indices are rebased to the lowest one used, so that only the vertices in between are copied:
    // 10, 12, 11 become 0, 2, 1, with vertices 10 to 12 stored. `first` and `count` then play no
    // part; without indices, count must be at least 1.
    if (indexCount) {
        const auto [low, high] = std::minmax_element(indices, indices + indexCount);
        lowest = *low;
        highest = *high;
        draw.indices.resize(indexCount);
        for (uint32_t i = 0; i < indexCount; ++i)
            draw.indices[i] = static_cast<uint16_t>(indices[i] - lowest);
    }
    const size_t bytes = static_cast<size_t>(highest - lowest + 1) * stride;
    draw.vertices.resize(bytes);
    std::memcpy(draw.vertices.data(), vertices + static_cast<size_t>(lowest) * stride, bytes);
    installed()(std::move(draw));
}

}  // namespace dx6

#pragma once
// What the benches' plain GL references share: a GL 3.3 core context of its own on EGL without
// a display, drawing into a 640x480 colour (RGBA8) and depth (24-bit) framebuffer, and the
// program that draws pre-transformed, pre-lit, textured vertices (x, y, z, rhw, diffuse BGRA,
// specular, u, v) as the Direct3D layer's timed frames do.

#include <epoxy/egl.h>
#include <epoxy/gl.h>

class PlainGLTarget {
public:
    static constexpr unsigned WIDTH = 640, HEIGHT = 480;

    // Makes the context current and binds the framebuffer and a vertex array; isValid tells
    // whether that worked.
    PlainGLTarget();
    ~PlainGLTarget();
    PlainGLTarget(const PlainGLTarget&) = delete;
    PlainGLTarget& operator=(const PlainGLTarget&) = delete;

    bool isValid() const { return m_context != EGL_NO_CONTEXT; }
    void makeCurrent();
    // Reallocates the colour buffer in another format (RGBA8 until then); the target must be current.
    void setColourFormat(GLenum internalFormat);

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_colour = 0, m_depth = 0, m_framebuffer = 0, m_vertexArray = 0;
};

GLuint compileProgram(const char* vertexSource, const char* fragmentSource);

// Pre-transformed vertices (attributes 0 position, 1 diffuse, 3 texture coordinates) of the
// 640 x 480 screen, textured and modulated by the diffuse colour.
GLuint preTransformedProgram();

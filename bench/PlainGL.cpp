/*
 * Sets up an offscreen GL context with its own framebuffer and builds the shader program that
 * draws screen-space vertices in it. The constructor leaves the context current with framebuffer
 * and vertex array bound, ready to draw. Every switch of context here is announced through
 * dx6::otherContextMadeCurrent first, because the Direct3D layer shares the thread.
 */
#include "PlainGL.h"

#include "dx6/CurrentContext.h"

PlainGLTarget::PlainGLTarget()
{
    m_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    eglInitialize(m_display, nullptr, nullptr);
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    m_context = eglCreateContext(m_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (m_context == EGL_NO_CONTEXT)
        return;
    dx6::otherContextMadeCurrent();
    if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
        eglDestroyContext(m_display, m_context);
        // Back to the empty value, so that isValid reports the failure and the destructor leaves
        // everything alone.
        m_context = EGL_NO_CONTEXT;
        return;
    }
    glGenTextures(1, &m_colour);
    setColourFormat(GL_RGBA8);
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, WIDTH, HEIGHT);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    glViewport(0, 0, WIDTH, HEIGHT);
    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
}

PlainGLTarget::~PlainGLTarget()
{
    if (!isValid())
        return;
    // GL names count per context: deleted under another one, the same numbers could hit that
    // context's objects.
    makeCurrent();
    glDeleteTextures(1, &m_colour);
    glDeleteRenderbuffers(1, &m_depth);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteVertexArrays(1, &m_vertexArray);
    dx6::otherContextMadeCurrent();
    // Released first, since EGL puts off destroying a context that is still current. No context is
    // current afterwards.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m_display, m_context);
}

void PlainGLTarget::makeCurrent()
{
    dx6::otherContextMadeCurrent();
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
}

void PlainGLTarget::setColourFormat(GLenum internalFormat)
{
    glBindTexture(GL_TEXTURE_2D, m_colour);
    // The null pointer allocates without filling, so the contents are undefined until drawn. The
    // texture keeps its name, so the framebuffer attachment holds across a change of format.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), WIDTH, HEIGHT, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
}

namespace {

GLuint compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

GLuint compileProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint program = glCreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Only marks the shaders: they live on while attached and go with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

GLuint preTransformedProgram()
{
    // Multiplying by w cancels GL's own division but keeps texture coordinates
    // perspective-correct. With x = 480 and rhw = 0.5, w is 2, clip x is (1.5 - 1) * 2 = 1, and
    // the division gives 0.5. The rhw must not be 0.
    return compileProgram("#version 330 core\n"
                          "layout(location = 0) in vec4 p; layout(location = 1) in vec4 c;\n"
                          "layout(location = 3) in vec2 t; out vec4 vc; out vec2 vt;\n"
                          "void main() { float w = 1.0 / p.w;\n"
                          "  gl_Position = vec4((p.x * (2.0 / 640.0) - 1.0) * w,"
                          " (p.y * (2.0 / 480.0) - 1.0) * w, (p.z * 2.0 - 1.0) * w, w);\n"
                          "  vc = c; vt = t; }\n",
                          "#version 330 core\n"
                          "in vec4 vc; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
                          "void main() { o = texture(s, vt) * vc; }\n");
}

/*
 * Builds an OpenGL context with no window, lets a test draw into it with ordinary GL calls, and
 * reads the result back as 8-bit RGBA. Construction runs the whole EGL setup and throws nothing
 * itself: the outcome is kept as a flag and a reason, so a test checks success before it draws or
 * reads. The context is left current on the constructing thread, and both drawing and reading
 * depend on that. The drawing target is either a pbuffer or a framebuffer object, which stays
 * bound after setup, so callers use the same code for both. Teardown copes with setup having
 * stopped at any step.
 */
#pragma once
// An offscreen desktop-OpenGL (compatibility profile) context for tests, made with EGL on Mesa's
// surfaceless platform: a pbuffer when the driver offers one, else a surfaceless context drawing
// into a framebuffer object. Mesa draws in software, so no GPU is needed: a test that gets no
// context fails, saying why.
//
//   OffscreenGL gl(64, 64);
//   ASSERT_TRUE(gl.Ok()) << "no offscreen OpenGL: " << gl.Why();
//   ... draw ...; auto px = gl.Pixel(x, y);
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class OffscreenGL {
public:
    OffscreenGL(int width, int height) : m_width(width), m_height(height) { Create(); }
    // Releases whatever Create() got as far as making; each handle still at its initial value is
    // skipped.
    ~OffscreenGL()
    {
        if (m_display == EGL_NO_DISPLAY) return;
        if (m_context != EGL_NO_CONTEXT) {
            // Nonzero only on the framebuffer-object path, after the function pointers were looked
            // up; with a pbuffer those pointers are null and must not be called. The deletes need
            // the context current, so they come before it is released.
            if (m_fbo) {
                m_fb.DeleteFramebuffers(1, &m_fbo);
                m_fb.DeleteRenderbuffers(2, m_rbo);
            }
            // Unbinds first, because EGL defers destroying a context that is still current.
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(m_display, m_context);
        }
        if (m_surface != EGL_NO_SURFACE) eglDestroySurface(m_display, m_surface);
        // The display stays initialised: Mesa shares it between the tests of one process.
    }
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    bool Ok() const { return m_ok; }
    const std::string& Why() const { return m_why; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // RGBA of one pixel, (0, 0) at the bottom left.
    std::array<uint8_t, 4> Pixel(int x, int y) const
    {
        // Starts as zeros, so a read that GL rejects gives {0, 0, 0, 0}.
        std::array<uint8_t, 4> p{};
        glFinish();
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // The whole image, four bytes a pixel, bottom row first: pixel (x, y) starts at (y * width +
    // x) * 4. With width 64, pixel (2, 1) starts at byte 264. Rows are a multiple of four bytes
    // long, so GL's default pack alignment adds no padding.
    std::vector<uint8_t> ReadAll() const
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4);
        glFinish();
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    // Returns false so that Create() can record the reason and leave in one statement; m_ok then
    // stays false.
    bool Fail(const std::string& why)
    {
        m_why = why;
        return false;
    }

    bool Create()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return Fail("no eglGetPlatformDisplayEXT");
        m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY) return Fail("no surfaceless EGL display");
        EGLint major = 0, minor = 0;
        if (!eglInitialize(m_display, &major, &minor)) {
            // Makes the destructor return at once, with no EGL calls on a display that was never
            // initialised.
            m_display = EGL_NO_DISPLAY;
            return Fail("eglInitialize failed");
        }
        // EGL's default API is OpenGL ES, so this must come before the context is created.
        if (!eglBindAPI(EGL_OPENGL_API)) return Fail("desktop OpenGL not available through EGL");

        const EGLint pbufferConfig[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                        EGL_DEPTH_SIZE, 24, EGL_NONE};
        const EGLint anyConfig[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig succeeds even when nothing matches, hence the test of count as well.
        bool pbuffer = eglChooseConfig(m_display, pbufferConfig, &config, 1, &count) && count > 0;
        if (!pbuffer && !(eglChooseConfig(m_display, anyConfig, &config, 1, &count) && count > 0))
            return Fail("no EGL config for desktop OpenGL");

        const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
        if (m_context == EGL_NO_CONTEXT) return Fail("eglCreateContext failed");

        if (pbuffer) {
            const EGLint surfaceAttributes[] = {EGL_WIDTH, m_width, EGL_HEIGHT, m_height, EGL_NONE};
            // If this fails, m_surface stays EGL_NO_SURFACE and the framebuffer object below takes
            // over.
            m_surface = eglCreatePbufferSurface(m_display, config, surfaceAttributes);
        }
        // With no surface, this works only where the driver supports surfaceless contexts.
        if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context)) return Fail("eglMakeCurrent failed");
        if (m_surface == EGL_NO_SURFACE) {
            m_fb.DeleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(eglGetProcAddress("glDeleteFramebuffers"));
            m_fb.DeleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(eglGetProcAddress("glDeleteRenderbuffers"));
            m_fb.GenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(eglGetProcAddress("glGenFramebuffers"));
            m_fb.GenRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(eglGetProcAddress("glGenRenderbuffers"));
            m_fb.BindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(eglGetProcAddress("glBindRenderbuffer"));
            m_fb.RenderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(eglGetProcAddress("glRenderbufferStorage"));
            m_fb.BindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
            m_fb.FramebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(eglGetProcAddress("glFramebufferRenderbuffer"));
            m_fb.CheckFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(eglGetProcAddress("glCheckFramebufferStatus"));
            // Leaves before any object is generated, so m_fbo is still 0 and the destructor calls
            // none of the pointers.
            if (!m_fb.CheckFramebufferStatus) return Fail("no framebuffer objects");
            m_fb.GenFramebuffers(1, &m_fbo);
            m_fb.GenRenderbuffers(2, m_rbo);
            m_fb.BindRenderbuffer(GL_RENDERBUFFER, m_rbo[0]);
            m_fb.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_width, m_height);
            m_fb.BindRenderbuffer(GL_RENDERBUFFER, m_rbo[1]);
            m_fb.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, m_width, m_height);
            m_fb.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
            m_fb.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_rbo[0]);
            m_fb.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_rbo[1]);
            if (m_fb.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                return Fail("offscreen framebuffer incomplete");
        }
        // GL takes its initial viewport from the first surface made current; a surfaceless context
        // has none, so the size is set here.
        glViewport(0, 0, m_width, m_height);
        m_ok = true;
        return true;
    }

    // Framebuffer functions, looked up at run time (the GL headers may come without prototypes).
    struct {
        PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
        PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
        PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
        PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
        PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
        PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
        PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
        PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
        PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    } m_fb;
    int m_width, m_height;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLSurface m_surface = EGL_NO_SURFACE;
    GLuint m_fbo = 0;
    // Colour storage first, then depth.
    GLuint m_rbo[2] = {0, 0};
    bool m_ok = false;
    std::string m_why;
};

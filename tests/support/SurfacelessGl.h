#pragma once
// A current OpenGL compatibility context without any window (Mesa's surfaceless EGL platform),
// for tests of code that only needs a context. EGL is loaded at run time, so tests link nothing
// extra; when no context can be made, Ok() is false and the test should skip.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

class SurfacelessGl {
public:
    SurfacelessGl()
    {
        lib_ = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib_) return;
        auto getProc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(lib_, "eglGetProcAddress"));
        if (!getProc) return;
        auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProc("eglGetPlatformDisplayEXT"));
        auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(dlsym(lib_, "eglInitialize"));
        auto bindApi = reinterpret_cast<PFNEGLBINDAPIPROC>(dlsym(lib_, "eglBindAPI"));
        auto createContext = reinterpret_cast<PFNEGLCREATECONTEXTPROC>(dlsym(lib_, "eglCreateContext"));
        auto makeCurrent = reinterpret_cast<PFNEGLMAKECURRENTPROC>(dlsym(lib_, "eglMakeCurrent"));
        release_ = reinterpret_cast<PFNEGLMAKECURRENTPROC>(dlsym(lib_, "eglMakeCurrent"));
        destroy_ = reinterpret_cast<PFNEGLDESTROYCONTEXTPROC>(dlsym(lib_, "eglDestroyContext"));
        if (!getDisplay || !initialize || !bindApi || !createContext || !makeCurrent || !destroy_) return;
        display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || !initialize(display_, &major, &minor)) return;
        if (!bindApi(EGL_OPENGL_API)) return;
        context_ = createContext(display_, nullptr, EGL_NO_CONTEXT, nullptr);
        if (context_ == EGL_NO_CONTEXT) return;
        ok_ = makeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    ~SurfacelessGl()
    {
        if (context_ != EGL_NO_CONTEXT) {
            release_(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            destroy_(display_, context_);
        }
        // The library stays loaded: drivers keep threads and handlers behind it.
    }
    SurfacelessGl(const SurfacelessGl&) = delete;
    SurfacelessGl& operator=(const SurfacelessGl&) = delete;

    bool Ok() const { return ok_; }

private:
    void* lib_ = nullptr;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    PFNEGLMAKECURRENTPROC release_ = nullptr;
    PFNEGLDESTROYCONTEXTPROC destroy_ = nullptr;
    bool ok_ = false;
};

// OpenGL 3.3 core entry points, loaded at run time through SDL (no loader library).
#pragma once

#ifdef __EMSCRIPTEN__
// WebGL2 is GLES 3.0: its header has the same entry point types; the names stay our pointers.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>
#else
#include <GL/glcorearb.h>
#endif

#include <string>

// The single list of OpenGL functions, written as a macro that takes another macro: X is expanded
// once per row with the pointer type and the function name. Declaration, definition and loading
// all expand this list, so adding a function means adding one row here and they cannot drift
// apart. Load fails if a single row is missing from the driver, so a new row should name a
// function that both desktop OpenGL 3.3 core and WebGL2 offer. Each row except the last needs its
// trailing backslash, or the macro ends early.
#define TROOPLINE_GL_FUNCTIONS(X)                                                                     \
    X(PFNGLGETSTRINGPROC, glGetString)                                                                \
    X(PFNGLGETERRORPROC, glGetError)                                                                  \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                            \
    X(PFNGLVIEWPORTPROC, glViewport)                                                                  \
    X(PFNGLSCISSORPROC, glScissor)                                                                    \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                              \
    X(PFNGLCLEARPROC, glClear)                                                                        \
    X(PFNGLENABLEPROC, glEnable)                                                                      \
    X(PFNGLDISABLEPROC, glDisable)                                                                    \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                                \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                                \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                                \
    X(PFNGLCULLFACEPROC, glCullFace)                                                                  \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                                \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                                        \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                              \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                            \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                    \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                    \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                              \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                              \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                              \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                              \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                        \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                            \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                    \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                  \
    X(PFNGLVERTEXATTRIB3FPROC, glVertexAttrib3f)                                                      \
    X(PFNGLVERTEXATTRIB2FPROC, glVertexAttrib2f)                                                      \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                          \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)                                        \
    X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                                            \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                              \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                          \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                          \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                        \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                            \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                  \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                          \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                        \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                          \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                              \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                            \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                          \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                              \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                        \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                              \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                              \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                              \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                                                  \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                  \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                            \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                            \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                              \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                                        \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                        \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                      \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                        \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                    \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                    \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                          \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                    \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                      \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                              \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                  \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                  \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                            \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)

namespace app::gl {

// Expands each row to an extern declaration, for example "extern PFNGLCLEARPROC glClear;", while
// Gl.cpp supplies the one definition. The variables sit in app::gl, so their names do not collide
// with global OpenGL functions. Code that uses them either qualifies the name or has a
// using-directive for the namespace, as GpuCache.cpp does, and then calls them with ordinary
// function syntax.
#define TROOPLINE_GL_DECLARE(type, name) extern type name;
// The helper macro is needed only for this expansion and is undefined right after it, so including
// the header does not leave it behind.
TROOPLINE_GL_FUNCTIONS(TROOPLINE_GL_DECLARE)
#undef TROOPLINE_GL_DECLARE

// Resolves every entry point with SDL_GL_GetProcAddress for the current context.
// False with the name of the first missing one.
bool Load(std::string& error);
// True once the latest Load has resolved the full list, and false before the first call or after a
// failed one. It says nothing about the context itself: losing or destroying the context does not
// reset it, so a caller must know separately that a context is current before issuing OpenGL
// calls.
bool loaded();

}  // namespace app::gl

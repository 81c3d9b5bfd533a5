#include "platform/gpu/gpu_device.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/window/platform_window.h"

namespace {

void GLAPIENTRY GpuDeviceDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei,
                                      const GLchar* message, const void*) {
  if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
  std::fprintf(stderr, "GL %s: %s\n", type == GL_DEBUG_TYPE_ERROR ? "error" : "message", message);
}

}  // namespace

GpuDevice::~GpuDevice() { Destroy(); }

bool GpuDevice::Create(PlatformWindow& window, int32_t width, int32_t height) {
  if (mContext) return true;
  if (!window.GetSdlWindow()) {
    mError = "no window";
    return false;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window.GetSdlWindow());
  if (!context) {
    mError = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return false;
  }
  mContext = context;
  mWindow = &window;
  if (epoxy_gl_version() < 45) {
    mError = "OpenGL 4.5 is not available";
    Destroy();
    return false;
  }
  // VISTREL_GL_DEBUG=1 prints the driver's messages about errors and misuse to stderr.
  const char* debug = std::getenv("VISTREL_GL_DEBUG");
  if (debug && debug[0] == '1') {
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(&GpuDeviceDebugMessage, nullptr);
  }
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mMaxTextureSize);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &mMaxTextureUnits);
  if (mMaxTextureUnits < GpuContext::kTextureSlots) {
    mError = "GL_MAX_TEXTURE_IMAGE_UNITS is below the 24 texture slots the programs use";
    Destroy();
    return false;
  }
  // Programs are separable, one per stage, and combined in one pipeline object as
  // Direct3D binds them per stage.
  glCreateProgramPipelines(1, &mPipeline);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  if (!CreateTargets(width, height)) return false;
  mImmediate.Attach(mFramebuffer, mPipeline);
  return true;
}

void GpuDevice::Destroy() {
  if (!mContext) return;
  ReleaseTargets();
  mImmediate.Detach();
  if (mPipeline) glDeleteProgramPipelines(1, &mPipeline);
  mPipeline = 0;
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
  mContext = nullptr;
  mWindow = nullptr;
  mSwapInterval = -2;
}

void GpuDevice::ReleaseTargets() {
  if (!mContext) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  mImmediate.SetFrameFramebuffer(0);
  if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
  if (mColor) glDeleteRenderbuffers(1, &mColor);
  if (mDepth) glDeleteRenderbuffers(1, &mDepth);
  mFramebuffer = mColor = mDepth = 0;
}

bool GpuDevice::CreateTargets(int32_t width, int32_t height) {
  if (!mContext) return false;
  ReleaseTargets();
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width > mMaxTextureSize || height > mMaxTextureSize) {
    mError = "frame size above the largest texture size";
    return false;
  }
  glCreateRenderbuffers(1, &mColor);
  glNamedRenderbufferStorage(mColor, GL_RGBA8, width, height);
  glCreateRenderbuffers(1, &mDepth);
  glNamedRenderbufferStorage(mDepth, GL_DEPTH_COMPONENT32F, width, height);
  glCreateFramebuffers(1, &mFramebuffer);
  glNamedFramebufferRenderbuffer(mFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColor);
  glNamedFramebufferRenderbuffer(mFramebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
  if (glCheckNamedFramebufferStatus(mFramebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    mError = "glCheckNamedFramebufferStatus: the frame target is incomplete";
    ReleaseTargets();
    return false;
  }
  mWidth = width;
  mHeight = height;
  mImmediate.SetFrameFramebuffer(mFramebuffer);
  return true;
}

void GpuDevice::BeginFrame(float red, float green, float blue, float alpha) {
  if (!mFramebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glViewport(0, 0, mWidth, mHeight);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(red, green, blue, alpha);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GpuDevice::ClearDepth() {
  if (!mFramebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
}

void GpuDevice::Present(bool sync) {
  if (!mContext || !mWindow) return;
  int32_t interval = sync ? 1 : 0;
  if (interval != mSwapInterval) {
    SDL_GL_SetSwapInterval(interval);
    mSwapInterval = interval;
  }
  if (mFramebuffer) {
    int w = mWidth, h = mHeight;
    SDL_GL_GetDrawableSize(mWindow->GetSdlWindow(), &w, &h);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    // The frame's first row is its top (upper-left origin); the window's is its bottom.
    glBlitFramebuffer(0, 0, mWidth, mHeight, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  }
  SDL_GL_SwapWindow(mWindow->GetSdlWindow());
}

bool GpuDevice::ReadBack(void* destination, uint32_t width, uint32_t height) {
  if (!mFramebuffer || !destination) return false;
  // The caller's rows are width x 4 bytes; only the part that lies inside the frame is read.
  uint32_t rowLength = width;
  width = std::min(width, static_cast<uint32_t>(mWidth));
  height = std::min(height, static_cast<uint32_t>(mHeight));
  if (width == 0 || height == 0) return true;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowLength));
  // Row 0 of the frame is stored first in GL's bottom-up order; with the upper-left origin
  // that row is the top of the picture, so the rows come out top first as read.
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
               GL_UNSIGNED_BYTE, destination);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  return glGetError() == GL_NO_ERROR;
}

namespace {

// What GL guarantees one uniform block can hold.
constexpr uint32_t kGpuDeviceUniformBlockLimit = 16384;

struct GpuDeviceFormatInfo {
  GLenum internal;
  bool compressed;
};

GpuDeviceFormatInfo GpuDeviceFormat(GpuFormat format) {
  switch (format) {
    case GpuFormat::kRgba8: return {GL_RGBA8, false};
    case GpuFormat::kBgra8: return {GL_RGBA8, false};
    case GpuFormat::kR8: return {GL_R8, false};
    case GpuFormat::kBc1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, true};
    case GpuFormat::kBc2: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, true};
    case GpuFormat::kBc3: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, true};
    case GpuFormat::kBc4: return {GL_COMPRESSED_RED_RGTC1, true};
    case GpuFormat::kBc5: return {GL_COMPRESSED_RG_RGTC2, true};
    case GpuFormat::kBc7: return {GL_COMPRESSED_RGBA_BPTC_UNORM, true};
    case GpuFormat::kDepth32F: return {GL_DEPTH_COMPONENT32F, false};
    case GpuFormat::kRgba16F: return {GL_RGBA16F, false};
    case GpuFormat::kUnknown: break;
  }
  return {0, false};
}

GLenum GpuDeviceCompare(GpuCompare func) {
  const GLenum table[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return table[static_cast<int32_t>(func)];
}

int32_t GpuDeviceFullMipCount(int32_t width, int32_t height) {
  int32_t levels = 1;
  for (int32_t size = std::max(width, height); size > 1; size >>= 1) ++levels;
  return levels;
}

}  // namespace

bool GpuDevice::CreateBuffer(GpuBufferKind kind, GpuUsage usage, uint32_t size, const void* data,
                             GpuBuffer** out) {
  if (!out) return false;
  *out = nullptr;
  if (!mContext || size == 0) {
    mError = "glNamedBufferStorage: no context or an empty buffer";
    return false;
  }
  bool storage = kind == GpuBufferKind::kConstant && size > kGpuDeviceUniformBlockLimit;
  GLuint name = 0;
  glCreateBuffers(1, &name);
  GLbitfield flags = usage == GpuUsage::kDynamic ? GL_MAP_WRITE_BIT | GL_DYNAMIC_STORAGE_BIT
                                                 : GL_DYNAMIC_STORAGE_BIT;
  glGetError();
  glNamedBufferStorage(name, size, data, flags);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &name);
    mError = "glNamedBufferStorage failed";
    return false;
  }
  *out = new GpuBuffer(name, size, kind, usage, storage);
  return true;
}

bool GpuDevice::SupportsMipGeneration(GpuFormat format) const {
  return format == GpuFormat::kRgba8 || format == GpuFormat::kBgra8 || format == GpuFormat::kRgba16F;
}

bool GpuDevice::CreateTexture2D(GpuFormat format, int32_t width, int32_t height, int32_t mipLevels,
                                const void* pixels, GpuTexture** out) {
  if (!out) return false;
  *out = nullptr;
  GpuDeviceFormatInfo info = GpuDeviceFormat(format);
  if (!mContext || info.internal == 0 || width < 1 || height < 1 || width > mMaxTextureSize ||
      height > mMaxTextureSize) {
    mError = "glTextureStorage2D: bad format or size";
    return false;
  }
  int32_t full = GpuDeviceFullMipCount(width, height);
  int32_t levels = (mipLevels <= 0 || mipLevels > full) ? full : mipLevels;
  GLuint name = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &name);
  glGetError();
  glTextureStorage2D(name, levels, info.internal, width, height);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    mError = "glTextureStorage2D failed";
    return false;
  }
  // Without the mip range GL counts a texture with fewer levels than the chain incomplete.
  glTextureParameteri(name, GL_TEXTURE_BASE_LEVEL, 0);
  glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, levels - 1);
  if (format == GpuFormat::kR8) {
    // A8: the one channel is alpha.
    const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  if (format == GpuFormat::kDepth32F) {
    glTextureParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTextureParameteri(name, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  }
  *out = new GpuTexture(name, GL_TEXTURE_2D, format, width, height, levels);
  if (pixels && !info.compressed && format != GpuFormat::kDepth32F) {
    mImmediate.UpdateTexture(*out, 0, pixels, static_cast<uint32_t>(width) * 4);
  }
  return true;
}

bool GpuDevice::CreateRenderTarget(GpuTexture* color, GpuTexture* depth, GpuRenderTarget** out) {
  if (!out) return false;
  *out = nullptr;
  if (!mContext || (!color && !depth)) {
    mError = "glCreateFramebuffers: nothing to attach";
    return false;
  }
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  if (color) glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, color->GetName(), 0);
  if (depth) glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, depth->GetName(), 0);
  if (!color) glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
  if (glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &framebuffer);
    mError = "glCheckNamedFramebufferStatus: the render target is incomplete";
    return false;
  }
  *out = new GpuRenderTarget(framebuffer, color, depth);
  return true;
}

bool GpuDevice::CreateSampler(const GpuSamplerDesc& desc, GpuSampler** out) {
  if (!out) return false;
  *out = nullptr;
  if (!mContext) return false;
  GLuint name = 0;
  glCreateSamplers(1, &name);
  GLint wrap = desc.address == GpuAddress::kWrap    ? GL_REPEAT
               : desc.address == GpuAddress::kClamp ? GL_CLAMP_TO_EDGE
                                                    : GL_CLAMP_TO_BORDER;
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrap);
  bool point = desc.filter == GpuFilter::kPoint;
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  if (desc.filter == GpuFilter::kAnisotropic && epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
    glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(std::max(desc.maxAnisotropy, 1)));
  }
  if (desc.filter == GpuFilter::kComparisonLinear) {
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(GpuDeviceCompare(desc.compare)));
  }
  glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
  glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, desc.mipBias);
  glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.minLod);
  glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.maxLod);
  *out = new GpuSampler(name);
  return true;
}

bool GpuDevice::CreateDepthStencilState(const GpuDepthStencilDesc& desc, GpuDepthStencilState** out) {
  if (!out) return false;
  *out = mContext ? new GpuDepthStencilState(desc) : nullptr;
  return *out != nullptr;
}

bool GpuDevice::CreateRasterizerState(const GpuRasterizerDesc& desc, GpuRasterizerState** out) {
  if (!out) return false;
  *out = mContext ? new GpuRasterizerState(desc) : nullptr;
  return *out != nullptr;
}

bool GpuDevice::CreateBlendState(const GpuBlendDesc& desc, GpuBlendState** out) {
  if (!out) return false;
  *out = mContext ? new GpuBlendState(desc) : nullptr;
  return *out != nullptr;
}

bool GpuDevice::CreateProgram(GpuStage stage, const char* const* sources, int32_t count,
                              GpuProgram** out) {
  if (!out) return false;
  *out = nullptr;
  if (!mContext || !sources || count < 1) return false;
  GLenum type = GL_VERTEX_SHADER;
  switch (stage) {
    case GpuStage::kVertex: type = GL_VERTEX_SHADER; break;
    case GpuStage::kHull: type = GL_TESS_CONTROL_SHADER; break;
    case GpuStage::kDomain: type = GL_TESS_EVALUATION_SHADER; break;
    case GpuStage::kPixel: type = GL_FRAGMENT_SHADER; break;
  }
  GLuint name = glCreateShaderProgramv(type, count, sources);
  GLint linked = GL_FALSE;
  if (name) glGetProgramiv(name, GL_LINK_STATUS, &linked);
  if (!name || linked != GL_TRUE) {
    char log[1024] = "";
    if (name) glGetProgramInfoLog(name, sizeof(log), nullptr, log);
    mError = std::string("glCreateShaderProgramv: ") + log;
    if (name) glDeleteProgram(name);
    return false;
  }
  *out = new GpuProgram(name, stage);
  return true;
}

bool GpuDevice::CreateInputLayout(const GpuVertexAttribute* attributes, int32_t count,
                                  GpuInputLayout** out) {
  if (!out) return false;
  *out = nullptr;
  if (!mContext || (count > 0 && !attributes)) return false;
  GLuint vao = 0;
  glCreateVertexArrays(1, &vao);
  for (int32_t i = 0; i < count; ++i) {
    const GpuVertexAttribute& a = attributes[i];
    glEnableVertexArrayAttrib(vao, a.location);
    switch (a.type) {
      case GpuAttribType::kFloat:
        glVertexArrayAttribFormat(vao, a.location, a.components, GL_FLOAT, GL_FALSE, a.offset);
        break;
      case GpuAttribType::kUByteInt:
        // Bone indices stay integers in the program.
        glVertexArrayAttribIFormat(vao, a.location, a.components, GL_UNSIGNED_BYTE, a.offset);
        break;
      case GpuAttribType::kUByteNorm:
        glVertexArrayAttribFormat(vao, a.location, a.components, GL_UNSIGNED_BYTE, GL_TRUE, a.offset);
        break;
    }
    glVertexArrayAttribBinding(vao, a.location, 0);
  }
  *out = new GpuInputLayout(vao);
  return true;
}

bool GpuDevice::CreateFence(GpuFence** out) {
  if (!out) return false;
  *out = nullptr;
  if (!mContext) return false;
  GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!sync) return false;
  *out = new GpuFence(sync);
  return true;
}

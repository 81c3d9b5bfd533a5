/*
 * Owns the window's OpenGL 4.5 context, an offscreen frame target and a program pipeline, and
 * builds the GL objects behind every Gpu resource type. Create makes the context, checks the
 * version and limits, then builds the frame target and attaches the immediate context. Draws go to
 * that frame target: BeginFrame clears it, Present blits it upside down into the window's
 * framebuffer and swaps, and ReadBack copies its pixels out. Each Create* call returns false
 * without a context, leaves `*out` null on failure and puts the reason in mError. Destroy undoes
 * Create in reverse order before the context itself is deleted.
 */
#include "platform/gpu/gpu_device.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gpu/gpu_texture_formats.h"
#include "platform/window/platform_window.h"

namespace {

// With synchronous debug output the driver calls this inside the offending GL call; notifications
// are dropped, errors are labelled "error" and every other type "message".
void GLAPIENTRY GpuDeviceDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei,
                                      const GLchar* message, const void*) {
  if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
  std::fprintf(stderr, "GL %s: %s\n", type == GL_DEBUG_TYPE_ERROR ? "error" : "message", message);
}

}  // namespace

// Destroy returns at once when there is no context, so destroying a device that was never created
// does nothing.
GpuDevice::~GpuDevice() { Destroy(); }

// A second call with a live context returns true without touching the size or the frame target.
// Failures after the context exists call Destroy, so the new context is deleted again.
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
  // epoxy reports the version times ten, so 4.5 is 45; the direct state access calls used
  // throughout need 4.5.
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
  // Clip space as Direct3D has it: row 0 at the top and depth from 0 to 1, so the programs'
  // projections need no remapping.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mMaxTextureSize);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &mMaxTextureUnits);
  glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &mMaxUniformBlockSize);
  // GL guarantees 16 KiB per uniform block; drivers give more (llvmpipe 64 KiB).
  if (mMaxUniformBlockSize < 16384) mMaxUniformBlockSize = 16384;
  // The context keeps 24 texture slots and binds each to the unit of the same index, so fewer
  // units cannot hold them.
  if (mMaxTextureUnits < GpuContext::kTextureSlots) {
    mError = "GL_MAX_TEXTURE_IMAGE_UNITS is below the 24 texture slots the programs use";
    Destroy();
    return false;
  }
  // Programs are separable, one per stage, and combined in one pipeline object as
  // Direct3D binds them per stage.
  glCreateProgramPipelines(1, &mPipeline);
  // Filtering across cube faces is always on in Direct3D; GL needs it enabled.
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  // Attach must come after CreateTargets, since it is handed the frame framebuffer's name.
  if (!CreateTargets(width, height)) return false;
  mImmediate.Attach(mFramebuffer, mPipeline);
  return true;
}

// Order matters: ReleaseTargets returns early once mContext is null, and the immediate context
// must let go of its GL objects before the context is deleted. -2 matches neither 0 nor 1, so the
// next Present sets the swap interval again.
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
  // Unbinding first leaves no deleted framebuffer bound, and the immediate context is told the
  // frame target is gone. Zero names are skipped.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  mImmediate.SetFrameFramebuffer(0);
  if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
  if (mColor) glDeleteRenderbuffers(1, &mColor);
  if (mDepth) glDeleteRenderbuffers(1, &mDepth);
  mFramebuffer = mColor = mDepth = 0;
}

// Releases the old target first, so a failure leaves no frame target at all and BeginFrame,
// ClearDepth and Present skip their target work. A 0 x 0 window gets a 1 x 1 target.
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
  // Depth as the scene needs it, with a stencil the UI kit's masks draw into.
  glNamedRenderbufferStorage(mDepth, GL_DEPTH32F_STENCIL8, width, height);
  glCreateFramebuffers(1, &mFramebuffer);
  glNamedFramebufferRenderbuffer(mFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColor);
  glNamedFramebufferRenderbuffer(mFramebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mDepth);
  // GL_DEPTH32F_STENCIL8 goes to the combined depth-stencil attachment, so the stencil bits are
  // part of the frame target.
  if (glCheckNamedFramebufferStatus(mFramebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    mError = "glCheckNamedFramebufferStatus: the frame target is incomplete";
    ReleaseTargets();
    return false;
  }
  // The size is stored only once the target is complete, so mWidth and mHeight always describe a
  // working target.
  mWidth = width;
  mHeight = height;
  mImmediate.SetFrameFramebuffer(mFramebuffer);
  return true;
}

// Colour mask, depth mask, stencil mask and scissor are reset because GL applies them during a
// clear; without this a state left by the last draw could keep parts of the frame from being
// cleared.
void GpuDevice::BeginFrame(float red, float green, float blue, float alpha) {
  if (!mFramebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glViewport(0, 0, mWidth, mHeight);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glStencilMask(0xFF);
  glClearColor(red, green, blue, alpha);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Clears depth only: the stencil the UI kit's masks use stays as it is.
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
  // The swap interval is changed only when `sync` differs from the last call.
  if (interval != mSwapInterval) {
    SDL_GL_SetSwapInterval(interval);
    mSwapInterval = interval;
  }
  if (mFramebuffer) {
    // The drawable can be larger than the frame (a high-DPI window). The blit then stretches the
    // frame over it with nearest filtering, so an 800 x 600 frame in a 1600 x 1200 drawable shows
    // each pixel as 2 x 2.
    int w = mWidth, h = mHeight;
    SDL_GL_GetDrawableSize(mWindow->GetSdlWindow(), &w, &h);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    // The frame's first row is its top (upper-left origin); the window's is its bottom.
    glBlitFramebuffer(0, 0, mWidth, mHeight, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds the frame target again for reading and drawing, so draws after Present go to it.
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  }
  SDL_GL_SwapWindow(mWindow->GetSdlWindow());
}

// False without a frame target or destination. A zero width or height after clipping returns true
// with nothing written.
bool GpuDevice::ReadBack(void* destination, uint32_t width, uint32_t height) {
  if (!mFramebuffer || !destination) return false;
  // The caller's rows are width x 4 bytes; only the part that lies inside the frame is read.
  uint32_t rowLength = width;
  width = std::min(width, static_cast<uint32_t>(mWidth));
  height = std::min(height, static_cast<uint32_t>(mHeight));
  if (width == 0 || height == 0) return true;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The row length keeps the caller's full width as the row pitch. A 1024-wide buffer reading an
  // 800-wide frame gets 800 pixels into each 4096-byte row and the rest of each row untouched.
  // Alignment 1 stops GL from padding rows.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowLength));
  // Row 0 of the frame is stored first in GL's bottom-up order; with the upper-left origin
  // that row is the top of the picture, so the rows come out top first as read.
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
               GL_UNSIGNED_BYTE, destination);
  // The row length goes back to 0 so later reads are packed tightly.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  return glGetError() == GL_NO_ERROR;
}

namespace {


// The enum's value indexes the table, so GpuCompare must list these eight functions in this order,
// starting at 0.
GLenum GpuDeviceCompare(GpuCompare func) {
  const GLenum table[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return table[static_cast<int32_t>(func)];
}

// One level per halving until the size reaches 1, from the larger side. A 256 x 100 texture gets
// 256, 128 and so on down to 1, which is 9 levels; 300 also gives 9, because each halving rounds
// down.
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
  // Constant buffers larger than one uniform block may hold are flagged in the wrapper when it is
  // made.
  bool storage = kind == GpuBufferKind::kConstant && size > static_cast<uint32_t>(mMaxUniformBlockSize);
  GLuint name = 0;
  glCreateBuffers(1, &name);
  // Immutable storage: the size never changes. Dynamic buffers may also be mapped for writing, and
  // every buffer can be rewritten with sub-data calls.
  GLbitfield flags = usage == GpuUsage::kDynamic ? GL_MAP_WRITE_BIT | GL_DYNAMIC_STORAGE_BIT
                                                 : GL_DYNAMIC_STORAGE_BIT;
  // Clears any stale error so the check below reports only glNamedBufferStorage.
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

// Only these three formats are listed for mip generation.
bool GpuDevice::SupportsMipGeneration(GpuFormat format) const {
  return format == GpuFormat::kRgba8 || format == GpuFormat::kBgra8 || format == GpuFormat::kRgba16F;
}

// Formats without a GL internal format in the table are unsupported before the driver is asked;
// the driver is asked only about 2D textures.
bool GpuDevice::SupportsFormat(GpuFormat format) const {
  GpuTextureFormatInfo info = GpuTextureFormat(format);
  if (!mContext || info.internalFormat == 0) return false;
  GLint supported = GL_FALSE;
  glGetInternalformativ(GL_TEXTURE_2D, info.internalFormat, GL_INTERNALFORMAT_SUPPORTED, 1, &supported);
  return supported == GL_TRUE;
}

// A mip count of 0 or above the full chain becomes the full chain, so a 64 x 64 texture asked for
// 0 or 10 levels gets 7. CreateTexture would reject a count that is too large instead.
bool GpuDevice::CreateTexture2D(GpuFormat format, int32_t width, int32_t height, int32_t mipLevels,
                                const void* pixels, GpuTexture** out) {
  GpuTextureDesc desc;
  desc.format = format;
  desc.width = width;
  desc.height = height;
  const int32_t full = GpuDeviceFullMipCount(width, height);
  desc.mipLevels = (mipLevels <= 0 || mipLevels > full) ? full : mipLevels;
  GpuTextureFormatInfo info = GpuTextureFormat(format);
  GpuSubresourceData first;
  first.data = pixels;
  // Level 0's rows are taken as tightly packed, width times the format's bytes per pixel.
  first.rowPitch = static_cast<uint32_t>(width > 0 ? width : 0) * info.bytes;
  // Only level 0 of an uncompressed colour format is uploaded, through the immediate context after
  // creation. Pixels passed for compressed or depth formats are ignored.
  bool upload = pixels && !info.compressed && format != GpuFormat::kDepth32F;
  if (!CreateTexture(desc, nullptr, out)) return false;
  if (upload) mImmediate.UpdateTexture(*out, 0, pixels, first.rowPitch);
  return true;
}

bool GpuDevice::CreateTexture(const GpuTextureDesc& desc, const GpuSubresourceData* initial,
                              GpuTexture** out) {
  if (!out) return false;
  *out = nullptr;
  GpuTextureFormatInfo info = GpuTextureFormat(desc.format);
  const bool cube = desc.dimension == GpuTextureDimension::kCube;
  const bool volume = desc.dimension == GpuTextureDimension::k3D;
  const bool line = desc.dimension == GpuTextureDimension::k1D;
  // 1D forces the height to 1. Only 3D uses the depth, and it takes one item; every other
  // dimension uses arraySize items.
  int32_t width = desc.width, height = line ? 1 : desc.height, depth = volume ? desc.depth : 1;
  int32_t items = volume ? 1 : desc.arraySize;
  // Cube textures need a square size and whole sets of six faces. Compressed formats are allowed
  // only for 2D, 2D arrays and cubes.
  if (!mContext || info.internalFormat == 0 || width < 1 || height < 1 || depth < 1 || items < 1 ||
      width > mMaxTextureSize || height > mMaxTextureSize || depth > mMaxTextureSize ||
      (cube && (items % 6 != 0 || width != height)) || (info.compressed && (line || volume))) {
    mError = "glTextureStorage: bad format or size";
    return false;
  }
  // The depth takes part in the chain length because 3D levels halve it too.
  int32_t full = GpuDeviceFullMipCount(std::max(width, depth), height);
  if (desc.mipLevels > full) {
    mError = "glTextureStorage: more mip levels than the size has";
    return false;
  }
  // Unlike CreateTexture2D, a count that is too large was refused above; 0 or less means the full
  // chain.
  int32_t levels = desc.mipLevels <= 0 ? full : desc.mipLevels;
  // Six faces make a cube map, 12 or more a cube map array; one item of 1D or 2D is a plain
  // texture, more make an array.
  GLenum target = line ? (items > 1 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D)
                  : volume ? GL_TEXTURE_3D
                  : cube ? (items > 6 ? GL_TEXTURE_CUBE_MAP_ARRAY : GL_TEXTURE_CUBE_MAP)
                  : (items > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D);
  GLuint name = 0;
  glCreateTextures(target, 1, &name);
  glGetError();
  switch (target) {
    case GL_TEXTURE_1D: glTextureStorage1D(name, levels, info.internalFormat, width); break;
    case GL_TEXTURE_1D_ARRAY: glTextureStorage2D(name, levels, info.internalFormat, width, items); break;
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP: glTextureStorage2D(name, levels, info.internalFormat, width, height); break;
    case GL_TEXTURE_3D: glTextureStorage3D(name, levels, info.internalFormat, width, height, depth); break;
    // Cube map arrays and 2D arrays take the item count as the depth. For cube map arrays GL
    // counts those layers as faces, so arraySize 12 is two cubes.
    default: glTextureStorage3D(name, levels, info.internalFormat, width, height, items); break;
  }
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    mError = "glTextureStorage failed";
    return false;
  }
  // Without the mip range GL counts a texture with fewer levels than the chain incomplete.
  glTextureParameteri(name, GL_TEXTURE_BASE_LEVEL, 0);
  glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, levels - 1);
  // A8 stores a single channel, which reads back as alpha with black colour; greyFromRed is
  // ignored for it.
  if (desc.format == GpuFormat::kA8) {
    // The one stored channel is alpha.
    const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
    glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  if (desc.greyFromRed && desc.format != GpuFormat::kA8) {
    const GLint swizzle[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  // Depth32F textures sample as comparisons (reference less than or equal to the stored depth), so
  // shadow lookups work with any sampler.
  if (desc.format == GpuFormat::kDepth32F) {
    glTextureParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTextureParameteri(name, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  }
  if (initial) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Initial data is laid out item by item, each with all its levels, as Direct3D orders
    // subresources. With 2 items and 3 levels, item 1's level 0 is index 3. Entries with null data
    // are skipped.
    int32_t index = 0;
    for (int32_t item = 0; item < items; ++item) {
      for (int32_t mip = 0; mip < levels; ++mip, ++index) {
        const GpuSubresourceData& sub = initial[index];
        if (!sub.data) continue;
        int32_t w = std::max(width >> mip, 1), h = std::max(height >> mip, 1), d = std::max(depth >> mip, 1);
        if (!info.compressed && info.bytes > 0) {
          // The row length is in pixels, so a 1024-byte row pitch of a 4-byte format is 256.
          // Compressed formats instead pass their byte count from slicePitch.
          glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(sub.rowPitch / info.bytes));
        }
        GLsizei size = static_cast<GLsizei>(sub.slicePitch);
        switch (target) {
          case GL_TEXTURE_1D:
            glTextureSubImage1D(name, mip, 0, w, info.pixelFormat, info.pixelType, sub.data);
            break;
          case GL_TEXTURE_1D_ARRAY:
            glTextureSubImage2D(name, mip, 0, item, w, 1, info.pixelFormat, info.pixelType, sub.data);
            break;
          case GL_TEXTURE_2D:
            if (info.compressed) glCompressedTextureSubImage2D(name, mip, 0, 0, w, h, info.internalFormat, size, sub.data);
            else glTextureSubImage2D(name, mip, 0, 0, w, h, info.pixelFormat, info.pixelType, sub.data);
            break;
          case GL_TEXTURE_3D:
            glTextureSubImage3D(name, mip, 0, 0, 0, w, h, d, info.pixelFormat, info.pixelType, sub.data);
            break;
          default:
            // Arrays and cube maps address their items (faces) as layers.
            if (info.compressed) glCompressedTextureSubImage3D(name, mip, 0, 0, item, w, h, 1, info.internalFormat, size, sub.data);
            else glTextureSubImage3D(name, mip, 0, 0, item, w, h, 1, info.pixelFormat, info.pixelType, sub.data);
            break;
        }
      }
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Errors are checked once after all uploads; any failure deletes the texture.
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &name);
      mError = "glTextureSubImage failed";
      return false;
    }
  }
  *out = new GpuTexture(name, target, desc.format, width, height, levels);
  return true;
}

// Attaches level 0 of each texture. Only Depth24Stencil8 uses the combined depth-stencil point;
// any other depth texture attaches as depth only.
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
  if (depth) {
    const GLenum point = depth->GetFormat() == GpuFormat::kDepth24Stencil8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glNamedFramebufferTexture(framebuffer, point, depth->GetName(), 0);
  }
  // Without a colour attachment the draw buffer is set to none, so a depth-only framebuffer passes
  // the completeness check.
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
  // Every axis gets the same address mode; anything other than wrap or clamp uses the border
  // colour.
  GLint wrap = desc.address == GpuAddress::kWrap    ? GL_REPEAT
               : desc.address == GpuAddress::kClamp ? GL_CLAMP_TO_EDGE
                                                    : GL_CLAMP_TO_BORDER;
  glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap);
  glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrap);
  bool point = desc.filter == GpuFilter::kPoint;
  // Point filtering samples the nearest texel of the nearest level; every other filter starts as
  // trilinear.
  glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  if (desc.filter == GpuFilter::kAnisotropic && epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
    glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(std::max(desc.maxAnisotropy, 1)));
  }
  // Comparison sampling overrides the minification filter to plain linear, without mip levels, and
  // compares with the description's function.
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

// No GL call is made; the wrapper is built from the description alone. It is null when there is no
// context.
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
  // glCreateShaderProgramv compiles and links in one step, so the link status also reports compile
  // errors. The log is cut at 1023 characters.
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

// Every attribute reads from binding 0, so a layout draws from one vertex buffer, with each
// attribute's offset inside a vertex. A count of 0 gives an empty vertex array.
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
        // Normalised bytes reach the program as 0 to 1; kUByteInt keeps the raw integers.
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
  // The fence signals once every command issued before this call has finished on the GPU.
  GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!sync) return false;
  *out = new GpuFence(sync);
  return true;
}

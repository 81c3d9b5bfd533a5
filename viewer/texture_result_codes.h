#pragma once
// The result codes the texture loaders answer with, as Direct3D callers know them.
#include <cstdint>

constexpr int32_t kTextureOk = 0;
constexpr int32_t kTextureFail = static_cast<int32_t>(0x80004005u);         // E_FAIL
constexpr int32_t kTextureInvalidArg = static_cast<int32_t>(0x80070057u);   // E_INVALIDARG
constexpr int32_t kTextureNoInterface = static_cast<int32_t>(0x80004002u);  // E_NOINTERFACE
constexpr int32_t kTextureOutOfMemory = static_cast<int32_t>(0x8007000Eu);  // E_OUTOFMEMORY
// HRESULT_FROM_WIN32 of ERROR_INVALID_DATA, ERROR_NOT_SUPPORTED, ERROR_HANDLE_EOF and
// ERROR_FILE_TOO_LARGE.
constexpr int32_t kTextureInvalidData = static_cast<int32_t>(0x8007000Du);
constexpr int32_t kTextureNotSupported = static_cast<int32_t>(0x80070032u);
constexpr int32_t kTextureEndOfFile = static_cast<int32_t>(0x80070026u);
constexpr int32_t kTextureFileTooLarge = static_cast<int32_t>(0x800700DFu);

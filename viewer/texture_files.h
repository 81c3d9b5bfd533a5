#pragma once
// Finding a scene's texture files and reading them whole.
#include <cstdint>

class ZnxString;

// The first existing regular file among: the file name, the relative file name, then the
// file part of the file name and the relative name in the working folder and in the
// temporary folder (where archive imports unpack). Foreign (drive-letter and network) paths
// never resolve literally and fall back to their file name. The result is left alone when
// nothing is found.
bool ResolveTextureFile(ZnxString& result, const char* fileName, const char* relativeFileName);

enum ReadWholeFileResult : int32_t { kReadOk = 0, kReadFailed = 1, kReadOutOfMemory = 2 };

// Reads the whole file into a block from ZnxMalloc (the caller frees it with ZnxFree). Files
// above the cap are refused rather than allocated for.
int32_t ReadWholeFile(void** buffer, uint64_t* size, const char* path);
constexpr uint64_t kMaxWholeFileBytes = uint64_t{1} << 30;

#pragma once
// Decoded textures by file name, shared by every file texture of a scene that names the same
// file. The cache holds no reference of its own; it is emptied when the scene is cleared.
class ZnxString;

namespace TextureCache {
// The texture stored under an equal name, or null.
void* Find(const ZnxString& fileName);
// A name already present keeps its first texture.
void Add(const ZnxString& fileName, void* texture);
void Clear();
int Count();
}  // namespace TextureCache

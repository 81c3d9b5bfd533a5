#pragma once
// After the objects of a 6.x native file are read, cameras and lights name their pictures by
// media name; the file textures of the document say which file each media name is.

class ZnxDocument;
class ZnxFieldStream;

// Cleans every file texture's file name (filling an empty relative name from the folder of
// the file being read), then gives the scene's cameras and lights the file names their media
// names stand for (the first texture with the name wins).
void ResolveNativeMediaNames(ZnxDocument* document, const ZnxFieldStream* stream);

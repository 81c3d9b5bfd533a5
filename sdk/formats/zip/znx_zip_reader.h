#pragma once
// The reader of zip archives that carry a scene. It has no format of its own: FileOpen unpacks
// the archive into a private folder below the importer's media folder and picks its first file
// whose extension names a reader (OBJ, DXF, the native format ... and this one, for one archive
// inside the archive); Read imports that file through a second importer into the same scene.
//
// The unpacked files stay after the import, since the scene may still load its textures from
// them: the caller removes them with the media folder it gave the importer. The process's
// working folder is never changed.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_format_reader.h"

class ZnxImporter;
struct ZnxZipExtraction;

class ZnxZipReader : public ZnxFormatReader {
 public:
  // Archives inside archives are opened this many levels deep, the outermost included.
  static constexpr int32_t kMaxNesting = 2;
  // The user notification entry ("Reading or writing file.") that this reader raises.
  static constexpr int32_t kNotificationEntry = 7;

  // The extraction folder is the one the private folder is made in; empty for the system's
  // temporary folder.
  ZnxZipReader(ZnxManager* manager, int32_t id, ZnxStatus* status, const char* extractionFolder);
  ~ZnxZipReader() override;
  ZnxZipReader(const ZnxZipReader&) = delete;
  ZnxZipReader& operator=(const ZnxZipReader&) = delete;

  bool FileOpen(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return mExtraction != nullptr; }
  bool GetReadOptions(bool) override { return true; }
  bool Read(ZnxDocument* document) override;

  // The private folder the last archive was unpacked into; empty before.
  const char* GetPrivateFolder() const { return mPrivateFolder.CStr(); }
  // The extracted file that Read imports; empty when none was chosen.
  const char* GetChosenFile() const { return mChosenFile.CStr(); }

 private:
  bool ChooseFile();
  void CopyInnerStatus();
  void Note(const char* text);

  ZnxZipExtraction* mExtraction = nullptr;
  ZnxString mExtractionFolder;
  ZnxString mChosenFile;
  ZnxString mPrivateFolder;
  // The importer that opened the chosen file; Read imports through it, so that the file is
  // opened, and an archive inside unpacked, once.
  ZnxImporter* mInner = nullptr;
};

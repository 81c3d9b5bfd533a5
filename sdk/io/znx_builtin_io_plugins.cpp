/*
 * Defines create and info callbacks for every built-in format and registers them into an IO plugin
 * registry. Info callbacks answer numbered questions with static, null-terminated string lists,
 * and the native writers also answer versions, compatibility texts, version labels and a native
 * flag for sub-indexes 0 to 2. Create callbacks allocate a reader or writer with ZnxNew, point it
 * at the importer's or exporter's status and give it their IO settings. RegisterBuiltInIOPlugins
 * registers the native reader first, then the other readers, then the two native writers and the
 * other writers. It records the first id of each native entry as the registry's native id.
 */
#include "sdk/io/znx_builtin_io_plugins.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/alembic/znx_alembic_reader.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_writer.h"
#include "sdk/formats/dxf/znx_dxf_reader.h"
#include "sdk/formats/dxf/znx_dxf_writer.h"
#include "sdk/formats/dxfobj/znx_obj_reader.h"
#include "sdk/formats/motion/znx_amc_reader.h"
#include "sdk/formats/motion/znx_amc_writer.h"
#include "sdk/formats/motion/znx_asf_reader.h"
#include "sdk/formats/motion/znx_asf_writer.h"
#include "sdk/formats/motion/znx_bvh_reader.h"
#include "sdk/formats/motion/znx_bvh_writer.h"
#include "sdk/formats/motion/znx_c3d_reader.h"
#include "sdk/formats/motion/znx_c3d_writer.h"
#include "sdk/formats/motion/znx_htr_reader.h"
#include "sdk/formats/motion/znx_htr_writer.h"
#include "sdk/formats/motion/znx_mcd_aoa_reader.h"
#include "sdk/formats/motion/znx_mcd_aoa_writer.h"
#include "sdk/formats/motion/znx_trc_reader.h"
#include "sdk/formats/motion/znx_trc_writer.h"
#include "sdk/formats/dxfobj/znx_obj_writer.h"
#include "sdk/formats/yzr/znx_yzr_reader.h"
#include "sdk/formats/yzr/znx_yzr_writer.h"
#include "sdk/formats/zip/znx_zip_reader.h"
#include "sdk/io/native/znx_native_reader_selection.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_plugin_registry.h"

namespace {

// Handed out by the native entries' info callbacks; the registry copies it into each entry.
uint8_t sNativeFlag = 1;

using List = const char* const[];

// Answers questions 0 and 1 from the lists; 2 to 4 only for native writers (below).
void* Lists(int32_t question, const char* const* extensions, const char* const* descriptions) {
  // The info protocol returns void*, so the const lists are cast. The pointer still refers to
  // static string arrays, and any other question gets null.
  if (question == eZnxPluginExtensions) return const_cast<char**>(extensions);
  if (question == eZnxPluginDescriptions) return const_cast<char**>(descriptions);
  return nullptr;
}

// A null importer gives null before anything is allocated. The reader reports into the importer's
// own status object and takes its IO settings, and a failed allocation returns null unchanged.
template <typename Reader>
ZnxFormatReader* MakeReader(ZnxManager* manager, ZnxImporter* importer, int32_t pluginId) {
  if (!importer) return nullptr;
  Reader* reader = ZnxNew<Reader>(manager, pluginId, &importer->GetStatus());
  if (reader) reader->SetIOSettings(importer->GetIOSettings());
  return reader;
}

// Same as MakeReader for the exporter side: null exporter, null result; otherwise the writer
// shares the exporter's status and settings.
template <typename Writer>
ZnxFormatWriter* MakeWriter(ZnxManager* manager, ZnxExporter* exporter, int32_t pluginId) {
  if (!exporter) return nullptr;
  Writer* writer = ZnxNew<Writer>(manager, pluginId, &exporter->GetStatus());
  if (writer) writer->SetIOSettings(exporter->GetIOSettings());
  return writer;
}

// One reader and writer pair of a non-native format with one extension each.
#define ZNX_FORMAT_LISTS(Key, extension, description)                     \
  List k##Key##Extensions = {extension, nullptr};                          \
  List k##Key##Descriptions = {description, nullptr};

// Each line defines kKeyExtensions and kKeyDescriptions with one entry and a null terminator; the
// reader and writer of a Key share the same pair.
ZNX_FORMAT_LISTS(Dxf, "dxf", "Plotwyn DXF (*.dxf)")
ZNX_FORMAT_LISTS(Obj, "obj", "Vorul OBJ (*.obj)")
ZNX_FORMAT_LISTS(Yzr, "yzr", "Zendrolo YZR (*.yzr)")
ZNX_FORMAT_LISTS(Collada, "dae", "Collada DAE (*.dae)")
ZNX_FORMAT_LISTS(Alembic, "abc", "Alembic ABC (*.abc)")
ZNX_FORMAT_LISTS(Bvh, "bvh", "Biovision BVH (*.bvh)")
ZNX_FORMAT_LISTS(Htr, "htr", "Motion Analysis HTR (*.htr)")
ZNX_FORMAT_LISTS(Trc, "trc", "Motion Analysis TRC (*.trc)")
ZNX_FORMAT_LISTS(Asf, "asf", "Acclaim ASF (*.asf)")
ZNX_FORMAT_LISTS(Amc, "amc", "Acclaim AMC (*.amc)")
ZNX_FORMAT_LISTS(C3d, "c3d", "Vicon C3D (*.c3d)")
ZNX_FORMAT_LISTS(Aoa, "aoa", "Adaptive Optics AOA (*.aoa)")
ZNX_FORMAT_LISTS(Mcd, "mcd", "Superfluo MCD (*.mcd)")
ZNX_FORMAT_LISTS(Zip, "zip", "(*.zip)")
ZNX_FORMAT_LISTS(NativeReader, "znx", "ZNX (*.znx)")
#undef ZNX_FORMAT_LISTS

List kNativeWriterExtensions = {"znx", "znx", "znx", nullptr};
// Descriptions are indexed by sub-index in the same order as NativeWriterMode: binary, ASCII,
// encrypted.
List kNativeWriterBDescriptions = {"ZNX binary (*.znx)", "ZNX ascii (*.znx)", "ZNX encrypted (*.znx)", nullptr};
List kNativeWriterADescriptions = {"ZNX 6.0 binary (*.znx)", "ZNX 6.0 ascii (*.znx)",
                                   "ZNX 6.0 encrypted (*.znx)", nullptr};
// The versions, labels and compatibility lists run in parallel, one entry per version. They are
// returned whole for any valid sub-index, so writer B lists 5 versions and writer A lists 3.
List kNativeWriterBVersions = {"ZNX201600", "ZNX201400", "ZNX201300", "ZNX201200", "ZNX201100", nullptr};
List kNativeWriterBLabels = {"ZNX 2016/2017", "ZNX 2014/2015", "ZNX 2013", "ZNX 2012", "ZNX 2011", nullptr};
List kNativeWriterBCompatibility = {
    "Compatible with Quarnell 2016/2017 applications/ZNX plug-ins",
    "Compatible with Quarnell 2014/2015 applications/ZNX plug-ins",
    "Compatible with Quarnell 2013 applications/ZNX plug-ins",
    "Compatible with Quarnell 2012 applications/ZNX plug-ins",
    "Compatible with Quarnell 2011 applications/ZNX plug-ins",
    nullptr};
List kNativeWriterAVersions = {"ZNX201000", "ZNX200900", "ZNX200611", nullptr};
List kNativeWriterALabels = {"ZNX 2010", "ZNX 2009", "ZNX 2006", nullptr};
List kNativeWriterACompatibility = {
    "Compatible with Quarnell 2010 applications/ZNX plug-ins and Tinquarro 2009",
    "Compatible with Quarnell 2009 applications/ZNX plug-ins",
    "Compatible with Quarnell 2006 ZNX plug-ins and Tinquarro 7.5, 7.0 and 6.0",
    nullptr};

// Native writers: sub-index 0 binary (mode 1), 1 ASCII (mode 0), 2 encrypted (mode 2).
int32_t NativeWriterMode(int32_t subIndex) {
  // Any other sub-index gives -1, which makes both native create callbacks return null.
  switch (subIndex) {
    case 0: return 1;
    case 1: return 0;
    case 2: return 2;
    default: return -1;
  }
}

// Extensions and descriptions come back for any sub-index. Versions, compatibility and labels need
// a sub-index from 0 to 2, and the IsNative question always gets the address of sNativeFlag.
void* NativeWriterInfo(int32_t question, int32_t subIndex, const char* const* descriptions,
                       const char* const* versions, const char* const* labels,
                       const char* const* compatibility) {
  switch (question) {
    case eZnxPluginExtensions:
      return const_cast<char**>(kNativeWriterExtensions);
    case eZnxPluginDescriptions:
      return const_cast<char**>(descriptions);
    case eZnxPluginVersions:
      return subIndex >= 0 && subIndex <= 2 ? const_cast<char**>(versions) : nullptr;
    case eZnxPluginCompatibility:
      return subIndex >= 0 && subIndex <= 2 ? const_cast<char**>(compatibility) : nullptr;
    case eZnxPluginVersionLabels:
      return subIndex >= 0 && subIndex <= 2 ? const_cast<char**>(labels) : nullptr;
    case eZnxPluginIsNative:
      return &sNativeFlag;
    default:
      return nullptr;
  }
}

// ---- create and info callbacks, one set per key

#define ZNX_SIMPLE_READER(Key, Class)                                                           \
  ZnxFormatReader* Create##Key##Reader(ZnxManager* manager, ZnxImporter* importer, int32_t,     \
                                       int32_t pluginId) {                                      \
    return MakeReader<Class>(manager, importer, pluginId);                                      \
  }                                                                                             \
  void* GetInfo##Key##Reader(int32_t question, int32_t) {                                       \
    return Lists(question, k##Key##Extensions, k##Key##Descriptions);                           \
  }
// The create callbacks ignore their third argument, the sub-index, and the info callbacks ignore
// theirs, since these formats have only one entry each.
#define ZNX_SIMPLE_WRITER(Key, Class)                                                           \
  ZnxFormatWriter* Create##Key##Writer(ZnxManager* manager, ZnxExporter* exporter, int32_t,     \
                                       int32_t pluginId) {                                      \
    return MakeWriter<Class>(manager, exporter, pluginId);                                      \
  }                                                                                             \
  void* GetInfo##Key##Writer(int32_t question, int32_t) {                                       \
    return Lists(question, k##Key##Extensions, k##Key##Descriptions);                           \
  }

// Each line expands to a create callback and an info callback named after the Key, such as
// CreateDxfReader and GetInfoDxfReader.
ZNX_SIMPLE_READER(Dxf, ZnxDxfReader)
ZNX_SIMPLE_WRITER(Dxf, ZnxDxfWriter)
ZNX_SIMPLE_READER(Obj, ZnxObjReader)
ZNX_SIMPLE_WRITER(Obj, ZnxObjWriter)
ZNX_SIMPLE_READER(Yzr, ZnxYzrReader)
ZNX_SIMPLE_WRITER(Yzr, ZnxYzrWriter)
ZNX_SIMPLE_READER(Collada, ZnxColladaReader)
ZNX_SIMPLE_WRITER(Collada, ZnxColladaWriter)
ZNX_SIMPLE_READER(Bvh, ZnxBvhReader)
ZNX_SIMPLE_WRITER(Bvh, ZnxBvhWriter)
ZNX_SIMPLE_READER(Htr, ZnxHtrReader)
ZNX_SIMPLE_WRITER(Htr, ZnxHtrWriter)
ZNX_SIMPLE_READER(Trc, ZnxTrcReader)
ZNX_SIMPLE_WRITER(Trc, ZnxTrcWriter)
ZNX_SIMPLE_READER(Asf, ZnxAsfReader)
ZNX_SIMPLE_WRITER(Asf, ZnxAsfWriter)
ZNX_SIMPLE_READER(Amc, ZnxAmcReader)
ZNX_SIMPLE_WRITER(Amc, ZnxAmcWriter)
ZNX_SIMPLE_READER(C3d, ZnxC3dReader)
// Each Alembic reader reports on its own importer's status.
ZNX_SIMPLE_READER(Alembic, ZnxAlembicReader)
ZNX_SIMPLE_WRITER(C3d, ZnxC3dWriter)
#undef ZNX_SIMPLE_READER
#undef ZNX_SIMPLE_WRITER

// Registered by no one: present so that a later registration can name them.
[[maybe_unused]] ZnxFormatWriter* CreateAlembicWriter(ZnxManager*, ZnxExporter*, int32_t, int32_t) {
  // Returns null for any arguments, so no writer can be created through it.
  return nullptr;
}
[[maybe_unused]] void* GetInfoAlembicWriter(int32_t question, int32_t) {
  return Lists(question, kAlembicExtensions, kAlembicDescriptions);
}
[[maybe_unused]] ZnxFormatWriter* CreateZipWriter(ZnxManager*, ZnxExporter*, int32_t, int32_t) { return nullptr; }
[[maybe_unused]] void* GetInfoZipWriter(int32_t question, int32_t) {
  return Lists(question, kZipExtensions, kZipDescriptions);
}


// One reader class serves both formats, and kMcd passed to its constructor picks MCD (true) or AOA
// (false).
template <bool kMcd>
ZnxFormatReader* CreateMcdAoaReader(ZnxManager* manager, ZnxImporter* importer, int32_t pluginId) {
  if (!importer) return nullptr;
  ZnxMcdAoaReader* reader = ZnxNew<ZnxMcdAoaReader>(manager, pluginId, &importer->GetStatus(), kMcd);
  if (reader) reader->SetIOSettings(importer->GetIOSettings());
  return reader;
}
template <bool kMcd>
ZnxFormatWriter* CreateMcdAoaWriter(ZnxManager* manager, ZnxExporter* exporter, int32_t pluginId) {
  if (!exporter) return nullptr;
  ZnxMcdAoaWriter* writer = ZnxNew<ZnxMcdAoaWriter>(manager, pluginId, &exporter->GetStatus(), kMcd);
  if (writer) writer->SetIOSettings(exporter->GetIOSettings());
  return writer;
}
// These four wrappers give the MCD and AOA templates the registry's create signature and drop the
// sub-index.
ZnxFormatReader* CreateAoaReader(ZnxManager* m, ZnxImporter* i, int32_t, int32_t id) {
  return CreateMcdAoaReader<false>(m, i, id);
}
ZnxFormatReader* CreateMcdReader(ZnxManager* m, ZnxImporter* i, int32_t, int32_t id) {
  return CreateMcdAoaReader<true>(m, i, id);
}
ZnxFormatWriter* CreateAoaWriter(ZnxManager* m, ZnxExporter* e, int32_t, int32_t id) {
  return CreateMcdAoaWriter<false>(m, e, id);
}
ZnxFormatWriter* CreateMcdWriter(ZnxManager* m, ZnxExporter* e, int32_t, int32_t id) {
  return CreateMcdAoaWriter<true>(m, e, id);
}
void* GetInfoAoaReader(int32_t question, int32_t) { return Lists(question, kAoaExtensions, kAoaDescriptions); }
void* GetInfoMcdReader(int32_t question, int32_t) { return Lists(question, kMcdExtensions, kMcdDescriptions); }
void* GetInfoAoaWriter(int32_t question, int32_t) { return Lists(question, kAoaExtensions, kAoaDescriptions); }
void* GetInfoMcdWriter(int32_t question, int32_t) { return Lists(question, kMcdExtensions, kMcdDescriptions); }

// Unlike the other readers, the zip reader also receives the importer's media folder at
// construction.
ZnxFormatReader* CreateZipReader(ZnxManager* manager, ZnxImporter* importer, int32_t, int32_t pluginId) {
  if (!importer) return nullptr;
  ZnxZipReader* reader =
      ZnxNew<ZnxZipReader>(manager, pluginId, &importer->GetStatus(), importer->GetMediaFolder());
  if (reader) reader->SetIOSettings(importer->GetIOSettings());
  return reader;
}
void* GetInfoZipReader(int32_t question, int32_t) { return Lists(question, kZipExtensions, kZipDescriptions); }

// The mode is checked before the exporter, so an unknown sub-index gives null even when the
// exporter is present. Writer B receives the exporter itself and the mode through its constructor.
ZnxFormatWriter* CreateNativeWriterB(ZnxManager* manager, ZnxExporter* exporter, int32_t subIndex,
                                     int32_t pluginId) {
  const int32_t mode = NativeWriterMode(subIndex);
  if (mode < 0 || !exporter) return nullptr;
  return ZnxNew<ZnxNativeWriterB>(manager, exporter, mode, pluginId, &exporter->GetStatus());
}

// Writer A takes the exporter without a mode and gets it through SetMode, only when allocation
// succeeded.
ZnxFormatWriter* CreateNativeWriterA(ZnxManager* manager, ZnxExporter* exporter, int32_t subIndex,
                                     int32_t pluginId) {
  const int32_t mode = NativeWriterMode(subIndex);
  if (mode < 0 || !exporter) return nullptr;
  ZnxNativeWriterA* writer = ZnxNew<ZnxNativeWriterA>(manager, exporter, pluginId, &exporter->GetStatus());
  if (writer) writer->SetMode(mode);
  return writer;
}

}  // namespace

// IsNative is answered before Lists, which knows nothing of it. Every other native-reader question
// except extensions and descriptions, such as versions, returns null.
void* GetInfoNativeFormatReader(int32_t question, int32_t) {
  if (question == eZnxPluginIsNative) return &sNativeFlag;
  return Lists(question, kNativeReaderExtensions, kNativeReaderDescriptions);
}

void* GetInfoNativeWriterB(int32_t question, int32_t subIndex) {
  return NativeWriterInfo(question, subIndex, kNativeWriterBDescriptions, kNativeWriterBVersions,
                          kNativeWriterBLabels, kNativeWriterBCompatibility);
}

void* GetInfoNativeWriterA(int32_t question, int32_t subIndex) {
  return NativeWriterInfo(question, subIndex, kNativeWriterADescriptions, kNativeWriterAVersions,
                          kNativeWriterALabels, kNativeWriterACompatibility);
}

// A null registry is ignored. The native ids start at -1, so they stay -1 when a native
// registration reports no valid first id.
void RegisterBuiltInIOPlugins(ZnxIOPluginRegistry* registry) {
  if (!registry) return;
  registry->SetNativeReaderId(-1);
  registry->SetNativeWriterId(-1);
  // The flag stays raised for every registration below and is lowered only at the end.
  registry->SetRegisteringBuiltIns(true);

  // The registry's fill callbacks answer nothing; the option fillers say whether they added.
#define ZNX_FILL(Key, Kind) &ZnxFillIgnoringResult<Fill##Key##Kind##IOSettings>

  // Each Register call sets first to the first id it gave and count to the number of entries it
  // added. Both are reused for every later call.
  int32_t first = -1, count = 0;
  registry->RegisterReader(CreateNativeFormatReader, GetInfoNativeFormatReader, &first, &count,
                           ZNX_FILL(NativeFormat, Reader));
  // Registering the native reader before any other gives it the first reader id, which becomes the
  // native reader id.
  if (first >= 0 && count >= 0) registry->SetNativeReaderId(first);
  // Reader ids follow this order after the native reader.
  const struct {
    ZnxReaderCreateProc mCreate;
    ZnxPluginInfoProc mInfo;
    ZnxPluginFillProc mFill;
  } readers[] = {
      {CreateDxfReader, GetInfoDxfReader, ZNX_FILL(Dxf, Reader)},
      {CreateObjReader, GetInfoObjReader, ZNX_FILL(Obj, Reader)},
      {CreateYzrReader, GetInfoYzrReader, ZNX_FILL(Yzr, Reader)},
      {CreateColladaReader, GetInfoColladaReader, ZNX_FILL(Collada, Reader)},
      {CreateAlembicReader, GetInfoAlembicReader, ZNX_FILL(Alembic, Reader)},
      {CreateBvhReader, GetInfoBvhReader, ZNX_FILL(Bvh, Reader)},
      {CreateHtrReader, GetInfoHtrReader, ZNX_FILL(Htr, Reader)},
      {CreateTrcReader, GetInfoTrcReader, ZNX_FILL(Trc, Reader)},
      {CreateAsfReader, GetInfoAsfReader, ZNX_FILL(Asf, Reader)},
      {CreateAmcReader, GetInfoAmcReader, ZNX_FILL(Amc, Reader)},
      {CreateC3dReader, GetInfoC3dReader, ZNX_FILL(C3d, Reader)},
      {CreateAoaReader, GetInfoAoaReader, ZNX_FILL(Aoa, Reader)},
      {CreateMcdReader, GetInfoMcdReader, ZNX_FILL(Mcd, Reader)},
      {CreateZipReader, GetInfoZipReader, ZNX_FILL(Zip, Reader)},
  };
  // first and count are overwritten here and not read.
  for (const auto& reader : readers) {
    registry->RegisterReader(reader.mCreate, reader.mInfo, &first, &count, reader.mFill);
  }

  // Both native writers fill the one "Export|AdvOptGrp|Znx" group; the fill leaves an existing
  // group alone, so the second registration adds nothing.
  const ZnxPluginFillProc nativeWriterFill = ZNX_FILL(NativeFormat, Writer);
  // Writer B goes first, so its three sub-indexes take the lowest writer ids, 0 to 2 in a fresh
  // registry, and writer A follows with 3 to 5. The native writer id is B's first id.
  registry->RegisterWriter(CreateNativeWriterB, GetInfoNativeWriterB, &first, &count, nativeWriterFill);
  if (first >= 0 && count >= 0) registry->SetNativeWriterId(first);
  registry->RegisterWriter(CreateNativeWriterA, GetInfoNativeWriterA, &first, &count, nativeWriterFill);
  // Writer ids continue in this order after the six native entries, so yzr ends last.
  const struct {
    ZnxWriterCreateProc mCreate;
    ZnxPluginInfoProc mInfo;
    ZnxPluginFillProc mFill;
  } writers[] = {
      {CreateDxfWriter, GetInfoDxfWriter, ZNX_FILL(Dxf, Writer)},
      {CreateObjWriter, GetInfoObjWriter, ZNX_FILL(Obj, Writer)},
      {CreateColladaWriter, GetInfoColladaWriter, ZNX_FILL(Collada, Writer)},
      {CreateBvhWriter, GetInfoBvhWriter, ZNX_FILL(Bvh, Writer)},
      {CreateHtrWriter, GetInfoHtrWriter, ZNX_FILL(Htr, Writer)},
      {CreateTrcWriter, GetInfoTrcWriter, ZNX_FILL(Trc, Writer)},
      {CreateAsfWriter, GetInfoAsfWriter, ZNX_FILL(Asf, Writer)},
      {CreateAmcWriter, GetInfoAmcWriter, ZNX_FILL(Amc, Writer)},
      {CreateC3dWriter, GetInfoC3dWriter, ZNX_FILL(C3d, Writer)},
      {CreateAoaWriter, GetInfoAoaWriter, ZNX_FILL(Aoa, Writer)},
      {CreateMcdWriter, GetInfoMcdWriter, ZNX_FILL(Mcd, Writer)},
      // Registered after the others: an exporter reaches it by "yzr".
      {CreateYzrWriter, GetInfoYzrWriter, ZNX_FILL(Yzr, Writer)},
  };
#undef ZNX_FILL
  for (const auto& writer : writers) {
    registry->RegisterWriter(writer.mCreate, writer.mInfo, &first, &count, writer.mFill);
  }

  // Lowered only after the last writer, so every entry above was registered with the flag raised.
  registry->SetRegisteringBuiltIns(false);
}

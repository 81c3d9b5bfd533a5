/*
 * Reads and writes the XML description of a point cache, holding its layout, format, version, time
 * range, ticks per frame, extra texts and channels in one object. Read parses the file with
 * libxml2 and walks the root's element children, filling fields as each known element appears and
 * stopping at the first element that breaks a rule. Write builds a fresh document in a fixed
 * element order, checks every cache and sampling type before any file is opened, and only then
 * serializes and saves it. The small helpers in the anonymous namespace handle type names,
 * attribute lifetime, bounded integer scanning and saving.
 */
#include "sdk/cache/qv/qv_cache_description.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "sdk/cache/qv/qv_cache_data_type.h"
#include "sdk/cache/qv/qv_file_path.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_xml_reader.h"

namespace {

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool Named(const xmlNode* node, const char* name) {
  return node->name && xmlStrcmp(node->name, X(name)) == 0;
}

// Data type names in the order of their values; the float array (5) has no name of its own.
constexpr const char* kTypeNames[] = {"UnknownData", "Double", "DoubleArray", "DoubleVectorArray",
                                      "Int32Array", nullptr, "FloatVectorArray"};

// Maps the value to its name. Negative values, values past the table and 5 (a null entry) all give
// "UnknownData", so a float array channel is written as unknown.
const char* TypeName(int32_t type) {
  const bool known = type >= 0 && type < int32_t(std::size(kTypeNames)) && kTypeNames[type];
  return known ? kTypeNames[type] : kTypeNames[0];
}

// A linear search that skips the null entry, so no name ever yields 5. An unmatched name, such as
// "Mystery", gives 0.
int32_t TypeOfName(const char* name) {
  for (int32_t t = 0; t < int32_t(std::size(kTypeNames)); ++t)
    if (kTypeNames[t] && std::strcmp(name, kTypeNames[t]) == 0) return t;
  return qvCacheUnknownData;
}

// One attribute's value, released with the object.
class Attribute {
 public:
  // xmlGetProp returns a copy owned by the caller. The destructor frees it, and copying is deleted
  // so that no copy can free it a second time.
  Attribute(xmlNode* node, const char* name) : mValue(xmlGetProp(node, X(name))) {}
  ~Attribute() {
    if (mValue) xmlFree(mValue);
  }
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;

  bool Present() const { return mValue != nullptr; }
  const char* Text() const { return reinterpret_cast<const char*>(mValue); }
  qvWString Wide(qvTextMode mode) const { return qvWString(Text(), mode); }

 private:
  xmlChar* mValue;
};

// scanf's "%d" into a 32-bit value; a number outside its range is not read.
bool ScanInt32(const char*& cursor, int32_t& out) {
  const char* at = cursor;
  int64_t value = 0;
  if (!ZnxScanInteger(at, 0, value) || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  cursor = at;
  return true;
}

// The element's text: its text and CDATA children. Entity references stay out, so a document
// cannot make a text larger than itself.
qvWString ElementText(const xmlNode* element) {
  std::string text;
  for (const xmlNode* child = element->children; child; child = child->next)
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
      text += reinterpret_cast<const char*>(child->content);
  return qvWString(text.c_str(), qvTextModeUtf8);
}

// All seven attributes must be present, or the channel is refused. A value that fails to scan does
// not refuse it: the field keeps the default of 0 that the caller's fresh info carries.
bool ReadChannel(xmlNode* node, qvCacheChannelInfo& info) {
  const Attribute type(node, "ChannelType");
  const Attribute interpretation(node, "ChannelInterpretation");
  const Attribute name(node, "ChannelName");
  const Attribute sampling(node, "SamplingType");
  const Attribute rate(node, "SamplingRate");
  const Attribute start(node, "StartTime");
  const Attribute end(node, "EndTime");
  if (!type.Present() || !interpretation.Present() || !name.Present() || !sampling.Present() ||
      !rate.Present() || !start.Present() || !end.Present())
    return false;
  info.dataType = TypeOfName(type.Text());
  info.interpretation = interpretation.Wide(qvTextModeUtf8);
  info.name = name.Wide(qvTextModeUtf8);
  // Only the exact text "Regular" gives 0. Any other text, "irregular" included, counts as
  // irregular (1).
  info.samplingType = std::strcmp(sampling.Text(), "Regular") == 0 ? 0 : 1;
  const char* cursor = rate.Text();
  ScanInt32(cursor, info.samplingRate);
  cursor = start.Text();
  ScanInt32(cursor, info.startTime);
  cursor = end.Text();
  ScanInt32(cursor, info.endTime);
  // A regular channel spread over a range needs a step to count its samples by.
  return !(info.samplingType == 0 && info.endTime > info.startTime && info.samplingRate <= 0);
}

void SetNumber(xmlNode* node, const char* name, int32_t value) {
  // 16 bytes hold the longest "%d" of a 32-bit value, "-2147483648", plus its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  xmlSetProp(node, X(name), X(text));
}

// The document as indented text in the file; false when any of it could not be written. The
// text is made first and written by us, so a failure reports no message of libxml2's.
bool Save(xmlDoc* document, const std::string& path) {
  xmlChar* text = nullptr;
  int size = 0;
  // The final 1 asks for indented output. Element indentation also depends on xmlIndentTreeOutput,
  // which Write sets before calling.
  xmlDocDumpFormatMemory(document, &text, &size, 1);
  if (!text || size <= 0) {
    if (text) xmlFree(text);
    return false;
  }
  // "wb" truncates any earlier file. Writing starts only once the whole text exists, so a dump
  // failure leaves the old file untouched.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file && std::fwrite(text, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
  // The file is closed even after a short write. A failed close also fails the save, since
  // buffered bytes may not have reached the file.
  if (file) ok = std::fclose(file) == 0 && ok;
  xmlFree(text);
  return ok;
}

}  // namespace

// The format defaults to "vcc". The other fields take their defaults from the header: one file per
// frame, 250 ticks per frame and no range.
qvCacheDescription::qvCacheDescription(const qvWString& path) : mPath(path), mFormat(u"vcc") {}

qvCacheDescription::~qvCacheDescription() = default;

void qvCacheDescription::SetTimeRange(int32_t start, int32_t end) {
  mRangeStart = start;
  mRangeEnd = end;
  mHasRange = true;
}

// Out of range, out is left unchanged and false is returned.
bool qvCacheDescription::GetExtra(int32_t index, qvWString& out) const {
  if (index < 0 || index >= GetExtraCount()) return false;
  out = mExtras[static_cast<size_t>(index)];
  return true;
}

void qvCacheDescription::AddChannel(const qvWString& name, int32_t dataType, const qvWString& interpretation,
                                    int32_t samplingType, int32_t samplingRate, int32_t start, int32_t end) {
  qvCacheChannelInfo info;
  info.name = name;
  info.dataType = dataType;
  info.interpretation = interpretation;
  info.samplingType = samplingType;
  info.samplingRate = samplingRate;
  info.startTime = start;
  info.endTime = end;
  mChannels.push_back(info);
}

// Null for any index outside the channel list. The getters below turn that into false or into
// their fixed fallback values.
const qvCacheChannelInfo* qvCacheDescription::Channel(int32_t index) const {
  return index >= 0 && index < GetChannelCount() ? &mChannels[static_cast<size_t>(index)] : nullptr;
}

bool qvCacheDescription::GetChannelName(int32_t index, qvWString& out) const {
  const qvCacheChannelInfo* c = Channel(index);
  if (c) out = c->name;
  return c != nullptr;
}

bool qvCacheDescription::GetChannelDataType(int32_t index, int32_t& out) const {
  const qvCacheChannelInfo* c = Channel(index);
  if (c) out = c->dataType;
  return c != nullptr;
}

bool qvCacheDescription::GetChannelInterpretation(int32_t index, qvWString& out) const {
  const qvCacheChannelInfo* c = Channel(index);
  if (c) out = c->interpretation;
  return c != nullptr;
}

int32_t qvCacheDescription::GetChannelSamplingType(int32_t index) const {
  const qvCacheChannelInfo* c = Channel(index);
  return c ? c->samplingType : 1;
}
int32_t qvCacheDescription::GetChannelSamplingRate(int32_t index) const {
  const qvCacheChannelInfo* c = Channel(index);
  return c ? c->samplingRate : -1;
}
int32_t qvCacheDescription::GetChannelStartTime(int32_t index) const {
  const qvCacheChannelInfo* c = Channel(index);
  return c ? c->startTime : -1;
}
int32_t qvCacheDescription::GetChannelEndTime(int32_t index) const {
  const qvCacheChannelInfo* c = Channel(index);
  return c ? c->endTime : -1;
}

bool qvCacheDescription::Read() {
  xmlDoc* document = xmlReadFile(qvSystemPath(mPath).c_str(), nullptr, ZnxXmlReader::SafeOptions(0));
  if (!document) return false;
  xmlNode* root = xmlDocGetRootElement(document);
  // The name comparison is case-sensitive, so "quarnell_cache_file" is refused.
  bool ok = root && (Named(root, "Quarnell_Cache_File") || Named(root, "Vorul_Cache_File"));
  // The loop stops at the first element that sets ok to false. Non-element nodes such as comments
  // and whitespace are skipped, and unknown elements are ignored.
  for (xmlNode* node = ok ? root->children : nullptr; node && ok; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (Named(node, "cacheType")) {
      const Attribute type(node, "Type");
      const Attribute format(node, "Format");
      if (!type.Present()) {
        ok = false;
      } else if (std::strcmp(type.Text(), "OneFilePerFrame") == 0) {
        mCacheType = kOneFilePerFrame;
      } else if (std::strcmp(type.Text(), "OneFile") == 0) {
        mCacheType = kOneFile;
      } else {
        ok = false;
      }
      // The format is replaced only on success; an absent Format resets it to "vcc".
      if (ok) mFormat = format.Present() ? format.Wide(qvTextModeLocale) : qvWString(u"vcc");
    } else if (Named(node, "cacheVersion")) {
      const Attribute version(node, "Version");
      ok = version.Present();
      if (ok) mVersion = version.Wide(qvTextModeLocale);
    } else if (Named(node, "time")) {
      const Attribute range(node, "Range");
      ok = range.Present();
      if (ok) {
        const char* cursor = range.Text();
        // "0--5" gives start 0, then the '-' is passed and "-5" is scanned as the end. With "5-"
        // the second scan fails, so the end keeps its earlier value.
        if (ScanInt32(cursor, mRangeStart) && *cursor == '-') {
          ++cursor;
          ScanInt32(cursor, mRangeEnd);
        }
        // The range counts as present even when no number could be scanned.
        mHasRange = true;
      }
    } else if (Named(node, "cacheTimePerFrame")) {
      const Attribute ticks(node, "TimePerFrame");
      ok = ticks.Present();
      if (ok) {
        const char* cursor = ticks.Text();
        ScanInt32(cursor, mTimePerFrame);
        // Text that does not scan leaves the previous value (250 by default), which still passes
        // this check.
        ok = mTimePerFrame > 0;
      }
    } else if (Named(node, "extra")) {
      mExtras.push_back(ElementText(node));
    } else if (Named(node, "Channels")) {
      for (xmlNode* child = node->children; child && ok; child = child->next) {
        // Only text nodes are skipped here. A comment among the channels reaches ReadChannel, has
        // none of the attributes and fails the read. Any element name is taken as a channel.
        if (child->type == XML_TEXT_NODE) continue;
        qvCacheChannelInfo info;
        ok = ReadChannel(child, info);
        if (ok) mChannels.push_back(info);
      }
    }
  }
  xmlFreeDoc(document);
  return ok;
}

bool qvCacheDescription::Write() const {
  // Checked before any document is built, so a cache type without a name writes nothing.
  if (mCacheType != kOneFile && mCacheType != kOneFilePerFrame) return false;
  xmlDoc* document = xmlNewDoc(X("1.0"));
  xmlNode* root = xmlNewDocNode(document, nullptr, X("Quarnell_Cache_File"), nullptr);
  xmlDocSetRootElement(document, root);

  xmlNode* type = xmlNewChild(root, nullptr, X("cacheType"), nullptr);
  xmlSetProp(type, X("Type"), X(mCacheType == kOneFile ? "OneFile" : "OneFilePerFrame"));
  xmlSetProp(type, X("Format"), X(mFormat.localeText()));
  if (mHasRange) {
    char range[32];
    std::snprintf(range, sizeof range, "%d-%d", mRangeStart, mRangeEnd);
    xmlSetProp(xmlNewChild(root, nullptr, X("time"), nullptr), X("Range"), X(range));
  }
  SetNumber(xmlNewChild(root, nullptr, X("cacheTimePerFrame"), nullptr), "TimePerFrame", mTimePerFrame);
  xmlSetProp(xmlNewChild(root, nullptr, X("cacheVersion"), nullptr), X("Version"), X(mVersion.utf8Text()));
  // xmlNewTextChild escapes its content, so "<&>" is stored as entities and comes back as the same
  // text.
  for (const qvWString& extra : mExtras) xmlNewTextChild(root, nullptr, X("extra"), X(extra.utf8Text()));
  xmlNode* channels = xmlNewChild(root, nullptr, X("Channels"), nullptr);

  bool ok = true;
  for (size_t i = 0; i < mChannels.size() && ok; ++i) {
    const qvCacheChannelInfo& c = mChannels[i];
    // A bad sampling type stops the loop before Save is reached, so no file is created or
    // replaced.
    if (c.samplingType != 0 && c.samplingType != 1) {
      ok = false;
      break;
    }
    char element[32];
    // Channels are named by position (channel0, channel1, ...), while Read accepts any element
    // name.
    std::snprintf(element, sizeof element, "channel%zu", i);
    xmlNode* node = xmlNewChild(channels, nullptr, X(element), nullptr);
    xmlSetProp(node, X("ChannelName"), X(c.name.utf8Text()));
    xmlSetProp(node, X("ChannelType"), X(TypeName(c.dataType)));
    xmlSetProp(node, X("ChannelInterpretation"), X(c.interpretation.utf8Text()));
    xmlSetProp(node, X("SamplingType"), X(c.samplingType == 0 ? "Regular" : "Irregular"));
    SetNumber(node, "SamplingRate", c.samplingRate);
    SetNumber(node, "StartTime", c.startTime);
    SetNumber(node, "EndTime", c.endTime);
  }
  if (ok) {
    // A libxml2 global; it stays set for later output in the process.
    xmlIndentTreeOutput = 1;
    ok = Save(document, qvSystemPath(mPath));
  }
  xmlFreeDoc(document);
  return ok;
}

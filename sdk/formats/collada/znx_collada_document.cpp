/*
 * Parses a COLLADA file into a libxml2 document through libxml2's IO reader, with one ParseGuard
 * on the stack serving both as the IO context of ReadChunk and, through the parser context's
 * private slot, as the state of the SAX hooks. ReadChunk counts bytes and fails the read once the
 * file limit is passed. StartElement counts elements and checks the depth before it hands each
 * element on to libxml2's own handler, and InternalSubset stops the parse at any DOCTYPE. The
 * first reason recorded wins, and any recorded reason discards the document. Without one, a failed
 * parse reports libxml2's last error with its line.
 */
#include "sdk/formats/collada/znx_collada_document.h"

#include <cstring>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "sdk/foundation/znx_file.h"
#include "sdk/formats/collada/znx_collada_numbers.h"

namespace {

// What the parse may still take, and why it was stopped; kept in the parser's private slot.
struct ParseGuard {
  // The file being read; ReadChunk fails without one.
  ZnxFile* mFile = nullptr;
  ZnxColladaParseLimits mLimits;
  // Bytes handed to libxml2 so far, the chunk that passes the limit included.
  uint64_t mBytes = 0;
  // Elements started so far; it is counted before the check, so it includes the element that
  // tripped the limit.
  int64_t mElements = 0;
  // Only the first reason is kept; later stops leave it as it is.
  std::string mReason;
  // The start handler libxml2 put in the context, to which StartElement passes each element that
  // clears the limits.
  startElementNsSAX2Func mStartElement = nullptr;
};

// The SAX callbacks receive the parser context, whose private slot holds the guard; a null context
// gives a null guard, and the hook then does nothing.
ParseGuard* GuardOf(void* context) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  return parser ? static_cast<ParseGuard*>(parser->_private) : nullptr;
}

// A stop after the first keeps the first reason, so the message names what stopped the parse
// first.
void Stop(void* context, ParseGuard* guard, std::string reason) {
  if (guard->mReason.empty()) guard->mReason = std::move(reason);
  xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

// Fills at most `length` bytes from the file; 0 bytes read is returned as 0, the end of input.
// Returning -1 makes libxml2 fail the read. With the default limit of 1 << 30 bytes the reason
// reads "larger than 1024 MiB", since the limit is shifted right by 20.
int ReadChunk(void* context, char* buffer, int length) {
  auto* guard = static_cast<ParseGuard*>(context);
  if (!guard || !guard->mFile || length <= 0) return -1;
  const uint64_t got = guard->mFile->Read(buffer, uint64_t(length));
  guard->mBytes += got;
  if (guard->mBytes > guard->mLimits.mMaxFileBytes) {
    if (guard->mReason.empty()) {
      guard->mReason = "The file is larger than ";
      ZnxColladaUtils::AppendInt(guard->mReason, int64_t(guard->mLimits.mMaxFileBytes >> 20));
      guard->mReason += " MiB.";
    }
    return -1;
  }
  return int(got);
}

void StartElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount,
                  int defaultedCount, const xmlChar** attributes) {
  ParseGuard* guard = GuardOf(context);
  if (!guard) return;
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  // With the default 8,000,000 the element that makes the count 8,000,001 stops the parse, and
  // libxml2 never sees it.
  if (++guard->mElements > guard->mLimits.mMaxElements) {
    std::string reason = "The document holds more than ";
    ZnxColladaUtils::AppendInt(reason, guard->mLimits.mMaxElements);
    Stop(context, guard, reason + " elements.");
    return;
  }
  // nodeNr is the number of elements open in the tree being built, so with a depth of 1024 an
  // element that would open inside 1024 others is refused.
  if (parser->nodeNr >= guard->mLimits.mMaxDepth) {
    std::string reason = "The document is nested deeper than ";
    ZnxColladaUtils::AppendInt(reason, guard->mLimits.mMaxDepth);
    Stop(context, guard, reason + " elements.");
    return;
  }
  guard->mStartElement(context, name, prefix, uri, namespaceCount, namespaces, attributeCount,
                       defaultedCount, attributes);
}

// A document type may declare entities and name outside files: COLLADA needs none.
void InternalSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  // Even an empty DOCTYPE stops the parse, since the hook runs for any declaration.
  if (ParseGuard* guard = GuardOf(context)) {
    Stop(context, guard, "The document has a document type declaration (DOCTYPE), which is not read.");
  }
}

}  // namespace

ZnxColladaParseResult ZnxColladaParseFile(ZnxFile& file, const char* url,
                                          const ZnxColladaParseLimits& limits) {
  ZnxColladaParseResult result;
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  // Without a context or its SAX handlers nothing can be hooked, so the result carries only the
  // reason and a null document.
  if (!parser || !parser->sax) {
    if (parser) xmlFreeParserCtxt(parser);
    result.mReason = "Out of memory";
    return result;
  }
  ParseGuard guard;
  guard.mFile = &file;
  guard.mLimits = limits;
  // The original start handler must be saved before the hook replaces it, or StartElement would
  // have nothing to pass elements on to.
  guard.mStartElement = parser->sax->startElementNs;
  parser->_private = &guard;
  parser->sax->startElementNs = StartElement;
  parser->sax->internalSubset = InternalSubset;
  // A file already read from, for instance to sniff its format, is parsed from its first byte.
  file.Seek(0, 0);
  // The huge-document option lifts libxml2's text-node limit; the guard above stands in for it.
  const int options = XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                      XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA;
  // The guard is the IO context, so ReadChunk reads the file and adds to the same byte count; no
  // close callback is given, and the file stays open.
  xmlDocPtr document = xmlCtxtReadIO(parser, ReadChunk, nullptr, &guard, url, nullptr, options);
  const bool stopped = !guard.mReason.empty();
  // A document libxml2 did return is still dropped when a limit stopped it, when it was not well
  // formed, or when it has no root element.
  if (document && (stopped || !parser->wellFormed || !xmlDocGetRootElement(document))) {
    xmlFreeDoc(document);
    document = nullptr;
  }
  // libxml2's message is used only when no limit gave a reason, so a limit's text is never
  // replaced by the read error it caused.
  if (!document && !stopped) {
    const xmlError* error = xmlCtxtGetLastError(parser);
    if (error && error->message) {
      std::string reason = "Line ";
      ZnxColladaUtils::AppendInt(reason, error->line);
      reason += ": ";
      reason += error->message;
      while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
      guard.mReason = reason;
    }
  }
  // The guard lives on this stack frame, so the slot is cleared before the context goes.
  parser->_private = nullptr;
  xmlFreeParserCtxt(parser);
  // libxml2 also keeps a copy of the parse's last error for the thread, until the next error
  // replaces it: the reason above is all this parse reports, so the copy goes with the parser.
  xmlResetLastError();
  // The caller gets the document and frees it; on failure it is null while the element count still
  // shows how far the parse went.
  result.mDocument = document;
  result.mElementCount = guard.mElements;
  result.mReason = guard.mReason.c_str();
  return result;
}

/*
 * Holds the texts behind BuiltinStrings' indexes and makes their string nodes through the manager.
 * The table's order must match the Index enum entry for entry, since Get and GetText take the same
 * index. More texts than kCount will not compile.
 */
#include "uikit/orl/as3/vm/builtin_strings.h"

#include "uikit/kernel/as_string.h"

namespace Calyxa::Orl::AS3 {

namespace {

const char* const kTexts[BuiltinStrings::kCount] = {
    "",           "undefined",        "null",         "void",        "true",
    "false",      "boolean",          "number",       "string",      "function",
    "object",     "xml",              "unknown",      "hitArea",     ",",
    "0",          "NaN",              "Infinity",     "-Infinity",   "[object ",
    "]",          "namespace",        "global",       "length",      "toString",
    "valueOf",    "Class",            "Date",         "activate",    "added",
    "addedToStage", "removed",        "removedFromStage", "deactivate", "enterFrame",
    "frameConstructed", "exitFrame",  "timer",        "timerComplete", "complete",
    "progress",   "ioError",          "socketData",   "open",        "close",
    "init",       "render",           "resize",       "mouseCursorChange", "click",
    "doubleClick", "mouseDown",       "mouseMove",    "mouseOut",    "mouseOver",
    "mouseUp",    "mouseWheel",       "rollOut",      "rollOver",    "keyDown",
    "keyUp",      "gamePadAnalogChange", "update",    "status",      "textInput",
    "change",     "scroll",
};

}  // namespace

BuiltinStrings::BuiltinStrings(ASStringManager* manager) : manager_(manager) {
  // The constructor takes a reference on the manager, and the destructor gives it back after
  // releasing the nodes.
  manager_->AddRef();
  manager_->InitBuiltins(nodes_, kTexts, kCount);
}

BuiltinStrings::~BuiltinStrings() {
  // The nodes are released before the manager reference is dropped, because the manager made them.
  ASStringManager::ReleaseBuiltins(nodes_, kCount);
  manager_->Release();
}

// An out-of-range index gives null here instead of reading past the table; Get makes no such
// check.
const char* BuiltinStrings::GetText(unsigned index) { return index < kCount ? kTexts[index] : nullptr; }

}  // namespace Calyxa::Orl::AS3

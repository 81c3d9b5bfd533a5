#pragma once
// The statements a reader cuts, as the tests and the statement fuzz target compare them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/formats/dxfobj/znx_obj_text.h"

using ObjStatements = std::vector<std::pair<std::string, std::string>>;

// Every statement through Next alone, or taking the common ones first as the OBJ reader does.
// Rests are compared trimmed: a common statement's rest keeps the blanks after its keyword.
inline ObjStatements ObjTextStatements(ZnxObjStatementReader& reader, bool commonFirst) {
  ObjStatements statements;
  std::string_view keyword;
  std::string_view rest;
  for (;;) {
    if (!(commonFirst && reader.NextCommon(keyword, rest)) && !reader.Next(keyword, rest)) break;
    statements.emplace_back(keyword, ZnxObjTrim(rest));
  }
  return statements;
}

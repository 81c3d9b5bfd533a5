#pragma once
// Test support of the 3D classes: the cases testdata/matrix3d_cases.py writes (numpy, scipy and
// transforms3d on random matrices), read as records of named number lists, and the ways a test
// makes and reads Matrix3D objects through the class as scripts do.

#include "uikit/orl/as3/classes/geom/geom3d_classes.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/runtime/test_script_access.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

#ifdef VISTREL_PYTHON3
inline const char* const kGeomPython = VISTREL_PYTHON3;
#else
inline const char* const kGeomPython = nullptr;
#endif

using Record = std::map<std::string, std::vector<double>>;

// The records of one run of the case writer; each starts at a "case" line. Empty when Python or
// its modules are missing.
inline std::vector<Record> ReadCases(const std::string& kind, int count, int seed) {
  std::vector<Record> records;
  if (!kGeomPython) return records;
  const std::string command = std::string(kGeomPython) + " " + VISTREL_TESTDATA_DIR + "/matrix3d_cases.py " + kind + " " +
                              std::to_string(count) + " " + std::to_string(seed) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return records;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "case") records.emplace_back();
    if (records.empty()) continue;
    std::vector<double>& values = records.back()[tag];
    for (std::string word; in >> word;) values.push_back(std::stod(word));
  }
  return records;
}

inline Geom3D::Mat4 ToMat4(const std::vector<double>& values) {
  Geom3D::Mat4 m{};
  for (size_t i = 0; i < 16 && i < values.size(); ++i) m.m[i] = values[i];
  return m;
}

inline Value NewMatrix(ScriptAccess& script, const Geom3D::Mat4& m) {
  std::vector<Value> args;
  for (double e : m.m) args.emplace_back(e);
  return script.New("flash.geom.Matrix3D", args);
}
inline Value NewVector(ScriptAccess& script, double x, double y, double z, double w = 0) {
  return script.New("flash.geom.Vector3D", {Value(x), Value(y), Value(z), Value(w)});
}
inline const Geom3D::Mat4& Stored(const Value& matrix) {
  static const Geom3D::Mat4 none{};
  Matrix3DInstance* m = AsMatrix3D(matrix);
  EXPECT_NE(m, nullptr);
  return m ? m->m : none;
}
inline std::vector<double> Components(const Value& vector) {
  auto* v = AsVector3D(vector);
  EXPECT_NE(v, nullptr);
  return v ? std::vector<double>{v->x, v->y, v->z, v->w} : std::vector<double>{};
}

}  // namespace Calyxa::Orl::AS3::Testing

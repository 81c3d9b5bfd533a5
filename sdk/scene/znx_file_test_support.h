#pragma once
// File checks shared by the tests of the processors and the asset library.

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace scene_test {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace scene_test

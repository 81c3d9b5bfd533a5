/*
 * Works out the user's home, documents and configuration folders and the user's language from
 * environment variables; HomeFolder is the fallback that the other two folders build on.
 */
#include "platform/user_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vistrel::platform {

bool HomeFolder(std::string& path) {
  path.clear();
  const char* home = std::getenv("HOME");
  // A relative $HOME is ignored in favour of the password database entry for the real user id.
  // getpwuid_r writes into the local buffer, so its text is copied into path before the function
  // returns.
  if (!home || home[0] != '/') {
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found) return false;
    home = found->pw_dir;
    if (!home || home[0] != '/') return false;
  }
  path = home;
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return true;
}

bool DocumentsFolder(std::string& path) {
  path.clear();
  const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
  if (documents && documents[0] == '/') {
    path = documents;
    return true;
  }
  if (!HomeFolder(path)) return false;
  // A home of "/" gets no second slash, which gives "/Documents".
  path += path == "/" ? "Documents" : "/Documents";
  return true;
}

bool ConfigFolder(std::string& path) {
  path.clear();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    path = config;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return true;
  }
  if (!HomeFolder(path)) return false;
  path += path == "/" ? ".config" : "/.config";
  return true;
}

std::string UserLanguage() {
  const char* lang = std::getenv("LANG");
  if (!lang) return "";
  std::string text(lang);
  // Drop the encoding and the modifier.
  size_t cut = text.find_first_of(".@");
  if (cut != std::string::npos) text.resize(cut);
  if (text.empty() || text == "C" || text == "POSIX") return "";
  std::string result;
  size_t i = 0;
  for (; i < text.size() && text[i] != '_' && text[i] != '-'; ++i)
    result += static_cast<char>(text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]);
  if (i < text.size()) {
    result += '_';
    for (++i; i < text.size(); ++i)
      result += static_cast<char>(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 'a' + 'A' : text[i]);
  }
  return result;
}

}  // namespace vistrel::platform

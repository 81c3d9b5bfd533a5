#pragma once
// Where the user keeps documents and which language the user reads, from the environment.

#include <string>

namespace vistrel::platform {

// $XDG_DOCUMENTS_DIR when it holds an absolute path, else the home folder's "Documents"; false
// (and an empty path) when neither is known. The folder need not exist.
bool DocumentsFolder(std::string& path);

// The user's home folder: $HOME when it holds an absolute path, else the password database's;
// false when neither is known. Never ends with '/' unless it is "/".
bool HomeFolder(std::string& path);

// Where the user's settings live: $XDG_CONFIG_HOME when it holds an absolute path, else the
// home folder's ".config"; false when neither is known. The folder need not exist.
bool ConfigFolder(std::string& path);

// The language part of $LANG in lower case ("de" for "de_DE.UTF-8"), with the region after a
// "_" kept in upper case ("zh_CN"); empty when $LANG is unset, empty, "C" or "POSIX".
std::string UserLanguage();

}  // namespace vistrel::platform

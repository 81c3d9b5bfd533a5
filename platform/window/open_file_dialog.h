#pragma once
// The Open dialog: zenity's file selection, started as a child process with an argument
// vector and read from a pipe.
#include <string>
#include <vector>

struct FileDialogFilter {
  const char* label;
  const char* patterns;  // "*.a;*.b"
};

// The argument vector given to zenity: the title and one "--file-filter" per filter, each
// pattern given in its lower and upper case because file name matching here is
// case-sensitive ("Label | *.a *.A *.b *.B").
std::vector<std::string> BuildOpenDialogArguments(const char* title,
                                                  const std::vector<FileDialogFilter>& filters);

// True with the chosen path; false when the user cancelled, the dialog failed or zenity is
// not installed.
bool RunOpenFileDialog(const char* title, const std::vector<FileDialogFilter>& filters,
                       std::string& path);

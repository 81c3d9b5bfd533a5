#pragma once
// The error message box of start-up failures. Without a display the text goes to stderr.
class PlatformWindow;

void ShowErrorMessageBox(const PlatformWindow* owner, const char* text);

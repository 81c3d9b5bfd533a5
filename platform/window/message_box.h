#pragma once
// The error message box of start-up failures. Without a display the text goes to stderr.
class PlatformWindow;

// Shows the box and returns once it is closed. In a program whose main calls
// RunAsMessageBoxProcess, the box is shown by a new copy of the program started for that alone
// and ended with this process; elsewhere it is shown from this process.
void ShowErrorMessageBox(const PlatformWindow* owner, const char* text);

// Called first in main. True when this process was started to show a box: it has shown it, and
// main returns `exitCode` (0 once the user closed the box, 1 when it could not be shown). False
// otherwise, and from then on this program's boxes are shown from processes of their own.
bool RunAsMessageBoxProcess(int argc, char** argv, int& exitCode);

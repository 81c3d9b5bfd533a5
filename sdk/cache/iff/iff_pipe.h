#pragma once
// Child processes and pipe streams of the file library, reached only by these explicit calls:
// no file spec starts a process. A command is an argument vector whose first entry, unless it
// holds a "/", is looked up along the absolute folders of PATH (never the current folder); no
// shell is involved.

#include <sys/types.h>

#include <cstddef>

#include "sdk/cache/iff/iff_stream.h"

// Starts argv with its standard input and output on the given descriptors (its standard error
// is this process's); -1 with IffError 40 when it cannot start.
pid_t IffSpawn(const char* const* argv, int input, int output);
// Starts argv on this process's standard streams and waits for its end: 0, or -1 when it
// could not start or be waited for. The exit code is not looked at.
int IffRunCommand(const char* const* argv);
// Writes everything, retrying interrupted calls; the bytes written (fewer after a failure,
// IffError 40).
size_t IffWriteAll(int fd, const void* bytes, size_t count);

// A stream on the other end of a pipe to the started command: for a mode beginning with "r"
// the stream reads the command's standard output (its input being this process's), else it
// writes the command's standard input. Closing the stream waits for the command. The stream's
// spec text is the command line. IffOpenPipeOn re-uses the given record (closed on failure).
template <class S = IffStream>
S* IffOpenPipeNew(const char* const* argv, const char* mode);
template <class W>
IffStreamT<W>* IffOpenPipeOn(const char* const* argv, const char* mode, IffStreamT<W>* stream);

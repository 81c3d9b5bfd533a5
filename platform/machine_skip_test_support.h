#pragma once
// For tests of every layer: a skip for what the machine itself withholds (a processor it does
// not give the process, a device it lacks, tracing it forbids), as opposed to a package or tool
// that tools/install-deps.sh installs. A run with CI set fails on every other skip (see
// cmake/ci_skip_gate.cpp), so a test whose tool is missing cannot pass unseen.

// The text a machine skip's message starts with: GTEST_SKIP() << kMachineSkip << "why".
inline constexpr const char kMachineSkip[] = "this machine does not allow it: ";

#pragma once
// Hands the SDK's four allocation hooks to the SDK's default allocator. The entry point calls
// this once, before any SDK object exists; the handlers then stay for the life of the process,
// since a block must go back to the allocator that handed it out.
void InstallSdkAllocators();

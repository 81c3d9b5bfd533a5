/*
 * Finds the main program's loaded segments that are not writable, once, and answers whether an
 * address falls in one of them. dl_iterate_phdr walks the loader's list and its callback fills a
 * fixed table of at most eight ranges; a function-local static keeps the table, so each lookup
 * only scans it.
 */
#include "platform/program_image.h"

#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>

namespace platform {

namespace {

constexpr int kMaxSegments = 8;

struct Segments {
  uintptr_t start[kMaxSegments] = {};
  uintptr_t end[kMaxSegments] = {};
  int count = 0;
};

// The main program is the first object the loader lists; its read-only loads are kept.
int TakeProgramSegments(dl_phdr_info* info, size_t, void* data) {
  auto* segments = static_cast<Segments*>(data);
  for (int i = 0; i < info->dlpi_phnum && segments->count < kMaxSegments; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
    // p_vaddr is relative to the object's load base dlpi_addr, so their sum is the run-time
    // address; end is exclusive.
    const uintptr_t start = info->dlpi_addr + header.p_vaddr;
    segments->start[segments->count] = start;
    segments->end[segments->count] = start + header.p_memsz;
    ++segments->count;
  }
  return 1;  // the first object only
}

const Segments& ProgramSegments() {
  static const Segments segments = [] {
    Segments found;
    dl_iterate_phdr(&TakeProgramSegments, &found);
    return found;
  }();
  return segments;
}

}  // namespace

bool IsInProgramConstants(const void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  const Segments& segments = ProgramSegments();
  for (int i = 0; i < segments.count; ++i) {
    if (at >= segments.start[i] && at < segments.end[i]) return true;
  }
  return false;
}

}  // namespace platform

// The version reader's one export. A program finds its own version with its
// bare file name: such a name is looked for in the program's folder first,
// then in the current folder.
#pragma once

#include <cstdint>

#if defined(PELLIX_BUILDING)
#define PELLIX_EXPORT __attribute__((visibility("default")))
#else
#define PELLIX_EXPORT
#endif

extern "C" {

// fileName: NUL-terminated 8-bit name within the first *nameCapacity bytes.
// text: at least 32 bytes; receives "major.minor.build.revision" and a NUL.
// length: receives the number of characters written, without the NUL.
// On any failure (no such file, not an ELF file, no version note, a damaged
// file) text and length are left exactly as they were.
PELLIX_EXPORT void ReadVersion(const char* fileName, const std::int32_t* nameCapacity, char* text,
                               std::int32_t* length);
}

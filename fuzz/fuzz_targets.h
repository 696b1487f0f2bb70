#pragma once
// The fuzzed readers, as functions the libFuzzer programs (fuzz/*_main.cpp, built with clang) and
// the regression test of the found inputs (tests/fuzz, built as usual) both call. Each takes any
// bytes; reaching the end without a crash, a sanitizer report or an abort is a pass.
#include <cstddef>
#include <cstdint>

namespace pelmora::fuzz {

// The bytes as a session file: every section and key read through the session reader, the
// logon sections and the map keys ("SelectedItems", "TableMaps", "FieldsMaps", "DestFields" and
// each field-map string) loaded by their own readers, then one key written and read back.
int SessionFile(const uint8_t* data, size_t size);
// The bytes as one value of each composed form: delimited list, field-map string, table map,
// field maps, destination fields, scrambled password; what is parsed is written and parsed again.
int MapStrings(const uint8_t* data, size_t size);

}  // namespace pelmora::fuzz

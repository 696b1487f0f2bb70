#include "fuzz_targets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/logon_option.h"
#include "db/password_scrambler.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/ini_file.h"
#include "platform/strings.h"
#include "session/column_map_options.h"
#include "session/dest_options.h"
#include "session/fields_map_string.h"
#include "session/item_map_options.h"

namespace pelmora::fuzz {

namespace {

// A property that must hold whatever the input: its failure is a finding like a crash.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

// Runs a reader that may refuse the input with the program's own error; nothing else may escape.
template <class F>
void Refusable(F&& f) {
  try {
    f();
  } catch (const EPelmoraError&) {
  }
}

// One scratch file per process, rewritten for every input.
const std::string& ScratchFile() {
  static const std::string name = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/pelmora-fuzz-" + std::to_string(::getpid()) + ".uld";
  }();
  return name;
}

void ReadMaps(const std::string& selectedItems, const std::string& tableMaps, const std::string& fieldsMaps,
              const std::string& destFields) {
  std::vector<TItemMapItem> items;
  TTableItemMapSourceColumnOptions source;
  source.SetItems(&items);
  Refusable([&] { source.SetSourceItems(ParseDelimitedText(selectedItems)); });
  TTableItemMapDestColumnOptions dest;
  dest.SetItems(&items);
  Refusable([&] { dest.ParseTableMapsText(tableMaps); });
  Refusable([&] { dest.ParseFieldsMapsText(fieldsMaps); });
  for (const auto& entry : dest.FieldsMaps.Items()) {
    const std::string& map = entry.second;  // table name = field-map string
    Refusable([&] { FieldMapStringText(ParseFieldMapString(map)); });
  }
  TTableDestOptions fields;
  Refusable([&] { fields.ParseFieldsText(destFields); });
}

}  // namespace

int SessionFile(const uint8_t* data, size_t size) {
  const std::string& file = ScratchFile();
  WriteFileAtomically(file, std::string(reinterpret_cast<const char*>(data), size), /*durable=*/false);
  TMyIniFile ini(file);
  for (const std::string& section : ini.ReadSections())
    for (const std::string& key : ini.ReadSection(section)) ini.ReadString(section, key, "");
  ReadMaps(ini.ReadString("Load", "SelectedItems", ""), ini.ReadString("Load", "TableMaps", ""),
           ini.ReadString("Load", "FieldsMaps", ""), ini.ReadString("Load", "DestFields", ""));
  TSqliteDBLogonOption source;
  Refusable([&] { source.LoadFromIni(file, "SourceDB"); });
  TPostgresDBLogonOption target;
  Refusable([&] { target.LoadFromIni(file, "TargetDB"); });

  // Whatever the file held, a key written to it reads back and the other sections stay.
  const size_t sections = ini.ReadSections().size();
  bool written = true;
  try {
    ini.WriteString("Load", "FuzzCheck", "written value");
  } catch (const EPelmoraError&) {
    written = false;  // a file that cannot take the key is left as it was
  }
  if (written) {
    Require(ini.ReadString("load", "FUZZCHECK", "") == "written value", "a written key reads back");
    const size_t after = ini.ReadSections().size();
    Require(after == sections || after == sections + 1, "a write keeps the other sections");
  }
  std::remove(file.c_str());
  return 0;
}

int MapStrings(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> items = ParseDelimitedText(text);
  Require(ParseDelimitedText(DelimitedText(items)) == items, "a delimited list reads back as written");
  Refusable([&] {
    const std::string once = FieldMapStringText(ParseFieldMapString(text));
    Require(FieldMapStringText(ParseFieldMapString(once)) == once, "a field-map string reads back as written");
  });
  ReadMaps(text, text, text, text);
  Refusable([&] { UnscramblePassword(text); });
  return 0;
}

}  // namespace pelmora::fuzz

/*
 * Serves fixed rows from memory through the reader interface, so reader wrappers and the prefetch
 * reader can be tested without a database. Open puts RowIndex on 1, HasData holds while RowIndex
 * points into the rows, and Next moves it on by one. GetValue and IsNull read a cell of the
 * current row, and an absent cell gives empty text with IsNull true.
 */
#pragma once
// An in-memory reader: rows of optional texts (nullopt = SQL NULL).
#include <optional>
#include <string>
#include <vector>

#include "read/data_reader.h"

namespace pelmora::test {

class TFakeReader : public TDataReader {
public:
  using Row = std::vector<std::optional<std::string>>;
  TFakeReader(std::vector<std::string> names, std::vector<Row> rows) : names_(std::move(names)), rows_(std::move(rows)) {}
  // Any value other than -2 is returned as is by GetRecordCount, so a test can report -1 or a
  // count that differs from the real rows.
  int RecordCountOverride = -2;  // -2: the real count

  void Open() override { RowIndex = 1; }
  void Close() override {}
  // Steps forward only and stops at index or past the last row; an index below RowIndex leaves the
  // position as it is.
  void GotoIndex(int index) override {
    while (RowIndex < index && HasData()) Next();
  }
  bool HasData() override { return RowIndex >= 1 && RowIndex <= static_cast<int>(rows_.size()); }
  void Next() override { ++RowIndex; }
  std::string GetFieldName(int index) override { return names_.at(index); }
  // When HasData is false, RowIndex - 1 is out of range and at throws std::out_of_range instead of
  // returning a value.
  std::string GetValue(int index) override { return rows_.at(RowIndex - 1).at(index).value_or(""); }
  bool IsNull(int index) override { return !rows_.at(RowIndex - 1).at(index).has_value(); }
  int GetRecordCount() override {
    return RecordCountOverride == -2 ? static_cast<int>(rows_.size()) : RecordCountOverride;
  }
  int GetFieldCount() override { return static_cast<int>(names_.size()); }
  std::string GetSourceDescription() override { return "From Table: fake"; }
  std::string GetBadFileName() override { return "fake_bad.csv"; }

private:
  std::vector<std::string> names_;
  std::vector<Row> rows_;
};

// n rows of one column "n" holding "1" .. "n".
inline TFakeReader CountingReader(int n) {
  std::vector<TFakeReader::Row> rows;
  // Row i holds the text of i, so row 11 reads "11" and a window's values show which inner rows it
  // exposes.
  for (int i = 1; i <= n; ++i) rows.push_back({std::to_string(i)});
  return TFakeReader({"n"}, rows);
}

}  // namespace pelmora::test

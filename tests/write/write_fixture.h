#pragma once
// A target database of either kind, reached through the destination options exactly as a run does:
// destination options -> table structure from the catalogue -> writer -> rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/db_class_init.h"
#include "db/object_factory.h"
#include "parse/parse_class_init.h"
#include "platform/uni_connection.h"
#include "session/dest_options.h"
#include "support/connected_sides.h"
#include "support/test_support.h"
#include "write/data_writer.h"
#include "write/write_class_init.h"

namespace pelmora::test {

using Row = std::vector<std::optional<std::string>>;  // nullopt: SQL NULL from the source

// A row's value as the writer takes it: the row's own text (a writer reads it as late as
// WriteRow, so no temporary), empty for NULL.
inline const std::string& CellText(const std::optional<std::string>& cell) {
  static const std::string none;
  return cell ? *cell : none;
}

struct TDestField {
  TDestField(std::string n, std::string df = "", std::string ni = "")
      : name(std::move(n)), dateFormat(std::move(df)), nullIf(std::move(ni)) {}
  std::string name;
  std::string dateFormat;
  std::string nullIf;
};

// Writes rows through fresh destination options; answers the error text of every failing row
// ("" for a row that was written). BeginWrite and EndWrite errors propagate.
inline std::vector<std::string> WriteRows(TDBObjectFactory& factory, const std::string& schema,
                                          const std::string& table, const std::string& mode,
                                          const std::vector<TDestField>& fields, const std::vector<Row>& rows,
                                          const std::string& key = "") {
  TTableDestOptions dest;
  dest.SetTargetFactory(&factory);
  dest.SetSchema(schema);
  dest.SetTable(table);
  dest.SetLoadType(mode);
  dest.SetUpdateKey(key);
  dest.Refresh();
  for (const auto& f : fields) dest.AddField({f.name, f.dateFormat, f.nullIf, false});
  dest.PrepareConvert();
  TDataWriter* writer = dest.GetDataWriter();
  std::vector<std::string> errors;
  // A batching writer tells a row's outcome later, in row order.
  std::vector<size_t> waiting;
  size_t next = 0;
  writer->SetRowOutcomeHandler([&](const std::string* error) {
    if (next < waiting.size() && error) errors[waiting[next]] = *error;
    ++next;
    return true;
  });
  writer->BeginWrite();
  const bool deferred = writer->DefersRows();
  for (const Row& row : rows) {
    errors.emplace_back();
    try {
      writer->BeginRow();
      for (size_t i = 0; i < row.size(); ++i)
        writer->SetValue(static_cast<int>(i), CellText(row[i]), !row[i].has_value());
      if (deferred) waiting.push_back(errors.size() - 1);
      writer->WriteRow();
    } catch (const std::exception& e) {
      if (deferred && !waiting.empty() && waiting.back() == errors.size() - 1) throw;
      errors.back() = e.what();
    }
  }
  writer->EndWrite();
  EXPECT_EQ(next, waiting.size()) << "every row handed to the writer has an outcome";
  return errors;
}

}  // namespace pelmora::test

#pragma once
// Builds the SQL that writes one target table: the per-row statement of the import mode, the
// emptying statements, parameter names and value expressions, value conversions, and literal
// substitution for SQL script files.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "parse/number_format.h"
#include "platform/field_type.h"
#include "write/data_writer.h"

namespace pelmora {

class TDBHelper;
class TTableStruct;

class TSqlCreator {
public:
  TSqlCreator();
  ~TSqlCreator();
  TSqlCreator(const TSqlCreator&) = delete;
  TSqlCreator& operator=(const TSqlCreator&) = delete;

  void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* GetTableStruct() const { return tableStruct_; }
  TDBHelper* Helper() const { return helper_.get(); }
  TNumberFormatParser* NumberParser() const { return numberParser_.get(); }

  // Rebuilds ParamNames, the column classification, NumberFormats and ValueRefs.
  void Prepare();
  // Prepare, then the statement of the import mode.
  std::string GetWriteSql();
  std::string GetTruncateSql() const;
  std::string GetDeleteSql() const;
  std::string GetInsertSql() const;
  std::string GetUpdateSql() const;
  std::string GetUpsertSql() const;
  // COPY of the target columns from the client, in column order (text format).
  std::string GetCopySql() const;
  // True when every value expression is the bare parameter (no conversion call around it), so
  // a value can reach its column without the statement.
  bool HasOnlyPlainValueRefs() const;

  const std::vector<std::string>& TargetColumns() const;
  int ColumnCount() const;
  const std::string& GetParamName(int columnIndex) const;
  // The target column's field kind, ftUnknown when the structure knows none.
  TFieldType GetColumnKind(int columnIndex) const;
  bool HasLobColumns() const { return !LobColumns.empty(); }
  bool IsDateColumn(int columnIndex) const { return DateColumns.count(columnIndex) > 0; }
  bool IsNumericColumn(int columnIndex) const { return NumericColumns.count(columnIndex) > 0; }
  bool IsLobColumn(int columnIndex) const { return LobColumns.count(columnIndex) > 0; }
  // A column of bytes: by the target's kind, or by the source column at the same position when
  // the target's kinds are unknown.
  bool IsBinaryColumn(int columnIndex) const;

  bool IsNullIf(int columnIndex, const std::string& value) const;
  static bool IsNullDate(const std::string& value);
  // target "DB" for parameters, "SQL" for literals. The first value of a column fixes its number
  // format for the rest of the run.
  std::string ParseNumber(int columnIndex, std::string_view value, std::string_view target);
  std::string ConvertDate(int columnIndex, const std::string& value);

  // statement with the parameter of column columnIndex replaced by a literal of value (null for
  // a NULL, a NullIf match or a NULL marker of the column's class).
  std::string SubstituteValue(const std::string& statement, int columnIndex, const std::string& value,
                              bool isNull = false);

  // Hooks of the SQL script writer: numeric and binary source columns stand for target columns
  // of that class at the same position when the target's kinds are unknown.
  void UseSourceNumericColumns(const TTableStruct& sourceStruct);
  void ReadSourceSample(const TWriterSampleRows& sampleRows);

  std::vector<std::string> ParamNames;
  std::vector<std::string> ValueRefs;
  std::set<int> DateColumns, NumericColumns, LobColumns;
  bool HasBinaryColumn = false;
  std::vector<TNumberFormat> NumberFormats;
  std::set<int> SourceNumericColumns;
  std::set<int> SourceBinaryColumns;

private:
  void BuildParamNames();
  void Classify();
  void BuildValueRefs();
  std::string ColumnName(int columnIndex) const;
  std::string ColumnDBType(int columnIndex) const;
  std::string DateFormatOf(int columnIndex) const;
  int KeyIndex() const;

  TTableStruct* tableStruct_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
  std::unique_ptr<TNumberFormatParser> numberParser_;
};

}  // namespace pelmora

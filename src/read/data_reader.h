#pragma once
// Readers deliver the rows of one source one at a time, every value as text. Besides the text,
// a reader tells whether the current value is SQL NULL (IsNull), so that a NULL never turns into
// an empty text on its way to the target. Column indexes are 0-based, row numbers 1-based.
#include <memory>
#include <string>
#include <vector>

#include "platform/class_registry.h"
#include "platform/error.h"

namespace pelmora {

// A value the reader does not deliver as its column's kind (a number in a date column that is no
// date): the row is rejected as a row the target refuses would be. Value: the value as stored.
class EValueRefused : public EPelmoraError {
public:
  EValueRefused(const std::string& message, std::string value) : EPelmoraError(message), value_(std::move(value)) {}
  const std::string& Value() const { return value_; }

private:
  std::string value_;
};

class TDataReader : public TObject {
public:
  ~TDataReader() override;

  virtual int GetRowIndex() { return RowIndex; }
  virtual std::string GetRowText() { return " Row " + std::to_string(GetRowIndex()); }
  virtual bool GetHeaderFlag() { return HeaderFlag; }
  virtual std::string GetDescription();
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Reopen() { Open(); }
  virtual void OpenFirst(int count) {
    (void)count;
    Open();
  }
  virtual void GotoIndex(int index) = 0;
  virtual bool HasData() = 0;
  virtual void Next() = 0;
  virtual std::string GetFieldName(int index) = 0;
  // NULL reads as the empty text; IsNull tells the two apart.
  virtual std::string GetValue(int index) = 0;
  virtual std::string GetValueForFile(int index) { return GetValue(index); }
  virtual bool IsNull(int index) = 0;
  // GetValueForFile written into out (reusing its capacity), returning IsNull: one call per value
  // for reading loops. This default calls the two; a reader that overrides it must give exactly
  // what they give, so a reader that changes either of them keeps this default.
  virtual bool GetValueForFileTo(int index, std::string& out) {
    out = GetValueForFile(index);
    return IsNull(index);
  }
  virtual int GetRecordCount() = 0;
  virtual int GetFieldCount() = 0;
  virtual bool IsRecordCountUnknown() { return false; }
  virtual std::string GetSourceDescription() = 0;
  virtual std::string GetBadFileName() = 0;
  // Lines for the log about values the reader changed on the way (numbers read as dates) since
  // the last call; may be called while another thread reads.
  virtual std::vector<std::string> TakeReadNotes() { return {}; }

protected:
  bool HeaderFlag = false;
  int RowIndex = 0;
};

// Forwards every operation to an inner reader, which it does not own.
class TFilterDataReader : public TDataReader {
public:
  explicit TFilterDataReader(TDataReader* inner = nullptr) : inner_(inner) {}
  void SetDataReader(TDataReader* inner) { inner_ = inner; }
  TDataReader* GetDataReader() const { return inner_; }

  int GetRowIndex() override { return inner_->GetRowIndex(); }
  std::string GetRowText() override { return inner_->GetRowText(); }
  bool GetHeaderFlag() override { return inner_->GetHeaderFlag(); }
  std::string GetDescription() override;
  void Open() override { inner_->Open(); }
  void Close() override { inner_->Close(); }
  void GotoIndex(int index) override { inner_->GotoIndex(index); }
  bool HasData() override { return inner_->HasData(); }
  void Next() override { inner_->Next(); }
  std::string GetFieldName(int index) override { return inner_->GetFieldName(index); }
  std::string GetValue(int index) override { return inner_->GetValue(index); }
  std::string GetValueForFile(int index) override { return inner_->GetValueForFile(index); }
  bool IsNull(int index) override { return inner_->IsNull(index); }
  int GetRecordCount() override { return inner_->GetRecordCount(); }
  int GetFieldCount() override { return inner_->GetFieldCount(); }
  std::string GetSourceDescription() override { return inner_->GetSourceDescription(); }
  std::string GetBadFileName() override { return inner_->GetBadFileName(); }
  std::vector<std::string> TakeReadNotes() override { return inner_->TakeReadNotes(); }

protected:
  TDataReader* inner_;  // not owned
};

// Shows a subset of the inner columns: column i is inner column ColumnMap[i], "-1" meaning a
// column without a source (empty name, empty value, NULL).
class TPartColumnDataReader : public TFilterDataReader {
public:
  TPartColumnDataReader(TDataReader* inner, std::vector<std::string> columnMap);
  const std::vector<std::string>& ColumnMap() const { return columnMap_; }

  std::string GetFieldName(int index) override;
  std::string GetValue(int index) override;
  std::string GetValueForFile(int index) override;
  bool IsNull(int index) override;
  bool GetValueForFileTo(int index, std::string& out) override;
  int GetFieldCount() override { return static_cast<int>(columnMap_.size()); }

private:
  int InnerIndex(int index) const;  // -1 for a column without a source
  std::vector<std::string> columnMap_;
  std::vector<int> innerIndexes_;
};

// Shows a window of the inner rows: MaxRows rows starting at inner row StartRow (1-based);
// MaxRows 0 (or less) takes every row from StartRow on.
class TPartRowDataReader : public TFilterDataReader {
public:
  TPartRowDataReader(TDataReader* inner, int startRow, int maxRows)
      : TFilterDataReader(inner), StartRow(startRow), MaxRows(maxRows) {}
  int StartRow;
  int MaxRows;

  int GetRowIndex() override { return inner_->GetRowIndex() - StartRow + 1; }
  bool GetValueForFileTo(int index, std::string& out) override { return inner_->GetValueForFileTo(index, out); }
  void GotoIndex(int index) override { inner_->GotoIndex(index + StartRow - 1); }
  // Never shows a row outside the window, even to a consumer that did not go to row 1 first (as
  // when the count is unknown) or that reads past the window's count.
  bool HasData() override;
  // -1 when the inner count is unknown and the window has no row limit.
  int GetRecordCount() override;
};

// Owns at most one column reader and replaces it on request.
class TPartColumnDataReaderAdapter {
public:
  TPartColumnDataReader* GetPartColumnReader(TDataReader* inner, const std::vector<std::string>& columnMap);
  TPartColumnDataReader* Current() const { return reader_.get(); }

private:
  std::unique_ptr<TPartColumnDataReader> reader_;
};

}  // namespace pelmora

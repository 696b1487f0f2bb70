#include "read/data_reader.h"

#include <algorithm>
#include <charconv>

#include "platform/error.h"

namespace pelmora {

TDataReader::~TDataReader() = default;

std::string TDataReader::GetDescription() {
  return "DataReader class " + RuntimeClassName(*this) + "\r\n Desc: " + GetSourceDescription();
}

std::string TFilterDataReader::GetDescription() {
  return "FilterDataReader class " + RuntimeClassName(*this) + "\r\n " + inner_->GetDescription();
}

namespace {
// A map entry must be a whole decimal number, as a strict integer conversion demands.
int ParseColumnIndex(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw EPelmoraError("'" + text + "' is not a valid integer value");
  return value;
}
}  // namespace

TPartColumnDataReader::TPartColumnDataReader(TDataReader* inner, std::vector<std::string> columnMap)
    : TFilterDataReader(inner), columnMap_(std::move(columnMap)) {
  innerIndexes_.reserve(columnMap_.size());
  for (const std::string& item : columnMap_) innerIndexes_.push_back(ParseColumnIndex(item));
}

int TPartColumnDataReader::InnerIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(innerIndexes_.size()))
    throw EPelmoraError("TPartColumnDataReader: column index out of range: " + std::to_string(index));
  return innerIndexes_[index];
}

std::string TPartColumnDataReader::GetFieldName(int index) {
  int inner = InnerIndex(index);
  return inner == -1 ? std::string() : inner_->GetFieldName(inner);
}

std::string TPartColumnDataReader::GetValue(int index) {
  int inner = InnerIndex(index);
  return inner == -1 ? std::string() : inner_->GetValue(inner);
}

std::string TPartColumnDataReader::GetValueForFile(int index) {
  int inner = InnerIndex(index);
  return inner == -1 ? std::string() : inner_->GetValueForFile(inner);
}

bool TPartColumnDataReader::GetValueForFileTo(int index, std::string& out) {
  int inner = InnerIndex(index);
  if (inner != -1) return inner_->GetValueForFileTo(inner, out);
  out.clear();
  return true;
}

bool TPartColumnDataReader::IsNull(int index) {
  int inner = InnerIndex(index);
  // A column without a source has no value at all: it reaches the target as NULL.
  return inner == -1 ? true : inner_->IsNull(inner);
}

bool TPartRowDataReader::HasData() {
  if (inner_->GetRowIndex() < StartRow && inner_->HasData()) inner_->GotoIndex(StartRow);
  return inner_->HasData() && (MaxRows <= 0 || GetRowIndex() <= MaxRows);
}

int TPartRowDataReader::GetRecordCount() {
  const int innerCount = inner_->GetRecordCount();
  const bool limited = MaxRows > 0;
  // An inner count that could not be taken (-1) would turn into a window of no rows and drop the
  // whole selection silently; the window then promises MaxRows and the source's end stops earlier.
  if (innerCount < 0) return limited ? MaxRows : -1;
  const int count = std::max(innerCount + 1 - StartRow, 0);
  return limited ? std::min(count, MaxRows) : count;
}

TPartColumnDataReader* TPartColumnDataReaderAdapter::GetPartColumnReader(
    TDataReader* inner, const std::vector<std::string>& columnMap) {
  reader_ = std::make_unique<TPartColumnDataReader>(inner, columnMap);
  return reader_.get();
}

}  // namespace pelmora

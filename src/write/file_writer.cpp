#include "write/file_writer.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "db/field_kind_class.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "read/data_reader.h"
#include "session/table_struct.h"
#include "write/sql_creator.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

std::string TwoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

std::string ExpandFileNameFields(const std::string& pattern, const std::tm& when) {
  if (pattern.find('#') == std::string::npos) return pattern;
  std::string s = ReplaceAllText(pattern, "#yyyy#", std::to_string(when.tm_year + 1900));
  s = ReplaceAllText(s, "#mm#", TwoDigits(when.tm_mon + 1));
  s = ReplaceAllText(s, "#dd#", TwoDigits(when.tm_mday));
  s = ReplaceAllText(s, "#hh#", TwoDigits(when.tm_hour));
  s = ReplaceAllText(s, "#mi#", TwoDigits(when.tm_min));
  return ReplaceAllText(s, "#ss#", TwoDigits(when.tm_sec));
}

void TFileWriter::SetFileName(const std::string& pattern) {
  FileNamePattern = pattern;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  FileName = ExpandFileNameFields(pattern, local);
}

void TFileWriter::InitBySourceTableStruct(TTableStruct* sourceStruct) {
  if (!sourceStruct) return;
  SourceTableName = sourceStruct->Table;
  SourceFieldNames = sourceStruct->SelectedFields;
  SourceFieldKinds.clear();
  for (const auto& [name, kind] : sourceStruct->FieldKinds) SourceFieldKinds[name] = kind;
}

// ---------------------------------------------------------------------------------------------

TFlatFileWriter::~TFlatFileWriter() = default;

void TFlatFileWriter::BeginWrite() {
  CloseFile();
  const fs::path path(FileName);
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (fs::exists(path, ec)) {
    const fs::path bak(FileName + ".bak");
    fs::remove(bak, ec);
    fs::rename(path, bak, ec);
    if (ec)
      throw EPelmoraError("Cannot rename \"" + FileName + "\" to \"" + bak.string() + "\": " + ec.message());
  }
  std::FILE* f = std::fopen(FileName.c_str(), "wb");
  if (!f) throw EPelmoraError("Cannot create file \"" + FileName + "\": " + std::strerror(errno));
  file_.reset(f);
  encoding_ = TextEncodingOf(Encoding);
  const std::string bom = ByteOrderMarkOf(Encoding);
  if (!bom.empty() && std::fwrite(bom.data(), 1, bom.size(), f) != bom.size())
    throw EPelmoraError("Cannot write file \"" + FileName + "\": " + std::strerror(errno));
}

void TFlatFileWriter::EndWrite() { CloseFile(); }

void TFlatFileWriter::CloseFile() {
  if (!file_) return;
  std::FILE* f = file_.release();
  // fclose flushes: a full disk shows up here, and losing it would report a truncated file as
  // written.
  if (std::fclose(f) != 0)
    throw EPelmoraError("Cannot write file \"" + FileName + "\": " + std::strerror(errno));
}

void TFlatFileWriter::WriteText(const std::string& text) {
  if (!file_) throw EPelmoraError("File \"" + FileName + "\" is not open.");
  const std::string bytes = EncodeText(text, encoding_);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
    throw EPelmoraError("Cannot write file \"" + FileName + "\": " + std::strerror(errno));
}

// ---------------------------------------------------------------------------------------------

void TTxtWriter::BeginWrite() {
  TFlatFileWriter::BeginWrite();
  if (!WriteHeader) return;
  std::string header;
  for (size_t i = 0; i < FieldNames.size(); ++i) {
    header += QuoteChar + FieldNames[i] + QuoteChar;
    if (i + 1 < FieldNames.size() || TrailingDelimiter) header += Delimiter;
  }
  WriteText(header + "\r\n");
}

void TTxtWriter::SetValue(int columnIndex, const std::string& value, bool isNull) {
  const auto i = static_cast<size_t>(columnIndex);
  bool asIs = isNull;
  if (!asIs && !QuoteAll && i < SourceFieldNames.size()) {
    auto it = SourceFieldKinds.find(SourceFieldNames[i]);
    asIs = it != SourceFieldKinds.end() && IsNumericFieldKind(it->second);
  }
  if (isNull) {
    // nothing between the delimiters
  } else if (asIs) {
    line_ += value;
  } else {
    std::string v = value;
    if (QuoteChar == "\"") v = ReplaceAll(v, "\"", "\"\"");
    if (FlattenLineBreaks) v = ReplaceAll(ReplaceAll(v, "\r", " "), "\n", "");
    line_ += QuoteChar + v + QuoteChar;
  }
  if (i + 1 < FieldNames.size() || TrailingDelimiter) line_ += Delimiter;
}

void TTxtWriter::WriteRow() { WriteText(line_ + "\r\n"); }

// ---------------------------------------------------------------------------------------------

TSqlWriter::TSqlWriter() : creator_(std::make_unique<TSqlCreator>()) {}
TSqlWriter::~TSqlWriter() = default;

void TSqlWriter::SetTableStruct(TTableStruct* tableStruct) {
  tableStruct_ = tableStruct;
  creator_->SetTableStruct(tableStruct);
  FieldNames = tableStruct ? tableStruct->SelectedFields : std::vector<std::string>{};
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct* sourceStruct) {
  TFileWriter::InitBySourceTableStruct(sourceStruct);
  if (sourceStruct) creator_->UseSourceNumericColumns(*sourceStruct);
}

void TSqlWriter::ReadSourceSample(const TWriterSampleRows& sampleRows) {
  creator_->ReadSourceSample(sampleRows);
}

void TSqlWriter::BeginWrite() {
  TFlatFileWriter::BeginWrite();
  if (tableStruct_ && LowerCase(tableStruct_->LoadType) == "replace")
    WriteText(creator_->GetDeleteSql() + ";\r\n");
  template_ = creator_->GetWriteSql() + ";\r\n";
}

void TSqlWriter::SetValue(int columnIndex, const std::string& value, bool isNull) {
  rowSql_ = creator_->SubstituteValue(rowSql_, columnIndex, value, isNull);
}

void TSqlWriter::WriteRow() { WriteText(rowSql_); }

// ---------------------------------------------------------------------------------------------

TBadFileCreator::TBadFileCreator() : writer_(std::make_unique<TTxtWriter>()) {
  writer_->SetEncoding("UTF-8 + BOM");
}

TBadFileCreator::~TBadFileCreator() {
  try {
    Finish();
  } catch (...) {
  }
}

void TBadFileCreator::SetReader(TDataReader* reader) {
  reader_ = reader;
  if (!reader) return;
  fileName_ = reader->GetBadFileName();
  writer_->SetDelimiter(",");
  writer_->SetQuoteChar('"');
  writer_->SetWriteHeader(reader->GetHeaderFlag());
  columnCount_ = reader->GetFieldCount();
  std::vector<std::string> names;
  for (int i = 0; i < columnCount_; ++i) names.push_back(reader->GetFieldName(i));
  writer_->SetFieldNames(names);
  writer_->SetSourceFieldNames(names);
}

namespace {

// The write test of the rejected-rows file. It opens for appending and writes nothing, so a
// file left by an earlier run keeps its rows until BeginWrite turns it into the ".bak" copy; a
// file the test created is removed again.
bool CanWriteFile(const std::string& name) {
  std::error_code ec;
  const fs::path path(name);
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const bool existed = fs::exists(path, ec);
  bool ok = false;
  {
    std::ofstream out(name, std::ios::binary | std::ios::app);
    ok = static_cast<bool>(out);
  }
  if (ok && !existed) fs::remove(path, ec);
  return ok;
}

}  // namespace

void TBadFileCreator::AddRow() {
  if (!reader_) return;
  auto* log = TLog::GetLogger();
  if (!fileOpen_) {
    try {
      hasRows_ = false;
      if (!CanWriteFile(fileName_)) {
        const std::string folder = DocumentsFolder() + "/Pelmora/";
        std::error_code ec;
        fs::create_directories(folder, ec);
        fileName_ = folder + fs::path(fileName_).filename().string();
      }
      writer_->SetFileName(fileName_);
      writer_->BeginWrite();
      fileOpen_ = true;
    } catch (const std::exception& e) {
      log->Debug(std::string("Create bad file error: ") + e.what());
      return;
    }
  }
  try {
    writer_->BeginRow();
    for (int i = 0; i < columnCount_; ++i) writer_->SetValue(i, reader_->GetValue(i), reader_->IsNull(i));
    writer_->WriteRow();
    hasRows_ = true;
  } catch (const std::exception& e) {
    log->Debug(std::string("Write bad file error: ") + e.what());
  }
}

void TBadFileCreator::Finish() {
  if (fileOpen_) {
    try {
      writer_->EndWrite();
    } catch (const std::exception& e) {
      TLog::GetLogger()->Debug(std::string("Close bad file error: ") + e.what());
    }
    fileOpen_ = false;
  }
  if (!hasRows_ && !fileName_.empty()) {
    std::error_code ec;
    fs::remove(writer_->FileName.empty() ? fileName_ : writer_->FileName, ec);
  }
}

}  // namespace pelmora

#include "write/file_writer.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/dialect_helper.h"
#include "db/field_kind_class.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "read/data_reader.h"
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
  created_ = false;
  const fs::path path(FileName);
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  if (TakeFreeName) {
    OpenFreeName();
  } else {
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
    created_ = true;
  }
  encoding_ = TextEncodingOf(Encoding);
  const std::string bom = ByteOrderMarkOf(Encoding);
  if (!bom.empty() && std::fwrite(bom.data(), 1, bom.size(), file_.get()) != bom.size())
    throw EPelmoraError("Cannot write file \"" + FileName + "\": " + std::strerror(errno));
}

namespace {

[[noreturn]] void RaiseCannotCreate(const std::string& name, int error) {
  throw EPelmoraError("Cannot create file \"" + name + "\": " + std::strerror(error));
}

// "name_2.csv" for "name.csv" and n = 2.
std::string NumberedFileName(const std::string& name, int n) {
  const fs::path path(name);
  const std::string numbered = path.stem().string() + "_" + std::to_string(n) + path.extension().string();
  return path.has_parent_path() ? (path.parent_path() / numbered).string() : numbered;
}

// Opens name for writing under an exclusive lock. False when another holder has the lock. A file
// with content left by an earlier run becomes the ".bak" copy first; it is renamed while locked,
// so a writer that opened it meanwhile notices that the name moved on and tries again.
bool TakeUnlessHeld(const std::string& name, int& fd, bool& created) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    created = true;
    int f = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (f < 0) {
      if (errno != EEXIST) RaiseCannotCreate(name, errno);
      created = false;
      // Still creating: the name may be a link to a file not made yet, or gone just now.
      f = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      if (f < 0) RaiseCannotCreate(name, errno);
    }
    // A file system without locks (ENOLCK, EINVAL) is written unlocked rather than not at all.
    if (::flock(f, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(f);
      return false;
    }
    struct stat held{};
    struct stat named{};
    if (::fstat(f, &held) != 0 || ::stat(name.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino) {
      ::close(f);  // removed or replaced by the holder between our open and our lock
      continue;
    }
    if (!created && S_ISREG(held.st_mode) && held.st_size > 0) {
      const std::string bak = name + ".bak";
      std::error_code ec;
      fs::remove(bak, ec);
      if (::rename(name.c_str(), bak.c_str()) != 0) {
        const int error = errno;
        ::close(f);
        throw EPelmoraError("Cannot rename \"" + name + "\" to \"" + bak + "\": " + std::strerror(error));
      }
      ::close(f);
      continue;
    }
    fd = f;
    return true;
  }
  throw EPelmoraError("Cannot create file \"" + name + "\": it keeps being replaced");
}

// The names taken with TakeFreeName while a run scope lives, as absolute paths.
struct TRunNames {
  std::mutex lock;
  int depth = 0;
  std::set<std::string> taken;
};

TRunNames& RunNames() {
  static TRunNames names;
  return names;
}

std::string RunNameKey(const std::string& name) {
  std::error_code ec;
  const fs::path path = fs::absolute(name, ec);
  return (ec ? fs::path(name) : path).lexically_normal().string();
}

bool TakenInRun(const std::string& name) {
  TRunNames& names = RunNames();
  std::lock_guard<std::mutex> guard(names.lock);
  return names.taken.count(RunNameKey(name)) > 0;
}

void MarkTakenInRun(const std::string& name, bool taken) {
  TRunNames& names = RunNames();
  std::lock_guard<std::mutex> guard(names.lock);
  if (!taken)
    names.taken.erase(RunNameKey(name));
  else if (names.depth > 0)
    names.taken.insert(RunNameKey(name));
}

}  // namespace

TFileRunScope::TFileRunScope() {
  TRunNames& names = RunNames();
  std::lock_guard<std::mutex> guard(names.lock);
  if (names.depth++ == 0) names.taken.clear();
}

TFileRunScope::~TFileRunScope() {
  TRunNames& names = RunNames();
  std::lock_guard<std::mutex> guard(names.lock);
  if (--names.depth == 0) names.taken.clear();
}

void TFlatFileWriter::OpenFreeName() {
  const std::string wanted = FileName;
  for (int n = 1; n <= 1000; ++n) {
    const std::string name = n == 1 ? wanted : NumberedFileName(wanted, n);
    // A file this run wrote keeps its rows: the next number instead of moving it aside.
    if (TakenInRun(name)) continue;
    int fd = -1;
    bool created = false;
    if (!TakeUnlessHeld(name, fd, created)) continue;
    MarkTakenInRun(name, true);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
      const int error = errno;
      ::close(fd);
      RaiseCannotCreate(name, error);
    }
    file_.reset(f);
    FileName = name;
    created_ = created;
    return;
  }
  throw EPelmoraError("Cannot create file \"" + wanted + "\": all its numbered names are in use");
}

void TFlatFileWriter::EndWrite() { CloseFile(); }

void TFlatFileWriter::Flush() {
  if (file_ && std::fflush(file_.get()) != 0)
    throw EPelmoraError("Cannot write file \"" + FileName + "\": " + std::strerror(errno));
}

long long TFlatFileWriter::FlushedSize() {
  Flush();
  const off_t size = file_ ? ::ftello(file_.get()) : 0;
  if (size < 0) throw EPelmoraError("Cannot write file \"" + FileName + "\": " + std::strerror(errno));
  return size;
}

void TFlatFileWriter::TruncateTo(long long size) {
  if (!file_) return;
  std::FILE* f = file_.get();
  __fpurge(f);  // what did not reach the file never will
  std::clearerr(f);
  struct stat st{};
  if (::fstat(::fileno(f), &st) == 0 && !S_ISREG(st.st_mode)) return;  // a device keeps nothing to cut
  if (::ftruncate(::fileno(f), static_cast<off_t>(size)) != 0 || ::fseeko(f, static_cast<off_t>(size), SEEK_SET) != 0)
    throw EPelmoraError("Cannot write file \"" + FileName + "\": " + std::strerror(errno));
}

void TFlatFileWriter::DiscardFile() {
  if (!file_) return;
  // Removed before the lock goes with the close: no other writer can have taken it meanwhile.
  std::error_code ec;
  fs::remove(FileName, ec);
  file_.reset();
  if (TakeFreeName) MarkTakenInRun(FileName, false);  // nothing of it stays: the name is free again
}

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
  // The settings the literals below are written for come first: under other settings of the
  // session that runs the file, a backslash in a value would end its literal early.
  if (TDBHelper* helper = creator_->Helper())
    WriteText(helper->GetScriptSettings(TextEncodingOf(Encoding) == TTextEncoding::Utf8));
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

void TBadFileCreator::StartCreate() {
  hasRows_ = false;
  failed_ = false;
}

void TBadFileCreator::Fail(const std::string& prefix, const std::string& reason) {
  failed_ = true;
  const std::string message = prefix + reason;
  TLog::GetLogger()->Error(message);
  // The command-line log and the terminal: the person running the job must see it.
  TLog::GetLogger("cmdline")->Error(message);
  throw EPelmoraError(message);
}

void TBadFileCreator::Open() {
  hasRows_ = false;
  writer_->TakeFreeName = true;
  try {
    writer_->SetFileName(fileName_);
    writer_->BeginWrite();
  } catch (const std::exception& first) {
    // A file that cannot be made where the reader wants it goes to the documents folder.
    std::string folder = DocumentsFolder() + "/Pelmora";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string fallback = folder + "/" + fs::path(fileName_).filename().string();
    if (fs::path(fallback).lexically_normal() == fs::path(fileName_).lexically_normal())
      Fail("Create bad file error: ", first.what());
    TLog::GetLogger()->Debug(std::string("Create bad file error: ") + first.what());
    try {
      writer_->SetFileName(fallback);
      writer_->BeginWrite();
    } catch (const std::exception& e) {
      Fail("Create bad file error: ", e.what());
    }
  }
  fileName_ = writer_->FileName;
  fileOpen_ = true;
  try {
    keptSize_ = writer_->FlushedSize();  // the byte-order mark on disk: a full disk shows here
  } catch (const std::exception& e) {
    Fail("Write bad file error: ", e.what());
  }
}

void TBadFileCreator::AddRow() {
  if (!reader_) return;
  std::vector<std::string> values(columnCount_);
  std::vector<char> nulls(columnCount_, 0);
  try {
    for (int i = 0; i < columnCount_; ++i) {
      values[i] = reader_->GetValue(i);
      nulls[i] = reader_->IsNull(i) ? 1 : 0;
    }
  } catch (const std::exception& e) {
    Fail("Write bad file error: ", e.what());
  }
  AddRow(values, nulls);
}

void TBadFileCreator::AddRow(const std::vector<std::string>& values, const std::vector<char>& nulls) {
  if (!reader_) return;
  if (failed_) throw EPelmoraError("Write bad file error: the file failed before");
  if (!fileOpen_) Open();
  try {
    writer_->BeginRow();
    static const std::string kNoValue;
    for (int i = 0; i < columnCount_; ++i) {
      const bool isNull = i < static_cast<int>(nulls.size()) && nulls[i] != 0;
      writer_->SetValue(i, i < static_cast<int>(values.size()) ? values[i] : kNoValue, isNull);
    }
    writer_->WriteRow();
    // Each row on disk before the run goes on: a full disk fails this row, not a later close.
    keptSize_ = writer_->FlushedSize();
    hasRows_ = true;
  } catch (const std::exception& e) {
    // The file ends with the last row written whole; the item stops on the failure.
    try {
      writer_->TruncateTo(keptSize_);
    } catch (const std::exception& cut) {
      TLog::GetLogger()->Error(std::string("Write bad file error: ") + cut.what());
    }
    Fail("Write bad file error: ", e.what());
  }
}

void TBadFileCreator::Finish() {
  if (!fileOpen_) return;
  fileOpen_ = false;
  // A file this item made without a row in it is not kept; a file that failed keeps the rows
  // that reached it whole.
  if (!hasRows_ && writer_->CreatedFile()) {
    writer_->DiscardFile();
    return;
  }
  try {
    writer_->EndWrite();
  } catch (const std::exception& e) {
    if (failed_) return;  // the failure that made the file incomplete was reported already
    Fail("Close bad file error: ", e.what());
  }
}

}  // namespace pelmora

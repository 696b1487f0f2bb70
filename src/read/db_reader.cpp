#include "read/db_reader.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "db/db_kind.h"
#include "db/dialect_helper.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/global_store.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/uni_query.h"
#include "platform/uni_script.h"

namespace pelmora {

// ---------------------------------------------------------------------------------------------
// TDBReader

std::string TDBReader::GetSourceDescription() {
  if (SourceType != "Table") return "From Query: " + Sql;
  if (!SchemaName.empty()) return "From Table: " + SchemaName + "." + TableName;
  return "From Table: " + TableName;
}

std::string TDBReader::GetBadFileName() {
  std::string folder = DocumentsFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += "Pelmora/";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The table name is the source's to choose ("../../x", "a/b"): it must not leave the folder.
  return folder + FileNamePart(LowerCase(TableName)) + "_bad.csv";
}

// ---------------------------------------------------------------------------------------------
// Value texts

namespace {

// The "%.Nd" of printf written by hand (at least n digits, a minus sign before them): these
// run once per date value read, where snprintf showed in profiles.
void PutPadded(std::string& out, long long value, int n) {
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  unsigned long long u = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (end - p < n) *--p = '0';
  if (value < 0) out += '-';
  out.append(p, end);
}

// A fraction keeps its digits: milliseconds as three digits, anything finer as six, so 5 ms
// reads back as 5 ms (".005") and never as 500 ms.
void AppendFraction(std::string& out, int microsecond) {
  if (microsecond % 1000 == 0)
    PutPadded(out, microsecond / 1000, 3);
  else
    PutPadded(out, microsecond, 6);
}

// "yyyy-mm-dd" and "hh:nn:ss": a first part of the given width, then two of two digits.
void AppendParts(std::string& out, int first, int firstWidth, char separator, int second, int third) {
  PutPadded(out, first, firstWidth);
  out += separator;
  PutPadded(out, second, 2);
  out += separator;
  PutPadded(out, third, 2);
}

void AppendDate(std::string& out, const TDateTimeValue& v) { AppendParts(out, v.Year, 4, '-', v.Month, v.Day); }
void AppendTime(std::string& out, const TDateTimeValue& v) { AppendParts(out, v.Hour, 2, ':', v.Minute, v.Second); }

void AppendOffset(std::string& out, int offsetMinutes) {
  char buf[32];
  int hours = offsetMinutes / 60;
  int minutes = std::abs(offsetMinutes % 60);
  if (offsetMinutes < 0 && hours == 0)
    std::snprintf(buf, sizeof buf, "-00:%.2d", minutes);
  else
    std::snprintf(buf, sizeof buf, "%.2d:%.2d", hours, minutes);
  out += buf;
}

}  // namespace

namespace {

// An integer or a decimal number, as a stored number reads as text.
bool IsNumberText(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else if ((t[i] == 'e' || t[i] == 'E') && digits) {
      size_t j = i + 1;
      if (j < t.size() && (t[j] == '-' || t[j] == '+')) ++j;
      if (j == t.size()) return false;
      for (; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') return false;
      return true;
    } else {
      return false;
    }
  }
  return digits;
}

std::string NumberText(double number) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, number);
  return std::string(buf, r.ptr);
}

}  // namespace

bool FieldValueTextTo(const TUniField& field, bool dateTimeAsText, std::string& out, TStoredNumberNote* note) {
  // A NULL reads as the empty text in every branch, so only an empty text needs asking whether
  // it is NULL: one engine call less per value.
  switch (field.DataType()) {
    case ftBytes:
    case ftVarBytes:
      out = HexText(field.AsBytes());
      break;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftTimeStampOffset: {
      TDateTimeValue v;
      // A stored text that is no date-time is delivered as it is, never dropped.
      if (!dateTimeAsText || !field.GetDateTime(v)) {
        field.AsStringTo(out);
        // A number with no one reading as a date is not guessed at (it could be a year, a count
        // of days or seconds, a placeholder): its row is refused, with the number kept.
        if (note && field.DataType() != ftTime && IsNumberText(out))
          throw EValueRefused("The number " + out + " in date column \"" + field.FieldName() +
                                  "\" is no date: a number is read as a date only in a form with one reading "
                                  "(yyyymmdd, yyyymmddhhmmss, Unix time in seconds or milliseconds, a Julian "
                                  "day number with a fraction).",
                              out);
        break;
      }
      if (note && v.NumberForm) {
        note->Form = v.NumberForm;
        note->Number = v.StoredNumber;
      }
      out.clear();
      const TFieldType kind = field.DataType();
      if (kind == ftTime) {
        AppendTime(out, v);
        return false;
      }
      AppendDate(out, v);
      if (kind == ftDate) return false;
      out += ' ';
      AppendTime(out, v);
      if (kind == ftDateTime && v.Microsecond == 0) return false;
      out += '.';
      if (v.Microsecond == 0)
        out += '0';
      else
        AppendFraction(out, v.Microsecond);
      if (kind == ftTimeStampOffset) {
        out += ' ';
        AppendOffset(out, v.OffsetMinutes);
      }
      return false;
    }
    default:
      field.AsStringTo(out);
  }
  return out.empty() && field.IsNull();
}

std::string FieldValueText(const TUniField& field, bool dateTimeAsText) {
  std::string text;
  FieldValueTextTo(field, dateTimeAsText, text);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Read buffer

namespace {
std::mutex gReadBufferLock;
int gReadBuffer = 0;  // 0: not read yet

int LoadReadBuffer() {
  int buffer = 50;
  std::string file = AppDataDir("Pelmora") + "config.ini";
  if (std::filesystem::exists(file)) {
    TIniFile ini(file);
    buffer = ini.ReadInteger("DBRead", "ReadBuffer", 50);
    if (buffer == 50) buffer = ini.ReadInteger("Unload", "ReadBuffer", 50);
  }
  return buffer;
}
}  // namespace

int ReadBufferSetting() {
  std::lock_guard<std::mutex> lock(gReadBufferLock);
  if (gReadBuffer == 0) gReadBuffer = LoadReadBuffer();
  return gReadBuffer;
}

void ReloadReadBufferSetting() {
  std::lock_guard<std::mutex> lock(gReadBufferLock);
  gReadBuffer = LoadReadBuffer();
}

// ---------------------------------------------------------------------------------------------
// TUniDBReader

namespace {
constexpr int kFullReadFetchRows = 50;
}

TUniDBReader::TUniDBReader() {
  query_ = NewQuery(true);
  script_ = std::make_unique<TUniScript>();
  script_->SetDataSet(query_.get());
  script_->OnError = [](const EDatabaseError& error, const std::string& sql, TErrorAction& action) {
    TLog::GetLogger()->Debug("Script Error: " + sql + "\r\n" + error.DBMessage());
    TLog::GetLogger("cmdline")->Error("Run sql error: " + sql + "\r\n" + error.DBMessage());
    action = eaFail;
  };
}

TUniDBReader::~TUniDBReader() {
  if (query_) query_->Close();
}

std::unique_ptr<TUniQuery> TUniDBReader::NewQuery(bool recordCounting) const {
  auto query = std::make_unique<TUniQuery>(connection_);
  query->SetTrimFixedChar(false);
  query->SetUniDirectional(true);
  query->SetFetchRows(kFullReadFetchRows);
  query->SetQueryRecCount(recordCounting);
  query->SpecificOptions().SetValue("FetchAll", "False");
  // A transfer and its previews never change their source.
  query->SpecificOptions().SetValue("ReadOnly", "True");
  return query;
}

void TUniDBReader::SetConnection(TUniConnection* connection) {
  connection_ = connection;
  query_->SetConnection(connection);
  script_->SetConnection(connection);
  query_->SpecificOptions().SetValue("FetchAll", "False");
  query_->SetQueryRecCount(true);
  helper_ = TRttiUtil::CreateAs<TDBHelper>(KindClassName(connection->ProviderName(), "DBHelper"), "TDBHelper");
}

void TUniDBReader::SetFetchRows(int count) { query_->SetFetchRows(count); }
int TUniDBReader::GetFetchRows() { return query_->FetchRows(); }

void TUniDBReader::FillFieldNames() {
  if (!FieldNames.empty() || !query_->Active()) return;
  for (int i = 0; i < query_->FieldCount(); ++i) FieldNames.push_back(query_->Fields(i).FieldName());
}

void TUniDBReader::Open() {
  TLogger* log = TLog::GetLogger();
  log->Debug("TUniDBReader.Open");
  log->Debug(Sql);
  if (!connection_) throw EPelmoraError("TUniDBReader.Open: no connection");
  bool recordCounting = query_->QueryRecCount();
  query_->Close();
  query_ = NewQuery(recordCounting);
  script_->SetDataSet(query_.get());
  std::string lower = LowerCase(Sql);
  query_->SetUniDirectional(lower.find("declare ") == std::string::npos);
  query_->SetQueryRecCount(lower.find(" pivot") == std::string::npos &&
                           lower.find(" unpivot") == std::string::npos);
  // Every statement of a script would run, the rows coming from the last one: a source query is
  // one statement, refused before anything runs when it holds more.
  if (SplitSqlScript(Sql).size() > 1)
    throw EDatabaseError("Only one statement can be run at a time: a source query is a single statement", {}, Sql);
  script_->SetSQL(Sql);
  script_->Execute();
  FillFieldNames();
  CountRecords();
  RowIndex = 1;
}

void TUniDBReader::CountRecords() {
  bool useQueryCount = helper_ ? helper_->CanUseRecordCount(connection_, Sql) : true;
  if (useQueryCount) {
    try {
      RecordCount = query_->Active() ? static_cast<int>(query_->RecordCount()) : 0;
      return;
    } catch (const std::exception&) {
      // falls back to a count statement below
    }
  }
  std::string countSql = "select count(1) from (" + Sql + ") a";
  try {
    TUniQuery count(connection_);
    count.SpecificOptions().SetValue("ReadOnly", "True");
    count.SetSQL(countSql);
    count.Open();
    RecordCount = static_cast<int>(count.Fields(0).AsLargeInt());
  } catch (const std::exception& e) {
    TLog::GetLogger()->Debug("count query error: " + countSql + "\r\n" + e.what());
    RecordCount = -1;
  }
}

void TUniDBReader::OpenFirst(int count) {
  if (SourceType != "Table") {
    Open();
    return;
  }
  if (!connection_) throw EPelmoraError("TUniDBReader.OpenFirst: no connection");
  Sql = helper_->AddLimit(Sql, count);
  TLogger* log = TLog::GetLogger();
  log->Debug("TUniDBReader.OpenFirst");
  log->Debug(Sql);
  query_->Close();
  query_->SetUniDirectional(true);
  query_->SetSQL(Sql);
  try {
    query_->Open();
  } catch (const std::exception& e) {
    if (Trim(e.what()) == "Invalid expression") {
      try {
        query_->Open();
      } catch (const std::exception&) {
      }
    }
    // A sample that cannot be read leaves the reader without rows; the full read reports why.
  }
  FillFieldNames();
  CountRecords();
  RowIndex = 1;
}

void TUniDBReader::GotoIndex(int index) {
  TLog::GetLogger()->Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(index) +
                           ", self index: " + std::to_string(RowIndex) +
                           ", RecNo: " + std::to_string(query_ ? query_->RecNo() : 0));
  if (index == 1 && RowIndex != 1) {
    if (!query_) throw EPelmoraError("Query is nil");
    if (!query_->Active()) throw EPelmoraError("Query is not active");
    if (query_->Eof()) throw EPelmoraError("Query is end");
  }
  while (RowIndex < index && HasData()) Next();
}

bool TUniDBReader::HasData() { return query_ && query_->Active() && !query_->Eof(); }

void TUniDBReader::Next() {
  ++RowIndex;
  query_->Next();
}

void TUniDBReader::Close() {
  FieldNames.clear();
  if (query_) query_->Close();
  RecordCount = 0;
}

TUniField& TUniDBReader::Field(int index) {
  if (!query_->Active() || index < 0 || index >= query_->FieldCount())
    throw EPelmoraError("TUniDBReader: no column " + std::to_string(index));
  return query_->Fields(index);
}

std::string TUniDBReader::GetFieldName(int index) { return Field(index).FieldName(); }

// The application publishes the flag at start-up; without an application object (tools, tests)
// readers behave as the product's application asks them to, with fixed date-time texts.
bool ReadsDateTimeAsText() {
  const TGlobalStore& store = GlobalStore();
  return store.App ? store.DateTimeAsText : true;
}

std::string TUniDBReader::GetValue(int index) { return FieldValueText(Field(index), ReadsDateTimeAsText()); }

bool TUniDBReader::GetValueForFileTo(int index, std::string& out) {
  TStoredNumberNote note;
  const bool isNull = FieldValueTextTo(Field(index), ReadsDateTimeAsText(), out, &note);
  if (note.Form) NoteNumberRead(index, note, out);
  return isNull;
}

std::string TUniDBReader::GetValueForFile(int index) {
  std::string text;
  GetValueForFileTo(index, text);
  return text;
}

namespace {
// Numbers read as dates that a column lists in the log one by one; the rest are counted.
constexpr size_t kListedNumbers = 20;
}  // namespace

void TUniDBReader::NoteNumberRead(int index, const TStoredNumberNote& note, const std::string& text) {
  std::lock_guard<std::mutex> lock(notesLock_);
  TNumberNotes& notes = numberNotes_[index];
  ++notes.Count;
  if (notes.Lines.size() < kListedNumbers)
    notes.Lines.push_back("Column \"" + Field(index).FieldName() + "\", row " + std::to_string(RowIndex) +
                          ": number " + NumberText(note.Number) + " read as " + text + " (" + note.Form + ")");
}

std::vector<std::string> TUniDBReader::TakeReadNotes() {
  std::map<int, TNumberNotes> notes;
  {
    std::lock_guard<std::mutex> lock(notesLock_);
    notes.swap(numberNotes_);
  }
  std::vector<std::string> lines;
  for (auto& [index, column] : notes) {
    for (std::string& line : column.Lines) lines.push_back(std::move(line));
    const long long more = column.Count - static_cast<long long>(kListedNumbers);
    if (more > 0)
      lines.push_back("Column \"" + (index < static_cast<int>(FieldNames.size()) ? FieldNames[index] : std::string()) +
                      "\": " + std::to_string(more) + " more numbers read as dates the same way.");
  }
  return lines;
}

bool TUniDBReader::IsNull(int index) { return Field(index).IsNull(); }

}  // namespace pelmora

#pragma once
// Database readers: TDBReader keeps what a database source is (a table or a query statement);
// TUniDBReader reads it through the data-access layer, forward only, every value as text.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "read/data_reader.h"

namespace pelmora {

class TUniConnection;
class TUniQuery;
class TUniScript;
class TUniField;
class TDBHelper;

// What reading a date value found about a number stored in its place (see number_date.h).
struct TStoredNumberNote {
  const char* Form = nullptr;  // the number was read as a date in this form
  double Number = 0;           // the number as stored
};

class TDBReader : public TDataReader {
public:
  std::string SourceType;  // "Table" or "Query"
  std::string Sql;
  std::string SchemaName;
  std::string TableName;
  int RecordCount = 0;  // -1 when counting failed
  std::vector<std::string> FieldNames;

  int GetRecordCount() override { return RecordCount; }
  int GetFieldCount() override { return static_cast<int>(FieldNames.size()); }
  std::string GetSourceDescription() override;
  // The documents folder + "/Pelmora/" (created when missing) + the lower-cased table made fit to
  // be a file name (FileNamePart) + "_bad.csv".
  std::string GetBadFileName() override;
  virtual void SetFetchRows(int count) = 0;
  virtual int GetFetchRows() = 0;
};

class TUniDBReader : public TDBReader {
public:
  TUniDBReader();
  ~TUniDBReader() override;

  void SetConnection(TUniConnection* connection);
  void SetFetchRows(int count) override;
  int GetFetchRows() override;

  void Open() override;
  void Close() override;
  void OpenFirst(int count) override;
  void GotoIndex(int index) override;
  bool HasData() override;
  void Next() override;
  std::string GetFieldName(int index) override;
  std::string GetValue(int index) override;
  bool IsNull(int index) override;
  // The row path: a number in a date column that is no date raises EValueRefused, and each
  // number read as a date is noted for TakeReadNotes. GetValue (samples, previews) delivers such a
  // number as it is stored.
  std::string GetValueForFile(int index) override;
  bool GetValueForFileTo(int index, std::string& out) override;
  std::vector<std::string> TakeReadNotes() override;
  virtual void CountRecords();

private:
  // Numbers read as dates in one column: how many, and the first ones as log lines.
  struct TNumberNotes {
    long long Count = 0;
    std::vector<std::string> Lines;
  };
  void NoteNumberRead(int index, const TStoredNumberNote& note, const std::string& text);
  std::mutex notesLock_;
  std::map<int, TNumberNotes> numberNotes_;

  std::unique_ptr<TUniQuery> NewQuery(bool recordCounting) const;
  void FillFieldNames();
  TUniField& Field(int index);

  TUniConnection* connection_ = nullptr;  // not owned
  std::unique_ptr<TUniQuery> query_;
  std::unique_ptr<TUniScript> script_;
  std::unique_ptr<TDBHelper> helper_;
};

// Whether readers give date-time values as fixed-format text: the global store's DateTimeAsText
// while an application object exists, true otherwise.
bool ReadsDateTimeAsText();

// Text of a field's current value by its field kind: bytes as upper-case hexadecimal, dates and
// times in fixed formats (when dateTimeAsText), everything else in the field's own text form.
std::string FieldValueText(const TUniField& field, bool dateTimeAsText);
// The same written into out (reusing its capacity); returns whether the value is NULL. With a note,
// a number in a date column that is no date raises EValueRefused (out holds the number), and a
// number read as a date is described in the note.
bool FieldValueTextTo(const TUniField& field, bool dateTimeAsText, std::string& out,
                      TStoredNumberNote* note = nullptr);

// The read buffer of "config.ini" ([DBRead] ReadBuffer, else [Unload] ReadBuffer; 50 by default),
// read once per process.
int ReadBufferSetting();
// Re-reads the setting (tests and a changed file).
void ReloadReadBufferSetting();

}  // namespace pelmora

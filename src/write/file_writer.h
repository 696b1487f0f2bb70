#pragma once
// File writers: the rejected-rows CSV file and the SQL script file that stands in for the
// target database.
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/field_type.h"
#include "platform/strings.h"
#include "write/data_writer.h"
#include "write/text_encoding.h"

namespace pelmora {

class TDataReader;
class TSqlCreator;

class TFileWriter : public TDataWriter {
public:
  // The pattern's "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#" and "#ss#" fields (any case) are
  // filled with the current local date and time.
  void SetFileName(const std::string& pattern);
  void SetEncoding(const std::string& name) { Encoding = name; }
  void SetFieldNames(const std::vector<std::string>& names) { FieldNames = names; }

  std::vector<std::string> GetFieldNames() const override { return FieldNames; }
  std::string GetDescription() const override { return "To File: " + FileName; }
  void InitBySourceTableStruct(TTableStruct* sourceStruct) override;

  std::string Encoding;
  std::string FileNamePattern;
  std::string FileName;

protected:
  std::vector<std::string> FieldNames;
  std::vector<std::string> SourceFieldNames;
  std::map<std::string, TFieldType, TextLess> SourceFieldKinds;
  std::string SourceTableName;
};

// Fills the date and time fields of a file name pattern with the given local time.
std::string ExpandFileNameFields(const std::string& pattern, const std::tm& when);

class TFlatFileWriter : public TFileWriter {
public:
  ~TFlatFileWriter() override;
  // Creates missing folders, renames an existing file to FileName + ".bak" (replacing an older
  // backup), creates the file and writes the encoding's byte-order mark.
  void BeginWrite() override;
  void EndWrite() override;
  // Raises when the written text cannot be handed to the system (a full disk shows here).
  void Flush();
  // The length of the file as far as it was written and flushed.
  long long FlushedSize();
  // Takes back everything after size: the file is cut there and text not flushed yet is dropped,
  // so a line that did not fit leaves nothing half-written behind. Raises when it cannot.
  void TruncateTo(long long size);
  // Removes the file while it is still held, then closes it.
  void DiscardFile();
  // Whether BeginWrite created the file (rather than writing into one that was there, empty).
  bool CreatedFile() const { return created_; }

  // BeginWrite takes FileName only when no other open writer with this flag holds it, and
  // otherwise the first free numbered name ("name_2.csv", "name_3.csv", ...); FileName becomes
  // the name taken. The hold is an advisory lock that lasts until the file is closed, so it also
  // keeps runs of other processes apart and dies with a crashed one. Within a run (TFileRunScope)
  // a name taken once stays taken after its file is closed.
  bool TakeFreeName = false;

protected:
  // Writes UTF-8 text in the file's encoding.
  void WriteText(const std::string& text);
  void CloseFile();

private:
  void OpenFreeName();
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;
  TTextEncoding encoding_ = TTextEncoding::Utf8;
  bool created_ = false;
};

// One run of the program's work (a session, a workspace of sessions) while the outermost scope
// lives. The files a run writes with TakeFreeName are never moved aside by the same run: a later
// item or session that wants the name of one of them (another table whose name reads the same as
// a file name, the same table of another session) takes the next numbered name.
class TFileRunScope {
public:
  TFileRunScope();
  ~TFileRunScope();
  TFileRunScope(const TFileRunScope&) = delete;
  TFileRunScope& operator=(const TFileRunScope&) = delete;
};

class TTxtWriter : public TFlatFileWriter {
public:
  using TDataWriter::SetValue;
  void SetDelimiter(const std::string& text) { Delimiter = text; }
  void SetQuoteChar(char c) { QuoteChar = std::string(1, c); }
  void SetWriteHeader(bool flag) { WriteHeader = flag; }
  void SetSourceFieldNames(const std::vector<std::string>& names) { SourceFieldNames = names; }

  void BeginWrite() override;
  void BeginRow() override { line_.clear(); }
  // A NULL is written as an empty field without quotes, so it stays apart from an empty text
  // (written as two quote characters).
  void SetValue(int columnIndex, const std::string& value, bool isNull) override;
  void WriteRow() override;

  std::string Delimiter = ",";
  std::string QuoteChar = "\"";
  bool QuoteAll = true;
  bool FlattenLineBreaks = true;
  bool WriteHeader = false;
  bool TrailingDelimiter = false;

private:
  std::string line_;
};

class TSqlWriter : public TFlatFileWriter {
public:
  using TDataWriter::SetValue;
  TSqlWriter();
  ~TSqlWriter() override;

  void SetTableStruct(TTableStruct* tableStruct);
  TSqlCreator* SqlCreator() const { return creator_.get(); }

  bool NeedsSourceTableStruct() const override { return true; }
  void InitBySourceTableStruct(TTableStruct* sourceStruct) override;
  bool NeedsSourceSample() const override { return true; }
  void ReadSourceSample(const TWriterSampleRows& sampleRows) override;
  void BeginWrite() override;
  void BeginRow() override { rowSql_ = template_; }
  void SetValue(int columnIndex, const std::string& value, bool isNull) override;
  void WriteRow() override;

private:
  std::unique_ptr<TSqlCreator> creator_;
  TTableStruct* tableStruct_ = nullptr;
  std::string template_;
  std::string rowSql_;
};

// Collects the source rows that could not be written into "<table>_bad.csv". The file exists
// only when at least one row was added. Rows that cannot be kept are never dropped quietly: a
// failure to create, write or close the file is logged at error level and raised, so the item
// fails. A name held by a run still writing gets a numbered name; FileName tells the name used.
class TBadFileCreator {
public:
  TBadFileCreator();
  ~TBadFileCreator();

  void SetReader(TDataReader* reader);
  void StartCreate();
  // Adds the reader's current row; the row is on disk when this returns.
  void AddRow();
  // Adds a row read earlier: its values as the reader gave them (a NULL flagged in nulls).
  void AddRow(const std::vector<std::string>& values, const std::vector<char>& nulls);
  // Closes the file; an empty file this item created is removed. Raises when closing fails
  // (unless an earlier failure of the file was raised already).
  void Finish();
  bool IsOpen() const { return fileOpen_; }
  bool HasRows() const { return hasRows_; }
  const std::string& FileName() const { return fileName_; }
  // Overrides the name SetReader takes from the reader (before the first AddRow).
  void SetFileName(const std::string& name) { fileName_ = name; }

private:
  void Open();
  // Logs prefix + reason at error level and raises it.
  [[noreturn]] void Fail(const std::string& prefix, const std::string& reason);

  std::unique_ptr<TTxtWriter> writer_;
  TDataReader* reader_ = nullptr;
  int columnCount_ = 0;
  std::string fileName_;
  bool fileOpen_ = false;
  bool hasRows_ = false;
  bool failed_ = false;
  long long keptSize_ = 0;  // the file's length up to the end of the last row written whole
};

}  // namespace pelmora

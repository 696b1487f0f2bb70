#pragma once
// The per-run state of the item being converted: its source and destination options, the reader
// and writer of the item and the rejected-rows file. Not persisted.
#include <memory>
#include <string>

namespace pelmora {

class TSourceOptions;
class TSessionDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;
class TDataReader;
class TDataWriter;
class TPartRowDataReader;
class TBadFileCreator;

class TConvertItem {
public:
  TConvertItem();
  ~TConvertItem();

  bool IsMultiItem = false;
  TSourceOptions* SourceOptions = nullptr;             // not owned
  TSessionDestOptions* DestOptions = nullptr;          // not owned
  TConvertRowsSelectOptions* RowsSelectOptions = nullptr;  // not owned
  TConvertMiscOptions* MiscOptions = nullptr;          // not owned
  TDataReader* DataReader = nullptr;  // made by the source options, possibly wrapped in a row window
  TDataWriter* DataWriter = nullptr;  // made by the destination options
  std::unique_ptr<TBadFileCreator> BadFileCreator;

  void PrepareConvert();
  int GetErrorsToAllow() const;
  // Wraps DataReader in a row window for the "part" selection mode.
  void ConfigDataReaderWithConvertRowsSelectOptions();
  // Once the reader is open: fails when the row window skips every row of a source whose count
  // is known.
  void CheckRowWindow();
  // Fails when the reader delivers more columns than the writer writes.
  void CheckColumnCounts();

private:
  std::unique_ptr<TPartRowDataReader> rowReader_;
};

}  // namespace pelmora

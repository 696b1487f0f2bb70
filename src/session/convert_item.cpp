#include "session/convert_item.h"

#include <algorithm>
#include <cstdio>

#include "log/log.h"
#include "platform/error.h"
#include "read/data_reader.h"
#include "session/convert_options.h"
#include "session/session_parts.h"
#include "session/source_options.h"
#include "write/data_writer.h"
#include "write/file_writer.h"

namespace pelmora {

TConvertItem::TConvertItem() : BadFileCreator(std::make_unique<TBadFileCreator>()) {}
TConvertItem::~TConvertItem() = default;

int TConvertItem::GetErrorsToAllow() const { return MiscOptions ? MiscOptions->ErrorsToAllow : 0; }

void TConvertItem::PrepareConvert() {
  if (!SourceOptions || !DestOptions) throw EPelmoraError("TConvertItem.PrepareConvert: no current item");
  TLogger* log = TLog::GetLogger();
  log->Debug("SourceOptions.PrepareConvert");
  TLog::GetLogger("cmdline")->Info("SourceOptions.PrepareConvert");
  SourceOptions->PrepareConvert();
  log->Debug("SourceOptions.DataReader");
  rowReader_.reset();
  DataReader = SourceOptions->GetDataReader();
  // Later items of an N-to-1 run keep the writer prepared for the first item.
  if (!(DestOptions->SharedByItems && !DestOptions->IsFirstItem)) {
    log->Debug("DestOptions.PrepareConvert");
    DestOptions->PrepareConvert();
    log->Debug("DestOptions.DataWriter");
    DataWriter = DestOptions->GetDataWriter();
  }
  log->Debug("ConfigDataReaderWithConvertRowsSelectOptions");
  ConfigDataReaderWithConvertRowsSelectOptions();
  if (!DataWriter) throw EPelmoraError("TConvertItem.PrepareConvert: the destination has no writer");
  if (DataWriter->NeedsSourceTableStruct()) {
    log->Debug("FDataWriter.InitBySourceTableStruct");
    DataWriter->InitBySourceTableStruct(SourceOptions->GetTableStruct());
  }
  if (DataWriter->NeedsSourceSample()) {
    log->Debug("FDataWriter.ReadSourceSample");
    // Sample column i is the reader's column i, so every target field finds the values of the
    // source column that feeds it, whatever columns are selected and in whatever order.
    DataWriter->ReadSourceSample(SourceOptions->GetSelectedSampleRows());
  }
  log->Debug(SourceOptions->GetDescription());
  log->Debug(DestOptions->GetDescription());
  log->Debug(DataReader->GetDescription());
  log->Debug("DataWriter class " + RuntimeClassName(*DataWriter) + "\r\n Desc: " + DataWriter->GetDescription());
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
  if (!RowsSelectOptions || !RowsSelectOptions->IsPart()) return;
  rowReader_ = std::make_unique<TPartRowDataReader>(DataReader, std::max(RowsSelectOptions->SkipRows, 0) + 1,
                                                    RowsSelectOptions->LoadRows);
  DataReader = rowReader_.get();
}

void TConvertItem::CheckRowWindow() {
  // The count is taken when the reader opens: checked before, a closed reader counts no rows and
  // a window past the end would copy nothing and still succeed.
  if (!rowReader_ || DataReader != rowReader_.get()) return;
  const int total = rowReader_->GetDataReader()->GetRecordCount();
  if (total > 0 && total <= RowsSelectOptions->SkipRows)
    throw EPelmoraError("Error: Skip rows (" + std::to_string(RowsSelectOptions->SkipRows) + ") >= Total rows (" +
                        std::to_string(total) + ")");
}

void TConvertItem::CheckColumnCounts() {
  int readCount = DataReader->GetFieldCount();
  int writeCount = static_cast<int>(DataWriter->GetFieldNames().size());
  if (readCount > writeCount) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                  "SourceOptions.OriginColumnCount: %d. ",
                  readCount, writeCount, SourceOptions->GetSelectedColumnCount(),
                  SourceOptions->GetOriginColumnCount());
    throw EPelmoraError(buf);
  }
}

}  // namespace pelmora

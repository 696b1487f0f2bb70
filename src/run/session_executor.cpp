#include "run/session_executor.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "db/db_logon.h"
#include "db/object_factory.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/global_store.h"
#include "platform/stop_signal.h"
#include "platform/strings.h"
#include "platform/uni_connection.h"
#include "run/outputer.h"
#include "session/convert_session.h"
#include "session/source_options.h"
#include "write/file_writer.h"

namespace pelmora {

namespace {
TLogger* Log() { return TLog::GetLogger(); }

// Reconnects a connection whose server end is gone, through the logon that owns it when the
// application has one (its connection check), else directly.
bool Reconnect(TUniConnection& connection) {
  const TGlobalStore& store = GlobalStore();
  for (TDBObjectFactory* factory : {store.TargetObjectFactory, store.SourceObjectFactory})
    if (factory && factory->GetConnection() == &connection) return factory->GetLogon()->CheckConnection();
  try {
    connection.Disconnect();
    connection.Connect();
  } catch (const std::exception& e) {
    Log()->Error(e.what());
  }
  return connection.Connected();
}

std::string ReadWholeFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
}  // namespace

TSessionExecutor::~TSessionExecutor() = default;

TConvertSessionExecutor::TConvertSessionExecutor() : converter_(std::make_unique<TGridDataConverter>()) {}
TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TConvertSession* session) {
  TSessionExecutor::SetSession(session);
  converter_->SetConvertItem(session ? &session->ConvertItem() : nullptr);
}

void TConvertSessionExecutor::Output(const std::string& text) {
  if (outputer_) outputer_->Output(text);
}

void TConvertSessionExecutor::Stop() {
  stopped_ = true;
  converter_->Stop();
  Output("Stopped");
}

std::string TConvertSessionExecutor::RecentSessionFileName() const {
  return AppDataDir("Pelmora") + "recent." + (session_ ? session_->DefaultExt : std::string());
}

void TConvertSessionExecutor::SaveRecentSession() {
  std::string fileName;
  try {
    fileName = RecentSessionFileName();
    // The write test also empties the copy, so no key of an older session survives in it.
    std::ofstream test(fileName, std::ios::binary | std::ios::trunc);
    test << "\r\n";
    test.close();
    if (!test) throw EPelmoraError("cannot write the file");
  } catch (const std::exception& e) {
    Log()->Debug("Cannot create template session file \"" + fileName + "\": " + e.what());
    return;
  }
  try {
    session_->SaveModels(fileName);
    Log()->Debug(ReadWholeFile(fileName));
  } catch (const std::exception& e) {
    Log()->Debug(std::string("Cannot dump session file: ") + e.what());
  }
}

bool TConvertSessionExecutor::Execute() {
  if (!session_) {
    Output("TConvertSessionExecutor.Execute: no session");
    return false;
  }
  // The rejected-rows files of this run (of the workspace, when one runs it) stay apart.
  TFileRunScope fileRun;
  // A Stop left over from an earlier run must not end this one.
  stopped_ = false;
  finishFailed_ = false;
  converter_->ResetStop();
  converter_->ResetSharedTarget();
  totalRows_ = 0;
  lostConnectionReason_.clear();
  reconnectFailed_ = false;
  failed_.clear();
  succeeded_.clear();
  if (IsGUIMode()) SaveRecentSession();
  try {
    itemCount_ = session_->GetItemCount();
    if (batchOutputer_) {
      batchOutputer_->Reset();
      batchOutputer_->SetItemCount(itemCount_);
    }
    if (outputer_) {
      outputer_->SetStatus(&converter_->Status());
      outputer_->Bind();
    }
    RunItems();
  } catch (const std::exception& e) {
    Output(e.what());
    Log()->Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
    return false;
  }
  // Rows of the last shared target may be lost when its writer cannot be ended: not a success.
  return !finishFailed_;
}

void TConvertSessionExecutor::ReportItem(const std::string& title, const std::string& result, int rows,
                                         const std::string& target, const std::string& detail,
                                         const std::string& message) {
  if (!batchOutputer_) return;
  batchOutputer_->SetItemName(title);
  batchOutputer_->SetResult(result);
  // A failed item reports the rows it left in the target, when it left any.
  if (result != "Failed" || rows > 0) batchOutputer_->SetRowCount(rows);
  if (!target.empty()) batchOutputer_->SetTargetName(target);
  batchOutputer_->SetResultDetail(detail, message);
}

void TConvertSessionExecutor::ItemFailure(const std::string& location, const std::string& message,
                                          const std::string& title, bool configured, int rowsWritten) {
  Output("Convert Failed");
  Output("ConvertSessionExecutor.Convert " + location + " Exception");
  Output(message);
  if (Trim(message) == "I/O error 32") Output("Please close data file if it is opened in other application.");
  if (rowsWritten > 0) Output(std::to_string(rowsWritten) + " records written before the failure");
  // The item's name comes first, so the result lands on this item's row and not the previous one.
  std::string target;
  if (configured) {
    try {
      target = session_->GetDestItemCaption();
    } catch (const std::exception&) {
    }
  }
  ReportItem(title, "Failed", rowsWritten, target, "Failed", message);
  Log()->Error("In " + location + ", " + message);
}

bool TConvertSessionExecutor::TargetConnectionUsable() {
  TUniConnection* connection = converter_->WriterConnection();
  if (!connection || (!connection->Lost() && (connection->Connected() || !reconnectFailed_))) return true;
  if (lostConnectionReason_.empty()) lostConnectionReason_ = "The connection to the server was lost.";
  if (reconnectFailed_) return false;
  if (Reconnect(*connection) && !connection->Lost()) {
    Output("Reconnected to the database.");
    lostConnectionReason_.clear();
    return true;
  }
  reconnectFailed_ = true;
  return false;
}

void TConvertSessionExecutor::RunItems() {
  const std::string noun = session_->ConvertTypeOptions()->SourceType == "TableSet" ? "tables" : "files";
  Output("Start Convert");
  Log()->Debug("Start Convert");
  // A stop also reaches a statement that waits for another session's lock while an item is set up
  // (reading the target's columns) or after its rows (the relations between tables).
  TStopCancelScope stopScope([this] { return stopped_ || converter_->IsStopped(); }, converter_->OnProcessMessages);
  TConvertStatus& status = converter_->Status();
  int started = 0;
  for (int i = 0; i < itemCount_ && !stopped_ && !StopRequestedBySignal(); ++i) {
    ++started;
    std::string title;
    if (!TargetConnectionUsable()) {
      // Not configured: configuring reads the target's catalogue, on the same dead connection.
      title = "Item on index: " + std::to_string(i);
      ItemFailure("ConvertSession.ConfigOne(" + std::to_string(i) + ")", lostConnectionReason_, title, false);
      failed_.push_back(title);
      continue;
    }
    try {
      session_->ConfigOne(i);
      // Taken once the item is current: before, the set still shows the previous item.
      if (TSourceOptions* source = session_->SourceSetOptions()->GetSourceOptions()) title = source->ItemTitle;
    } catch (const std::exception& e) {
      title = "Item on index: " + std::to_string(i);
      ItemFailure("ConvertSession.ConfigOne(" + std::to_string(i) + ")", e.what(), title, false);
      failed_.push_back(title);
      continue;
    }
    if (title.empty()) title = "Item on index: " + std::to_string(i);

    int rows = 0;
    int errors = 0;
    if (session_->ItemNeedsData()) {
      try {
        converter_->Execute();
      } catch (const std::exception& e) {
        std::string reason = converter_->CurrentStep().empty() ? std::string(e.what()) : converter_->CurrentStep();
        char buf[512];
        std::snprintf(buf, sizeof buf, "MaybeExceptReason: %s , DataIndex: %d. ", reason.c_str(),
                      converter_->RowsHandled());
        Log()->Debug(buf);
        if (TUniConnection* connection = converter_->WriterConnection(); connection && connection->Lost()) {
          const std::string lost = "The connection to the server was lost";
          lostConnectionReason_ = StartsText(lost, e.what()) ? std::string(e.what()) : lost + ": " + Trim(e.what());
        }
        // Rows written before the failure stay in the target (unless the writer rolled them
        // back, which leaves the count at 0): the totals say so instead of claiming none.
        const int written = status.ConvertedRows;
        totalRows_ += written;
        ItemFailure("GridDataConverter.Execute", e.what(), title, true, written);
        failed_.push_back(title);
        continue;
      }
      rows = status.ConvertedRows;
      errors = status.ErrorCount;
    }
    try {
      session_->AfterConvertOne(i);
    } catch (const std::exception& e) {
      Log()->Debug("ConvertSession.AfterConvertOne(" + std::to_string(converter_->RowsHandled()) + "): " + e.what());
    }
    totalRows_ += rows;
    std::string result = "Success";
    std::string detail = "Success", message;
    if (converter_->IsStopped() || errors > 0) {
      result = "Partly";
      detail = converter_->IsStopped() ? "Stopped" : "Failed (partly)";
      message = !status.StopMessage.empty() ? Trim(status.StopMessage) : Trim(status.LastError);
      if (converter_->IsStopped() && message.empty()) message = "Stopped";
      failed_.push_back(title);
    } else {
      succeeded_.push_back(title);
    }
    std::string target;
    try {
      target = session_->GetDestItemCaption();
    } catch (const std::exception&) {
    }
    ReportItem(title, result, rows, target, detail, message);
  }

  const bool stoppedRun = stopped_ || StopRequestedBySignal();
  stopped_ = false;
  try {
    converter_->FinishOpenWriter();
  } catch (const std::exception& e) {
    finishFailed_ = true;
    Output(e.what());
    Log()->Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
  }
  // Relations between the tables join them once all rows are in; a stopped run leaves new ones
  // out, as its tables may hold only part of their rows, but makes again those it set aside.
  for (const TRelationFailure& failure : session_->FinishRun(stoppedRun)) RelationFailed(failure);
  Output("Total Convert Records: " + std::to_string(totalRows_));
  Output("End Convert");
  if (itemCount_ > 1) {
    const int failed = static_cast<int>(failed_.size());
    Output("Total " + std::to_string(itemCount_) + " " + noun);
    Output("Converted " + std::to_string(started) + " " + noun);
    Output("Succeeded " + std::to_string(started - failed) + " " + noun);
    Output("Failed (partly) " + std::to_string(failed) + " " + noun);
    if (failed > 0) {
      Output("Failed (partly) " + noun + ":");
      for (const std::string& title : failed_) Output(title);
    }
  }
  if (batchOutputer_) batchOutputer_->Finish(totalRows_);
  session_->SourceSetOptions()->AfterRun(succeeded_);
}

// The item keeps its rows but not all its relations: it failed partly.
void TConvertSessionExecutor::RelationFailed(const TRelationFailure& failure) {
  Output(failure.Message);
  if (std::erase(succeeded_, failure.Item) > 0) failed_.push_back(failure.Item);
  if (batchOutputer_) batchOutputer_->RelationFailed(failure.Item, failure.Message);
}

void RegisterRunClasses() {
  TRttiUtil::RegisterClassType<TConvertSessionExecutor>("UConvertSessionExecutor.TConvertSessionExecutor");
  TRttiUtil::RegisterClassType<TLogConvertOutputer>("ULogConvertOutputer.TLogConvertOutputer");
}

}  // namespace pelmora

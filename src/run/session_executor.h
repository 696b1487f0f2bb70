#pragma once
// Runs a conversion session from its first item to its last: configures each item, converts its
// rows with one TGridDataConverter, and reports messages, results and a summary through the
// outputers.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/class_registry.h"
#include "run/iterative_converter.h"
#include "session/session_parts.h"

namespace pelmora {

class TConvertSession;
class TConvertOutputer;
class TBatchOutputer;

class TSessionExecutor : public TObject {
public:
  ~TSessionExecutor() override;
  // Neither the session nor the outputers are owned.
  virtual void SetSession(TConvertSession* session) { session_ = session; }
  TConvertSession* GetSession() const { return session_; }
  virtual void SetOutputer(TConvertOutputer* outputer) { outputer_ = outputer; }
  TConvertOutputer* GetOutputer() const { return outputer_; }
  // Runs all items; false when the run failed as a whole.
  virtual bool Execute() = 0;
  // Asks the running loop to stop after the current row. Safe to call from another thread.
  virtual void Stop() = 0;

protected:
  TConvertSession* session_ = nullptr;
  TConvertOutputer* outputer_ = nullptr;
};

class TConvertSessionExecutor : public TSessionExecutor {
public:
  TConvertSessionExecutor();
  ~TConvertSessionExecutor() override;

  // Also hands the session's convert item to the converter.
  void SetSession(TConvertSession* session) override;
  void SetBatchOutputer(TBatchOutputer* outputer) { batchOutputer_ = outputer; }
  bool Execute() override;
  void Stop() override;

  TGridDataConverter& Converter() { return *converter_; }
  int ItemCount() const { return itemCount_; }
  int TotalRows() const { return totalRows_; }
  const std::vector<std::string>& FailedItems() const { return failed_; }
  const std::vector<std::string>& SucceededItems() const { return succeeded_; }
  // The file the window-mode run copies its session to ("recent." + extension).
  std::string RecentSessionFileName() const;

private:
  void SaveRecentSession();
  void RunItems();
  void ItemFailure(const std::string& location, const std::string& message, const std::string& title,
                   bool configured, int rowsWritten = 0);
  void RelationFailed(const TRelationFailure& failure);
  void ReportItem(const std::string& title, const std::string& result, int rows, const std::string& target,
                  const std::string& detail, const std::string& message);
  void Output(const std::string& text);
  // Before an item: whether the connection the previous items wrote through can be used. A lost
  // one is reconnected once (the logon's connection check); while it stays down every later item
  // fails at once with the reason it was lost.
  bool TargetConnectionUsable();

  std::string lostConnectionReason_;
  bool reconnectFailed_ = false;

  std::unique_ptr<TGridDataConverter> converter_;
  TBatchOutputer* batchOutputer_ = nullptr;  // not owned, optional
  std::atomic<bool> stopped_{false};
  bool finishFailed_ = false;  // ending the writer left open after the items failed
  int itemCount_ = 0;
  int totalRows_ = 0;
  std::vector<std::string> failed_;
  std::vector<std::string> succeeded_;
};

// Registers "UConvertSessionExecutor.TConvertSessionExecutor" and
// "ULogConvertOutputer.TLogConvertOutputer" for the session object factory.
void RegisterRunClasses();

}  // namespace pelmora

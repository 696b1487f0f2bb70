#pragma once
// The counters of the item being converted and the events that carry them to the outputers.
#include <functional>
#include <string>

namespace pelmora {

class TConvertStatus;
using TConvertStatusEvent = std::function<void(TConvertStatus& status)>;

class TConvertStatus {
public:
  int TotalRows = 0;      // the reader's record count; -1 when unknown
  int ConvertedRows = 0;  // reader row number - ErrorCount, never below 0
  int ErrorCount = 0;
  double StartTick = 0;  // steady-clock milliseconds
  double EndTick = 0;
  std::string StopMessage;
  std::string LastError;
  std::string SourceDescription;
  std::string TargetDescription;

  TConvertStatusEvent OnStart;
  TConvertStatusEvent OnEnd;
  TConvertStatusEvent OnError;
  TConvertStatusEvent OnMessage;
  TConvertStatusEvent OnProgress;

  void Start();
  void End();
  double Elapsed() const;
  // A run without errors that counted other than announced takes its count as the total.
  void FixTotal();

  void DoError() { Fire(OnError); }
  void DoMessage() { Fire(OnMessage); }
  void DoProgress() { Fire(OnProgress); }

private:
  void Fire(const TConvertStatusEvent& event) {
    if (event) event(*this);
  }
};

// Milliseconds of a monotonic clock (the tick counter).
double NowTick();

}  // namespace pelmora

/*
 * Stamps monotonic ticks around an item's run and fires its start and end events; Start clears the
 * counters first, so the handlers never see the previous item's counts.
 */
#include "run/convert_status.h"

#include <chrono>

namespace pelmora {

double NowTick() {
  using namespace std::chrono;
  // steady_clock's epoch is arbitrary: only differences between ticks mean anything.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void TConvertStatus::Start() {
  ConvertedRows = 0;
  ErrorCount = 0;
  StopMessage.clear();
  LastError.clear();
  StartTick = NowTick();
  Fire(OnStart);
}

void TConvertStatus::End() {
  EndTick = NowTick();
  Fire(OnEnd);
}

double TConvertStatus::Elapsed() const { return NowTick() - StartTick; }

void TConvertStatus::FixTotal() {
  // For example, 100 rows announced, 98 converted and no errors gives a total of 98; with any
  // error the announced total stays.
  if (ConvertedRows != TotalRows && ErrorCount == 0) TotalRows = ConvertedRows;
}

}  // namespace pelmora

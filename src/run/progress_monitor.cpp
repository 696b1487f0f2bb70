/*
 * Turns counts into a progress bar position, a rounded percentage and an info line with elapsed
 * and remaining time, plus a separate warning label. TGUIProgressMonitor keeps the total and
 * whether it is unknown (-1), so Progress and SetPosition can either scale the bar to it or grow
 * the bar's maximum as counts arrive. Attach must come before any other call, since every method
 * skips a control that is still null.
 */
#include "run/progress_monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "run/convert_status.h"

namespace pelmora {

std::string TimeText(double milliseconds) {
  // Rounded to whole seconds before splitting, so 59.6 s reads 00:01:00 and never 00:00:60.
  long long seconds = std::llround(std::max(milliseconds, 0.0) / 1000.0);
  // Worked example: 3725400 ms rounds to 3725 s, which gives 1 h, 2 min and 5 s, shown as
  // "01:02:05".
  long long hours = seconds / 3600;
  long long minutes = (seconds % 3600) / 60;
  seconds %= 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", hours, minutes, seconds);
  return buf;
}

double RemainingTime(double done, double total, double elapsed) {
  // An unknown total (-1) or a count beyond the total would give a negative time.
  if (done <= 0 || total <= 0) return 0;
  // Projects the rate so far onto the rest: done 25 of 100 after 60000 ms gives 60000 / 0.25 -
  // 60000 = 180000 ms left.
  double remaining = elapsed / (done / total) - elapsed;
  return remaining < 0 ? 0 : remaining;
}

void TGUIProgressMonitor::Attach(TProgressBarControl* progressBar, TLabelControl* infoLabel,
                                 TLabelControl* percentLabel, TLabelControl* warningLabel) {
  bar_ = progressBar;
  info_ = infoLabel;
  percent_ = percentLabel;
  warning_ = warningLabel;
  if (warning_) {
    warning_->SetFontColor(0xFF0000);  // blue
    warning_->SetShowHint(true);
  }
  if (info_) info_->SetShowHint(true);
  UnitNoun = "records";
  Reset();
}

void TGUIProgressMonitor::SetMax(int total) {
  // A total of -1 means the count is unknown; the bar then starts with a maximum of 0 and grows
  // with each position.
  unknownTotal_ = total == -1;
  if (bar_) bar_->SetMax(unknownTotal_ ? 0 : total);
  total_ = total;
}

void TGUIProgressMonitor::SetBarPosition(int position) {
  if (!bar_) return;
  // With no total, the maximum is kept one past the position, so the bar never reads full while
  // counting.
  if (unknownTotal_) bar_->SetMax(position + 1);
  // Taking the larger of the maximum and 0 keeps std::clamp's upper bound from falling below its
  // lower bound.
  bar_->SetPosition(std::clamp(position, 0, std::max(bar_->GetMax(), 0)));
  bar_->Repaint();
}

void TGUIProgressMonitor::ShowPercent(int done) {
  if (!percent_ || total_ <= 0) return;
  char buf[64];
  // For example, 37 done of 80 gives 46.25, printed as "46 %".
  std::snprintf(buf, sizeof buf, "%.0f %%", done * 100.0 / total_);
  percent_->SetText(buf);
  percent_->Repaint();
}

void TGUIProgressMonitor::Progress(int done) {
  // The step is always at least 1, so the modulo is defined; counts between steps are ignored.
  if (done % GetStep() != 0) return;
  SetBarPosition(done);
  std::string totalText;
  if (total_ > 0) {
    ShowPercent(done);
    totalText = std::to_string(total_);
  } else {
    // With no known total, the done count stands in as a lower bound.
    totalText = "> " + std::to_string(done);
  }
  const double elapsed = NowTick() - StartTick;
  SetInfo(std::to_string(done) + " " + UnitNoun + " / " + totalText + " " + UnitNoun + "    Elapsed: " +
          TimeText(elapsed) + "    Remaining: " + TimeText(RemainingTime(done, total_, elapsed)));
}

void TGUIProgressMonitor::SetPosition(int done) {
  SetBarPosition(done);
  // Setting the maximum to the final count makes an unknown-total bar show as full.
  if (unknownTotal_ && bar_) bar_->SetMax(done);
  ShowPercent(done);
}

void TGUIProgressMonitor::Reset() {
  if (bar_) bar_->SetPosition(0);
  infoText_.clear();
  for (TLabelControl* label : {info_, percent_, warning_})
    if (label) label->SetText("");
}

void TGUIProgressMonitor::SetWarning(const std::string& text) {
  if (!warning_) return;
  warning_->SetText(text);
  warning_->SetHint(text);
  warning_->Repaint();
}

void TGUIProgressMonitor::SetInfo(const std::string& text) {
  infoText_ = text;
  if (!info_) return;
  info_->SetText(text);
  info_->SetHint(text);
  info_->Repaint();
}

void TGUIProgressMonitor::AppendInfo(const std::string& text) {
  // Appends to the label's current text when a label is attached, else to the stored text.
  SetInfo((info_ ? info_->GetText() : infoText_) + "    " + text);
}

}  // namespace pelmora

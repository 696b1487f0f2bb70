#pragma once
// Progress monitors turn counts into a progress bar position, a percentage and a text with the
// elapsed and remaining time. The window's controls are reached through the small control
// interfaces below, so every rule of the display lives here without Qt; the run page only wraps
// its widgets in these interfaces and attaches them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmora {

// "%.2d:%.2d:%.2d" hours, minutes, seconds of a duration in milliseconds.
std::string TimeText(double milliseconds);
// elapsed / (done / total) - elapsed; 0 when nothing is done yet or the total is not known.
double RemainingTime(double done, double total, double elapsed);

// Colours are given as 0x00BBGGRR, the order the window code expects.
using TColorBGR = std::uint32_t;

class TProgressBarControl {
public:
  virtual ~TProgressBarControl() = default;
  virtual int GetMax() const = 0;
  virtual void SetMax(int max) = 0;
  virtual int GetPosition() const = 0;
  virtual void SetPosition(int position) = 0;
  virtual void Repaint() {}
};

class TLabelControl {
public:
  virtual ~TLabelControl() = default;
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetHint(const std::string& hint) = 0;
  virtual void SetShowHint(bool show) = 0;
  virtual void SetFontColor(TColorBGR color) = 0;
  virtual void Repaint() {}
};

class TMessageListControl {
public:
  virtual ~TMessageListControl() = default;
  virtual void Clear() = 0;
  virtual void AddLine(const std::string& text) = 0;
};

class TProgressMonitor {
public:
  virtual ~TProgressMonitor() = default;

  double StartTick = 0;
  std::string UnitNoun = "records";

  int GetStep() const { return updateStep_; }
  // Progress is shown for every step-th count; 0 (or less) becomes 1.
  void SetStep(int step) { updateStep_ = step < 1 ? 1 : step; }

  virtual void SetMax(int total) = 0;
  virtual void Progress(int done) = 0;
  virtual void SetPosition(int done) = 0;
  virtual void Reset() = 0;
  virtual void SetWarning(const std::string& text) = 0;
  virtual void SetInfo(const std::string& text) = 0;

private:
  int updateStep_ = 1;
};

class TMockProgressMonitor : public TProgressMonitor {
public:
  void SetMax(int) override {}
  void Progress(int) override {}
  void SetPosition(int) override {}
  void Reset() override {}
  void SetWarning(const std::string&) override {}
  void SetInfo(const std::string&) override {}
};

// The window's monitor: a progress bar with an info, a percentage and a warning label. Any of
// the controls may be absent.
class TGUIProgressMonitor : public TProgressMonitor {
public:
  // The warning label turns blue; the warning and info labels show their whole text as a hint.
  void Attach(TProgressBarControl* progressBar, TLabelControl* infoLabel, TLabelControl* percentLabel,
              TLabelControl* warningLabel);

  void SetMax(int total) override;
  void Progress(int done) override;
  void SetPosition(int done) override;
  void Reset() override;
  void SetWarning(const std::string& text) override;
  void SetInfo(const std::string& text) override;
  void AppendInfo(const std::string& text);

  int Total() const { return total_; }
  bool IsTotalUnknown() const { return unknownTotal_; }

private:
  void SetBarPosition(int position);
  void ShowPercent(int done);

  TProgressBarControl* bar_ = nullptr;  // not owned
  TLabelControl* info_ = nullptr;
  TLabelControl* percent_ = nullptr;
  TLabelControl* warning_ = nullptr;
  int total_ = 0;
  bool unknownTotal_ = false;
  std::string infoText_;
};

}  // namespace pelmora

#pragma once
// The two appender kinds: one that appends each message as a timestamped line to a file, and one
// that keeps timestamped entries in memory within a character budget.
#include <string>
#include <vector>

#include "log/log.h"

namespace pelmora {

class TFileLogAppender : public TLogAppender {
public:
  explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
  const std::string FileName;  // may be empty: then messages are accepted and nothing is written
  void Append(const std::string& text) override;
};

class TMemoryLogAppender : public TLogAppender {
public:
  // Budget in characters for the whole text; 0 means no limit. It is checked on every 1,001st
  // append only (joining the buffer is costly), so between checks the buffer may exceed it.
  int MaxSize = 0;

  // Adds "yyyy-mm-dd hh:mm:ss:zzz" + TAB + text as one entry, then applies the budget.
  void Append(const std::string& text) override;
  // The entries, each followed by CR LF.
  std::string GetText() const;
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& Lines() const { return lines_; }

private:
  void ApplyBudget();
  std::vector<std::string> lines_;
  int appendCount_ = 0;
};

}  // namespace pelmora

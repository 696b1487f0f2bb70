/*
 * The file appender forwards each message to AppendLogLine, so a write error propagates to the
 * logger's caller. The memory appender stores one timestamped entry per message. When a budget
 * check finds the joined text too long, it keeps only the newest characters behind a "......"
 * marker.
 */
#include "log/log_appenders.h"

#include "platform/strings.h"

namespace pelmora {

void TFileLogAppender::Append(const std::string& text) {
  if (FileName.empty()) return;
  AppendLogLine(FileName, text);
}

void TMemoryLogAppender::Append(const std::string& text) {
  lines_.push_back(LogTimestamp() + "\t" + text);
  ApplyBudget();
}

std::string TMemoryLogAppender::GetText() const {
  std::string text;
  for (const auto& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CharCount(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += !IsContinuationByte(c);
  return n;
}

// Byte offset where the last `keep` characters of s begin.
size_t TailStart(const std::string& s, size_t keep) {
  size_t i = s.size();
  // Walks back counting only lead bytes, so the cut never splits a multi-byte character. A keep of
  // 0 returns s.size().
  while (i > 0 && keep > 0) {
    --i;
    if (!IsContinuationByte(s[i])) --keep;
  }
  return i;
}

// Splits at CR LF, LF or CR; a final line break ends the last entry and adds no empty one.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(current));
      current.clear();
      // CR LF is consumed as a single break.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

}  // namespace

void TMemoryLogAppender::ApplyBudget() {
  if (MaxSize <= 0) return;
  // After a reset, the first 1000 appends only count; the next one joins and measures the text.
  if (appendCount_ < 1000) {
    ++appendCount_;
    return;
  }
  appendCount_ = 0;
  std::string text = GetText();
  // Counts characters (UTF-8 lead bytes), including each CR LF, not bytes.
  if (CharCount(text) <= size_t(MaxSize)) return;
  // Six characters are reserved for the marker, so MaxSize 1024 keeps 1018 characters and the
  // result is exactly 1024.
  const size_t keep = MaxSize > 6 ? size_t(MaxSize - 6) : 0;
  // The cut usually falls inside an entry, so the first entry becomes "......" plus the entry's
  // tail. Re-splitting restores one entry per line.
  lines_ = SplitLines("......" + text.substr(TailStart(text, keep)));
}

}  // namespace pelmora

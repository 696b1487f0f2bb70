#pragma once
// INI profile files as the program reads and writes them (session files, config.ini).
// Section and key names compare without case. A write updates the key in place, adds a missing
// key at the end of its section and a missing section at the end of the file, and keeps every
// other line (comments, foreign keys and sections) as it was. CR LF and LF both read, a UTF-8
// byte-order mark is tolerated, new files are written in UTF-8 with CR LF. A missing file reads
// as empty. Every write is saved at once, atomically (temporary file + rename); a file that holds a
// value of a "Password" or "SSHPassword" key is written readable by its owner only (0600).
// A value is the rest of its line after "=" without surrounding blanks. Writing a value with a
// line break, or a key or section name the file could not hold, raises EPelmoraError and leaves
// the file unchanged.
#include <string>
#include <vector>

namespace pelmora {

class TIniFile {
public:
  explicit TIniFile(std::string fileName);
  virtual ~TIniFile();
  const std::string& FileName() const { return fileName_; }

  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // "1"/"0" in files; any integer other than 0 reads as true, a non-number gives def.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // key names, in order
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);
  // Copies the file byte for byte to target (atomically, private as above); raises EPelmoraError
  // when the file is missing or the copy cannot be written.
  void CopyTo(const std::string& target) const;

private:
  struct Impl;
  std::string fileName_;
};

// The session-file reader. Every value is read whole, however long: a multi-table session's
// "TableMaps" and "FieldsMaps" grow with its tables, and a cut value would silently drop the last
// tables or columns of the session.
using TMyIniFile = TIniFile;

}  // namespace pelmora

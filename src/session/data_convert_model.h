#pragma once
// The base of every option class of a conversion session: each one saves its own keys into one
// section of a session file, loads them back with fixed defaults (a missing key never fails a
// load), compares itself with another instance and describes itself for the debug log.
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/class_registry.h"

namespace pelmora {

class TDataConvertModel : public TObject {
public:
  ~TDataConvertModel() override;

  virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
  virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
  // True when every persisted field equals the other object's (texts compare exactly).
  virtual bool IsEqual(const TDataConvertModel& other) const = 0;
  // Re-derives whatever depends on the settings; called after every load and item change.
  virtual void Refresh() {}
  virtual std::string GetDescription();
};

// Persisted list forms shared by the option classes.
// Pipe list: items joined by "|"; read by trimming the whole value and splitting at every "|"
// (empty items kept); an empty value is no item at all.
std::string PipeListText(const std::vector<std::string>& items);
std::vector<std::string> ParsePipeList(const std::string& value);

}  // namespace pelmora

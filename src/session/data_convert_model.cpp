#include "session/data_convert_model.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/strings.h"

namespace pelmora {

std::string RuntimeClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

TDataConvertModel::~TDataConvertModel() = default;

std::string TDataConvertModel::GetDescription() { return "DataConvertModel class " + RuntimeClassName(*this); }

std::string PipeListText(const std::vector<std::string>& items) { return JoinStrings(items, "|"); }

std::vector<std::string> ParsePipeList(const std::string& value) {
  std::string text = Trim(value);
  if (text.empty()) return {};
  return SplitString(text, "|");
}

}  // namespace pelmora

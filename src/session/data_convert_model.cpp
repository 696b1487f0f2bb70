/*
 * Gives the base model class a default description built from the runtime class name, and converts
 * string lists to and from the "|" list form.
 */
#include "session/data_convert_model.h"

#include "platform/strings.h"

namespace pelmora {

TDataConvertModel::~TDataConvertModel() = default;

std::string TDataConvertModel::GetDescription() { return "DataConvertModel class " + RuntimeClassName(*this); }

std::string PipeListText(const std::vector<std::string>& items) { return JoinStrings(items, "|"); }

std::vector<std::string> ParsePipeList(const std::string& value) {
  std::string text = Trim(value);
  if (text.empty()) return {};
  return SplitString(text, "|");
}

}  // namespace pelmora

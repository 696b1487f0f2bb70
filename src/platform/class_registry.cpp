#include "platform/class_registry.h"

#include <map>
#include <mutex>

#include "log/log.h"
#include "platform/strings.h"

namespace pelmora {

namespace {
std::map<std::string, TRttiUtil::Factory, TextLess>& Registry() {
  static std::map<std::string, TRttiUtil::Factory, TextLess> registry;
  return registry;
}
}  // namespace

void TRttiUtil::RegisterClassType(const std::string& qualifiedName, Factory factory) {
  Registry()[qualifiedName] = std::move(factory);
}

bool TRttiUtil::IsRegistered(std::string_view qualifiedName) {
  return Registry().find(qualifiedName) != Registry().end();
}

void TRttiUtil::UnregisterClassType(std::string_view qualifiedName) {
  auto it = Registry().find(qualifiedName);
  if (it != Registry().end()) Registry().erase(it);
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const std::string& qualifiedName) {
  auto it = Registry().find(qualifiedName);
  if (it == Registry().end()) {
    std::string message = "Can not find class type: " + qualifiedName;
    TLog::GetLogger()->Error(message);
    throw EPelmoraError(message);
  }
  return it->second();
}

std::string TRttiUtil::ClassNameOf(std::string_view qualifiedName) {
  size_t dot = qualifiedName.rfind('.');
  return std::string(dot == std::string_view::npos ? qualifiedName : qualifiedName.substr(dot + 1));
}

std::string TRttiUtil::CastErrorText(std::string_view declaredType, std::string_view expectedType,
                                     std::string_view realType) {
  return "Cast Error: " + std::string(declaredType) + " to " + std::string(expectedType) +
         ", Real type: " + std::string(realType);
}

}  // namespace pelmora

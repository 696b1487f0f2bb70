/*
 * Keeps one process-wide map from qualified class names to factory functions, with names compared
 * without case, and creates objects through it. The map and the unknown-class hook are
 * function-local statics, so they are built on first use and exist before any start-up
 * registration reaches them. CreateObject reports an unknown name to the hook before raising.
 * RuntimeClassName turns a compiler type name into a bare class name.
 */
#include "platform/class_registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/strings.h"

namespace pelmora {

namespace {
std::map<std::string, TRttiUtil::Factory, TextLess>& Registry() {
  static std::map<std::string, TRttiUtil::Factory, TextLess> registry;
  return registry;
}
}  // namespace

std::function<void(const std::string& message)>& TRttiUtil::UnknownClassHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

void TRttiUtil::RegisterClassType(const std::string& qualifiedName, Factory factory) {
  // Assigning through operator[] replaces any factory already registered under the same name.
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
    // The hook is called only when one is set; calling an empty std::function would throw instead.
    if (UnknownClassHook()) UnknownClassHook()(message);
    throw EPelmoraError(message);
  }
  return it->second();
}

std::string TRttiUtil::ClassNameOf(std::string_view qualifiedName) {
  // The last dot decides, and a name without a dot is returned whole.
  size_t dot = qualifiedName.rfind('.');
  return std::string(dot == std::string_view::npos ? qualifiedName : qualifiedName.substr(dot + 1));
}

std::string TRttiUtil::CastErrorText(std::string_view declaredType, std::string_view expectedType,
                                     std::string_view realType) {
  return "Cast Error: " + std::string(declaredType) + " to " + std::string(expectedType) +
         ", Real type: " + std::string(realType);
}

std::string RuntimeClassName(const std::type_info& type) {
  int status = 0;
  // The demangled buffer is malloc-allocated, so std::free releases it. A nonzero status falls
  // back to the raw name.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  // For example, "pelmora::TConvertSession" becomes "TConvertSession".
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace pelmora

#pragma once
// Creating objects by qualified class name ("UPostgresDBHelper.TPostgresDBHelper"). Kind-specific
// and UI classes register a factory at start-up; the core creates them by name without including
// their headers.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/error.h"

namespace pelmora {

// Root of every class that can be created by name.
class TObject {
public:
  virtual ~TObject() = default;
};

class TRttiUtil {
public:
  using Factory = std::function<std::unique_ptr<TObject>()>;

  // Registers (or replaces) the factory of a qualified name; names compare without case.
  static void RegisterClassType(const std::string& qualifiedName, Factory factory);
  template <class T>
  static void RegisterClassType(const std::string& qualifiedName) {
    RegisterClassType(qualifiedName, [] { return std::unique_ptr<TObject>(new T()); });
  }
  static bool IsRegistered(std::string_view qualifiedName);
  static void UnregisterClassType(std::string_view qualifiedName);

  // Raises "Can not find class type: " + name when unknown, after handing that message to
  // UnknownClassHook (the program logs it at error level there; this library logs nothing).
  static std::unique_ptr<TObject> CreateObject(const std::string& qualifiedName);
  static std::function<void(const std::string& message)>& UnknownClassHook();

  // CreateObject, then checks the object against T; a mismatch raises
  // "Cast Error: " + declaredType + " to " + expectedType + ", Real type: " + the created class.
  template <class T>
  static std::unique_ptr<T> CreateAs(const std::string& qualifiedName, std::string_view expectedType,
                                     std::string_view declaredType = "TObject") {
    std::unique_ptr<TObject> obj = CreateObject(qualifiedName);
    if (auto* typed = dynamic_cast<T*>(obj.get())) {
      obj.release();
      return std::unique_ptr<T>(typed);
    }
    throw EPelmoraError(CastErrorText(declaredType, expectedType, ClassNameOf(qualifiedName)));
  }

  // "UPostgresDBHelper.TPostgresDBHelper" -> "TPostgresDBHelper".
  static std::string ClassNameOf(std::string_view qualifiedName);
  static std::string CastErrorText(std::string_view declaredType, std::string_view expectedType,
                                   std::string_view realType);
};

// The unqualified class name of a polymorphic object ("TConvertSession"), for descriptions.
std::string RuntimeClassName(const std::type_info& type);
template <class T>
std::string RuntimeClassName(const T& object) {
  return RuntimeClassName(typeid(object));
}

}  // namespace pelmora

#pragma once
// UI packages find the controls of one page area on a dialog by object name and keep references
// to them (never owning them). The whole session's package holds one part package per area; the
// wizard binds each part to the dialog that shows it.
#include <QObject>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "persist/session_object_factory.h"
#include "platform/class_registry.h"
#include "platform/error.h"
#include "session/data_convert_model.h"

namespace pelmora {

class TConvertTypeOptions;
class TConvertSessionObjectFactory;

// The session object factory published at start-up; raises when there is none.
TConvertSessionObjectFactory& WizardObjectFactory();

// "Cast Error: " + declared + " to " + expected + ", Real type: " + the object's class.
template <class T, class From>
T& CheckedCast(From* object, std::string_view declaredType, std::string_view expectedType) {
  if (auto* typed = dynamic_cast<T*>(object)) return *typed;
  throw EPelmoraError(TRttiUtil::CastErrorText(declaredType, expectedType,
                                               object ? RuntimeClassName(*object) : std::string("nil")));
}

// An object the session object factory made, taken over as T; a cast error names expected.
template <class T>
std::unique_ptr<T> TakeAs(std::unique_ptr<TObject> object, const char* expected) {
  auto* typed = dynamic_cast<T*>(object.get());
  if (!typed)
    throw EPelmoraError(TRttiUtil::CastErrorText("TObject", expected, object ? RuntimeClassName(*object) : "nil"));
  object.release();
  return std::unique_ptr<T>(typed);
}

// The owner's component of that name, or nullptr.
QObject* FindComponent(QWidget* owner, const std::string& name);
std::string OwnerName(QWidget* owner);
// A required control: "Can not find '" + name + "' in '" + owner + "'" when missing; a control of
// another class is a cast error.
template <class T>
T* FindRequired(QWidget* owner, const std::string& name, std::string_view expectedType) {
  QObject* found = FindComponent(owner, name);
  if (!found) throw EPelmoraError("Can not find '" + name + "' in '" + OwnerName(owner) + "'");
  T* typed = qobject_cast<T*>(found);
  if (!typed)
    throw EPelmoraError(TRttiUtil::CastErrorText("TComponent", expectedType, found->metaObject()->className()));
  return typed;
}
// An optional control: nullptr when missing; a control of another class is a cast error.
template <class T>
T* FindOptional(QWidget* owner, const std::string& name, std::string_view expectedType) {
  if (!FindComponent(owner, name)) return nullptr;
  return FindRequired<T>(owner, name, expectedType);
}

class TUIPackage : public TObject {
public:
  virtual void Bind(QWidget* owner) { (void)owner; }
};

// The base of every page-area package; a plain one stands for an area without controls.
class TPartUIPackage : public TUIPackage {};

// Column indexes of the item-map grid; -1 while unknown.
struct TItemMapColumnConfig {
  int SourceItemColumn = -1;
  int ResultColumn = -1;
  int RowsColumn = -1;
  int TargetItemColumn = -1;
};

// The base of the item-map area packages: the item-map controller fills the column layout after
// binding, and the many-item run page may write its results into those columns.
class TItemMapPartUIPackage : public TPartUIPackage {
public:
  TItemMapColumnConfig ColumnConfig;
};

class TNullItemMapUIPackage : public TItemMapPartUIPackage {};

// The package of a whole session: one part per area, created by the session object factory.
class TConvertUIPackage : public TUIPackage, public TFactoryCreatedObject {
public:
  ~TConvertUIPackage() override;
  void InitCreated(TFactoryCreateArgs& args) override;
  // Binds all eight parts to the same owner.
  void Bind(QWidget* owner) override;

  TConvertTypeOptions* Options = nullptr;  // not owned
  std::unique_ptr<TPartUIPackage> SourceArea, DestArea, ItemMap, FieldMap, Preview, RowsSelect, Execute, Misc;
};

// The many-to-many package: the item-map grid layout goes to the run page's grid output part.
class TBatchConvertUIPackage : public TConvertUIPackage {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
};

}  // namespace pelmora

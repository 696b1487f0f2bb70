/*
 * Helpers that find the published session object factory and a dialog's controls, and the
 * whole-session UI package, which asks that factory for one part package per page area and binds
 * them. InitCreated must run before Bind, since Bind dereferences every part. The batch variant
 * then links the run page's grid output to the item-map part's column layout.
 */
#include "ui/wizard/convert_ui_package.h"

#include "persist/session_object_factory.h"
#include "platform/global_store.h"
#include "ui/wizard/run_options.h"
#include "ui/wizard/run_page.h"

namespace pelmora {

TConvertSessionObjectFactory& WizardObjectFactory() {
  auto* factory = dynamic_cast<TConvertSessionObjectFactory*>(GlobalStore().SessionObjectFactory);
  // Raised both when the global store holds no factory and when it holds one of another class.
  if (!factory) throw EPelmoraError("No session object factory");
  return *factory;
}

QObject* FindComponent(QWidget* owner, const std::string& name) {
  if (!owner) return nullptr;
  return owner->findChild<QObject*>(QString::fromStdString(name));
}

std::string OwnerName(QWidget* owner) { return owner ? owner->objectName().toStdString() : std::string(); }

namespace {

// The cast runs before release, so on a cast error the unique_ptr still deletes the object.
std::unique_ptr<TPartUIPackage> AsPart(std::unique_ptr<TObject> object) {
  TPartUIPackage& part = CheckedCast<TPartUIPackage>(object.get(), "TObject", "TPartUIPackage");
  object.release();
  return std::unique_ptr<TPartUIPackage>(&part);
}

}  // namespace

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::InitCreated(TFactoryCreateArgs& args) {
  Options = args.ConvertTypeOptions;
  if (!Options) throw EPelmoraError("TConvertUIPackage.Create Options Empty Error");
  TConvertSessionObjectFactory& factory = WizardObjectFactory();
  SourceArea = AsPart(factory.NewSourceAreaUIPackage(*Options));
  DestArea = AsPart(factory.NewDestAreaUIPackage(*Options));
  ItemMap = AsPart(factory.NewItemMapUIPackage(*Options));
  FieldMap = AsPart(factory.NewFieldMapUIPackage(*Options));
  Preview = AsPart(factory.NewPreviewUIPackage(*Options));
  // The rows-select and misc parts are made here directly, not by the factory.
  RowsSelect = std::make_unique<TConvertRowsSelectUIPackage>();
  Execute = AsPart(factory.NewExecuteUIPackage(*Options));
  Misc = std::make_unique<TConvertMiscUIPackage>();
}

void TConvertUIPackage::Bind(QWidget* owner) {
  for (TPartUIPackage* part : {SourceArea.get(), DestArea.get(), ItemMap.get(), FieldMap.get(), Preview.get(),
                               RowsSelect.get(), Execute.get(), Misc.get()})
    part->Bind(owner);
}

void TBatchConvertUIPackage::InitCreated(TFactoryCreateArgs& args) {
  TConvertUIPackage::InitCreated(args);
  auto& itemMap = CheckedCast<TItemMapPartUIPackage>(ItemMap.get(), "TPartUIPackage", "TItemMapPartUIPackage");
  auto& execute =
      CheckedCast<TNItemConvertExecuteUIPackage>(Execute.get(), "TPartUIPackage", "TNItemConvertExecuteUIPackage");
  // Points into the ItemMap part, which this package owns alongside Execute, so the link stays
  // valid as long as both parts are kept.
  execute.GridBatchOutput->ColumnConfig = &itemMap.ColumnConfig;
}

}  // namespace pelmora

/*
 * A convert session owns six models in a fixed order: transfer type, source set, destination set,
 * item map, rows selection and misc. Saving, loading and comparing all walk that list in order.
 * Typed raw pointers give direct access to the same objects. ConfigOne selects an item in the item
 * map and fills convertItem_ with that item's current options. AfterConvertOne and FinishRun pass
 * straight on to the item map.
 */
#include "session/convert_session.h"

#include <filesystem>

#include "log/log.h"
#include "platform/error.h"

namespace pelmora {

TSessionModelFactory::~TSessionModelFactory() = default;

int TSessionItemMap::GetItemCount() { return SourceSet ? SourceSet->GetItemCount() : 0; }

TConvertSession::TConvertSession(TSessionModelFactory* factory,
                                 std::unique_ptr<TConvertTypeOptions> convertTypeOptions)
    : factory_(factory) {
  if (!factory_) throw EPelmoraError("TConvertSession.Create: no session object factory");
  if (!convertTypeOptions) throw EPelmoraError("TConvertSession.Create: no transfer type");
  // The factory builds each set from the transfer type. It is dereferenced here, before ownership
  // moves into models_.
  auto sourceSet = factory_->NewSourceSetOptions(*convertTypeOptions);
  auto destSet = factory_->NewDestSetOptions(*convertTypeOptions);
  auto itemMap = factory_->NewItemMapOptions(*convertTypeOptions);
  auto rows = std::make_unique<TConvertRowsSelectOptions>();
  auto misc = std::make_unique<TConvertMiscOptions>();
  itemMap->SetSourceSet(sourceSet.get());
  itemMap->SetDestSet(destSet.get());

  // The raw pointers are taken before the std::move calls below, which leave the unique_ptrs null.
  // The objects do not move, so the pointers stay valid while models_ holds them.
  convertTypeOptions_ = convertTypeOptions.get();
  sourceSetOptions_ = sourceSet.get();
  destSetOptions_ = destSet.get();
  itemMapOptions_ = itemMap.get();
  rowsSelectOptions_ = rows.get();
  miscOptions_ = misc.get();
  models_.push_back(std::move(convertTypeOptions));
  models_.push_back(std::move(sourceSet));
  models_.push_back(std::move(destSet));
  models_.push_back(std::move(itemMap));
  models_.push_back(std::move(rows));
  models_.push_back(std::move(misc));
}

TConvertSession::~TConvertSession() = default;

bool TConvertSession::IsEqual(const TTaskSession& other) const {
  auto* o = dynamic_cast<const TConvertSession*>(&other);
  // Models are compared by position. This holds because every session pushes them in the same
  // order, and a differing count means the sessions are unequal.
  if (!o || models_.size() != o->models_.size()) return false;
  for (size_t i = 0; i < models_.size(); ++i)
    if (!models_[i]->IsEqual(*o->models_[i])) return false;
  return true;
}

void TConvertSession::SaveModels(const std::string& fileName) {
  // Saving writes to "Convert" when no section is named, and keeps that name for later saves.
  if (SectionName.empty()) SectionName = "Convert";
  for (auto& model : models_) model->SaveToFile(fileName, SectionName);
}

void TConvertSession::LoadModels(const std::string& fileName) {
  std::string section = EffectiveSectionName();
  for (auto& model : models_) {
    model->LoadFromFile(fileName, section);
    model->Refresh();
  }
  // This runs only when the file names no transfer type. The extension is looked up with its
  // leading dot, as std::filesystem returns it. An unknown extension leaves the type empty.
  if (convertTypeOptions_->ConvertType.empty()) {
    std::string ext = std::filesystem::path(fileName).extension().string();
    std::string convertType = factory_->GetConvertTypeOfExt(ext);
    if (!convertType.empty()) {
      convertTypeOptions_->ConvertType = convertType;
      SplitConvertType(convertType, convertTypeOptions_->SourceType, convertTypeOptions_->DestType);
    }
  }
}

bool TConvertSession::IsBlank() {
  // A session that has a file name is never blank. An unsaved one is blank when the destination
  // describes nothing or there are no items.
  if (!FileName.empty()) return false;
  return destSetOptions_->GetDescription().empty() || GetItemCount() == 0;
}

std::unique_ptr<TTaskSession> TConvertSession::NewOfSameKind() {
  return factory_->NewSession(convertTypeOptions_->Clone());
}

std::string TConvertSession::GetDescription() {
  return "From : " + sourceSetOptions_->GetDescription() + "\r\n" + "To : " + destSetOptions_->GetDescription();
}

int TConvertSession::GetItemCount() { return itemMapOptions_->GetItemCount(); }

void TConvertSession::ConfigOne(int index) {
  itemMapOptions_->SelectItem(index);
  TLogger* log = TLog::GetLogger();
  for (auto& model : models_) log->Debug(model->GetDescription());
  // This is true only when the item map has two or more items.
  convertItem_.IsMultiItem = GetItemCount() > 1;
  convertItem_.SourceOptions = sourceSetOptions_->GetSourceOptions();
  convertItem_.DestOptions = destSetOptions_->GetDestOptions();
  convertItem_.RowsSelectOptions = rowsSelectOptions_;
  convertItem_.MiscOptions = miscOptions_;
}

bool TConvertSession::ItemNeedsData() {
  TSessionDestOptions* dest = destSetOptions_->GetDestOptions();
  // With no current destination options, the item is treated as needing data.
  return dest ? dest->NeedsData() : true;
}

void TConvertSession::AfterConvertOne(int index) { itemMapOptions_->AfterConvertItem(index); }

std::vector<TRelationFailure> TConvertSession::FinishRun(bool stopped) { return itemMapOptions_->FinishRun(stopped); }

std::string TConvertSession::GetSourceItemCaption() {
  TSourceOptions* source = sourceSetOptions_->GetSourceOptions();
  return source ? source->GetItemCaption() : std::string();
}

std::string TConvertSession::GetDestItemCaption() {
  TSessionDestOptions* dest = destSetOptions_->GetDestOptions();
  return dest ? dest->GetItemCaption() : std::string();
}

}  // namespace pelmora

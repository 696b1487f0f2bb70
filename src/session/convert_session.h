#pragma once
// A conversion session: the transfer type and its tree of option models, saved to and loaded
// from one section of a session file in model order.
#include <memory>
#include <string>
#include <vector>

#include "session/convert_item.h"
#include "session/convert_options.h"
#include "session/convert_type_options.h"
#include "session/session_parts.h"
#include "session/source_set_options.h"
#include "session/task_session.h"

namespace pelmora {

class TConvertSession : public TTaskSession {
public:
  // The session owns the type options; the factory (not owned) makes the sets and the item map.
  TConvertSession(TSessionModelFactory* factory, std::unique_ptr<TConvertTypeOptions> convertTypeOptions);
  ~TConvertSession() override;

  TConvertTypeOptions* ConvertTypeOptions() const { return convertTypeOptions_; }
  TSourceSetOptions* SourceSetOptions() const { return sourceSetOptions_; }
  TSessionDestSet* DestSetOptions() const { return destSetOptions_; }
  TSessionItemMap* ItemMapOptions() const { return itemMapOptions_; }
  TConvertRowsSelectOptions* RowsSelectOptions() const { return rowsSelectOptions_; }
  TConvertMiscOptions* MiscOptions() const { return miscOptions_; }
  const std::vector<std::unique_ptr<TDataConvertModel>>& Models() const { return models_; }
  TConvertItem& ConvertItem() { return convertItem_; }
  TSessionModelFactory* Factory() const { return factory_; }

  bool IsEqual(const TTaskSession& other) const override;
  void SaveModels(const std::string& fileName) override;
  void LoadModels(const std::string& fileName) override;
  bool IsBlank() override;
  std::unique_ptr<TTaskSession> NewOfSameKind() override;
  std::string GetDescription() override;

  int GetItemCount();
  void ConfigOne(int index);
  bool ItemNeedsData();
  void AfterConvertOne(int index);
  // After the last item: the item map's FinishRun.
  std::vector<TRelationFailure> FinishRun(bool stopped = false);
  std::string GetSourceItemCaption();
  std::string GetDestItemCaption();

private:
  TSessionModelFactory* factory_;
  std::vector<std::unique_ptr<TDataConvertModel>> models_;
  TConvertTypeOptions* convertTypeOptions_ = nullptr;
  TSourceSetOptions* sourceSetOptions_ = nullptr;
  TSessionDestSet* destSetOptions_ = nullptr;
  TSessionItemMap* itemMapOptions_ = nullptr;
  TConvertRowsSelectOptions* rowsSelectOptions_ = nullptr;
  TConvertMiscOptions* miscOptions_ = nullptr;
  TConvertItem convertItem_;
};

}  // namespace pelmora

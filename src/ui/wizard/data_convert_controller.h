#pragma once
// Controllers edit one option object of a session through one view: they copy values between the
// view and the options in both directions, check them, and may be composed of sub-controllers.
// The families below are the bases of the concrete page controllers.
#include <memory>
#include <string>
#include <vector>

#include "persist/session_object_factory.h"
#include "ui/wizard/data_convert_view.h"
#include "ui/wizard/convert_ui_package.h"

namespace pelmora {

class TDataConvertModel;
class TSourceOptions;
class TSourceSetOptions;
class TSessionDestOptions;
class TSessionDestSet;
class TConvertSession;

class TDataConvertController : public TObject, public TFactoryCreatedObject {
public:
  ~TDataConvertController() override;

  TNotifyEvent OnChange;
  TPartUIPackage* UIPackage = nullptr;  // not owned
  TDataConvertModel* Options = nullptr;  // not owned
  std::unique_ptr<TDataConvertView> View;
  std::vector<TDataConvertController*> SubControllers;  // not owned by the list

  // Keeps the item and set type the factory created it for.
  void InitCreated(TFactoryCreateArgs& args) override;
  std::string ItemType;
  std::string SetType;

  virtual void SaveOptions() {}
  virtual void LoadOptions() {}
  virtual void CreateView() {}
  // Binds the sub-controllers and fills the view for the first time. A composite controller must
  // override it.
  virtual void InitUI();
  virtual bool CheckOptions() { return true; }
  virtual void SetOptions(TDataConvertModel* model) { Options = model; }

  void BindUIPackage(TPartUIPackage* package);
  void ViewChanged(QObject* sender);
  void DoChange(QObject* sender);
  // Parent first; an error is logged per level and raised as "Can not load session".
  void LoadSessionOptions();
  // Children first; an error is logged per level and raised as "Can not save session".
  void SaveSessionOptions();
  bool Validate();
  void ApplyChanges();
};

class TSourceController : public TDataConvertController {
public:
  virtual void SetSetType(const std::string& setType) { SetType = setType; }
  virtual void SelectSourceItem(const std::string& name) = 0;
};

class TSourceSetController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  TSourceSetOptions* SourceSetOptions = nullptr;
};

class TDestController : public TDataConvertController {
public:
  virtual void SourceChanged() {}
  virtual void ViewData() = 0;
  void SetSourceOptions(TSourceOptions* sourceOptions) { SourceOptions = sourceOptions; }
  TSourceOptions* SourceOptions = nullptr;  // not owned
};

class TDestSetController : public TDataConvertController {
public:
  void SetOptions(TDataConvertModel* model) override;
  virtual void SetSourceSetOptions(TSourceSetOptions* sourceSetOptions) { SourceSetOptions = sourceSetOptions; }
  virtual void SourceChanged() = 0;
  virtual void ViewData() = 0;
  TSessionDestSet* DestSetOptions = nullptr;
  TSourceSetOptions* SourceSetOptions = nullptr;
};

class TItemMapController : public TDataConvertController {
public:
  virtual void SourceChanged() = 0;
  virtual void DestChanged() = 0;
  virtual void ConvertFinished() = 0;
};

class TFieldMapController : public TDataConvertController {
public:
  virtual void FillSourceFields() = 0;
  virtual void FillDestFields() = 0;
  virtual void SetDestOptions(TSessionDestOptions* destOptions) { DestOptions = destOptions; }
  virtual void SourceChanged() = 0;
  virtual void DestChanged() = 0;
  void SetSourceOptions(TSourceOptions* sourceOptions) { SourceOptions = sourceOptions; }
  TSourceOptions* SourceOptions = nullptr;     // not owned
  TSessionDestOptions* DestOptions = nullptr;  // not owned
};

class TPreviewController : public TDataConvertController {
public:
  virtual void SelectColumn(int index) = 0;
  virtual void SourceChanged() = 0;
  virtual void FieldMapChanged() = 0;
  void SetSourceOptions(TSourceOptions* sourceOptions) { SourceOptions = sourceOptions; }
  void SetDestOptions(TSessionDestOptions* destOptions) { DestOptions = destOptions; }
  TSourceOptions* SourceOptions = nullptr;     // not owned
  TSessionDestOptions* DestOptions = nullptr;  // not owned
};

// Controllers of areas a session kind does not have: they do nothing and have no view.
class TNullItemMapController : public TItemMapController {
public:
  void SourceChanged() override {}
  void DestChanged() override {}
  void ConvertFinished() override {}
};

class TNullFieldMapController : public TFieldMapController {
public:
  void FillSourceFields() override {}
  void FillDestFields() override {}
  void SourceChanged() override {}
  void DestChanged() override {}
};

class TNullPreviewController : public TPreviewController {
public:
  void SelectColumn(int) override {}
  void SourceChanged() override {}
  void FieldMapChanged() override {}
};

}  // namespace pelmora

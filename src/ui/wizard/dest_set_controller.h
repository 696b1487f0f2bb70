#pragma once
// The target area of a whole session: one target table (1To1 and NTo1 kinds) or the schema
// of the tables-to-tables kind.
#include <memory>
#include <string>

#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/schema_contain_controller.h"

namespace pelmora {

class TNItemDestSetUIPackage : public TPartUIPackage, public TFactoryCreatedObject {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void Bind(QWidget* owner) override;
  TPartUIPackage* ContainPackage() const { return contain_.get(); }
  std::string ItemType;

private:
  std::unique_ptr<TPartUIPackage> contain_;
};

class T1ItemDestSetController : public TDestSetController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void SetSourceSetOptions(TSourceSetOptions* sourceSetOptions) override;
  void InitUI() override;
  void SourceChanged() override;
  void ViewData() override;
  TDestController* Dest() const { return child_.get(); }

private:
  std::unique_ptr<TDestController> child_;
};

class TNItemDestSetController : public TDestSetController {
public:
  void InitCreated(TFactoryCreateArgs& args) override;
  void SetOptions(TDataConvertModel* model) override;
  void InitUI() override;
  void SourceChanged() override;
  void ViewData() override;

private:
  std::unique_ptr<TDestSetContainController> child_;
  std::unique_ptr<TDestController> aside_;  // serves ViewData: the current (last written) table
};

}  // namespace pelmora

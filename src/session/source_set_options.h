#pragma once
// Source sets present one item or many items of the source to the rest of the session in the
// same way; a multi-item set takes its items from a set choice (the chosen tables of a schema).
#include <memory>
#include <string>
#include <vector>

#include "session/source_options.h"

namespace pelmora {

class TSourceSetChoiceOptions : public TDataConvertModel {
public:
  virtual std::string GetFirstItem() = 0;
  virtual int GetItemCount() = 0;
  virtual void SelectItem(TSourceOptions* sourceOptions, int index) = 0;
  virtual int IndexOfItem(const std::string& name) = 0;
  virtual std::vector<std::string> GetItems() = 0;
  // A tables-to-tables item whose destination is still to be created takes the source name.
  virtual std::string DefaultDestName(const std::string& sourceName) { return sourceName; }
  virtual void AfterRun(const std::vector<std::string>& succeededItems) { (void)succeededItems; }
};

class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
public:
  TSourceSchemaOptions SchemaOptions;
  TSourceItemsOptions ItemsOptions;

  std::string GetFirstItem() override;
  int GetItemCount() override { return static_cast<int>(ItemsOptions.SelectedItems.size()); }
  void SelectItem(TSourceOptions* sourceOptions, int index) override;
  int IndexOfItem(const std::string& name) override;
  std::vector<std::string> GetItems() override { return ItemsOptions.SelectedItems; }
  // The schema, or the source database's name when the schema is empty.
  std::string GetDescription() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  void Refresh() override { SchemaOptions.RefreshTables(); }
};

class TSourceSetOptions : public TDataConvertModel {
public:
  explicit TSourceSetOptions(std::string sourceType) : SourceType(std::move(sourceType)) {}
  std::string SourceType;  // "Table" or "Query"

  // Set right after construction by the session object factory.
  virtual void SetSourceOptions(std::unique_ptr<TSourceOptions> options) { SourceOptions_ = std::move(options); }
  TSourceOptions* GetSourceOptions() const { return SourceOptions_.get(); }

  virtual void AfterRun(const std::vector<std::string>& succeededItems) { (void)succeededItems; }
  virtual void SelectItem(int index) = 0;
  virtual int GetItemCount() = 0;

protected:
  std::unique_ptr<TSourceOptions> SourceOptions_;
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
  using TSourceSetOptions::TSourceSetOptions;
  void SelectItem(int) override {}
  int GetItemCount() override { return 1; }
  std::string GetDescription() override;  // the source options' caption

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  void Refresh() override;
};

class TNItemSourceSetOptions : public TSourceSetOptions {
public:
  // setType: "SetTypeNTo1" (similar tables into one table) or "SetTypeNToN" (tables to tables).
  TNItemSourceSetOptions(std::string sourceType, std::string setType)
      : TSourceSetOptions(std::move(sourceType)), SetType(std::move(setType)) {}
  std::string SetType;

  void SetSourceOptions(std::unique_ptr<TSourceOptions> options) override;
  void SetSourceSetChoice(std::unique_ptr<TSourceSetChoiceOptions> choice) { SourceSetChoice_ = std::move(choice); }
  TSourceSetChoiceOptions* GetSourceSetChoice() const { return SourceSetChoice_.get(); }

  int IndexOfItem(const std::string& name);
  std::vector<std::string> GetItems();
  std::string DefaultDestName(const std::string& sourceName);

  void AfterRun(const std::vector<std::string>& succeededItems) override;
  void SelectItem(int index) override;
  int GetItemCount() override;
  std::string GetDescription() override;  // the set choice's description

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsEqual(const TDataConvertModel& other) const override;
  void Refresh() override;

private:
  TSourceSetChoiceOptions& Choice() const;
  std::unique_ptr<TSourceSetChoiceOptions> SourceSetChoice_;
};

}  // namespace pelmora

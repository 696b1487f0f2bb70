#pragma once
// What the session core asks of the parts of a session that other subsystems build: the
// destination options of the current item and the destination set (the destination option
// classes derive from TSessionDestOptions / TSessionDestSet), the item map (the item map option
// classes derive from TSessionItemMap) and the session object factory (TSessionModelFactory).
#include <memory>
#include <string>
#include <vector>

#include "session/data_convert_model.h"

namespace pelmora {

class TDataWriter;
class TSourceSetOptions;
class TConvertTypeOptions;
class TConvertSession;

class TSessionDestOptions : public TDataConvertModel {
public:
  // Set by the item map: several source items write into these options (the N-to-1 case).
  bool SharedByItems = false;
  bool IsFirstItem = false;
  bool IsLastItem = false;

  // Refreshes and prepares the writer of the current item.
  virtual void PrepareConvert() = 0;
  // The writer prepared for the run (owned by the options).
  virtual TDataWriter* GetDataWriter() = 0;
  // False when no rows are to be copied (import mode "Struct Only").
  virtual bool NeedsData() { return true; }
  virtual std::string GetCaption() = 0;
  virtual std::string GetItemCaption() = 0;
};

class TSessionDestSet : public TDataConvertModel {
public:
  // The destination options of the current item (owned by the set).
  virtual TSessionDestOptions* GetDestOptions() = 0;
  // GetDescription gives the session's "To : " text.
};

// A relation between two tables of a run that could not be made: the item (source table) whose
// target table lacks it, and why (the statement and the server's message).
struct TRelationFailure {
  std::string Item;
  std::string Message;
};

class TSessionItemMap : public TDataConvertModel {
public:
  virtual void SetSourceSet(TSourceSetOptions* sourceSet) { SourceSet = sourceSet; }
  virtual void SetDestSet(TSessionDestSet* destSet) { DestSet = destSet; }
  virtual int GetItemCount();  // the source set's item count
  virtual void SelectItem(int index) = 0;
  virtual void AfterConvertItem(int /*index*/) {}
  // After the last item of a run: what the run sets up between its items (the foreign keys of the
  // tables it created). Answers what could not be made.
  // A stopped run only undoes what it set aside for its items.
  virtual std::vector<TRelationFailure> FinishRun(bool stopped) {
    (void)stopped;
    return {};
  }

protected:
  TSourceSetOptions* SourceSet = nullptr;  // not owned
  TSessionDestSet* DestSet = nullptr;      // not owned
};

// The session object factory as the session model uses it.
class TSessionModelFactory {
public:
  virtual ~TSessionModelFactory();
  virtual std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& type) = 0;
  virtual std::unique_ptr<TSessionDestSet> NewDestSetOptions(const TConvertTypeOptions& type) = 0;
  virtual std::unique_ptr<TSessionItemMap> NewItemMapOptions(const TConvertTypeOptions& type) = 0;
  // A new session for the type (which it then owns), with the kind's file setting applied.
  virtual std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> type) = 0;
  // The registered transfer type of a file extension with its dot (without regard to case), or "".
  virtual std::string GetConvertTypeOfExt(const std::string& ext) = 0;
};

}  // namespace pelmora

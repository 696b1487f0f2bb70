#pragma once
// A transfer described by command-line parameters alone, without a session file:
//   tables=* | tables=a,"b c"   every table (or the ones named) into tables of the same name,
//                                created where missing with their keys, indexes and foreign keys
//   query=SQL target_table=NAME the result of one query into one table, created where missing
// with target_schema=, mode=, update_key= (query only), save_session=FILE (also write the
// equivalent session file; save_password=1 puts the password into it) and dry_run=1 (show what
// would be created and how many rows there are, write nothing).
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "db/logon_option.h"

namespace pelmora {

class TDBObjectFactory;
class TConvertSession;
class TSessionObjectFactory;

class TCmdLineTransfer {
 public:
  explicit TCmdLineTransfer(const TCmdLineParams& params);

  // Whether the parameters describe such a transfer (tables= or query= is given).
  static bool Requested(const TCmdLineParams& params);
  // Parameters that only go with such a transfer, given without one: the first of them, else "".
  static std::string StrayParameter(const TCmdLineParams& params);

  // Checks the parameters among themselves, before any logon; raises EPelmoraError saying what
  // does not fit.
  void CheckParams() const;
  // Checks them against both databases (tables and schema exist, the query runs, its columns fit
  // an existing target table) and settles the table list; raises EPelmoraError. Writes nothing.
  void CheckDatabases(TDBObjectFactory& source, TDBObjectFactory& target);

  bool DryRun() const { return dryRun_; }
  // For dry_run=1 with session=: takes the tables, query, target and mode of a loaded session.
  void LoadFromSession(TConvertSession& session);
  // What a run would do, for dry_run=1: per table the statements that would create it on the
  // target, or that it exists, and the source row count.
  void WritePlan(std::ostream& out, TDBObjectFactory& source, TDBObjectFactory& target) const;

  // For a query into a missing table: creates it (before the session runs).
  void CreateMissingTarget(TDBObjectFactory& source, TDBObjectFactory& target);

  // The session file to run: save_session's name (its extension added when it has none), or
  // empty when the run should use a temporary file.
  std::string SaveSessionFile() const;
  std::string DefaultExt() const { return isQuery_ ? ".ulq" : ".ula"; }
  // Writes the equivalent session file, with the logon sections of both sides (the passwords
  // only with save_password=1).
  void WriteSession(const std::string& fileName, TSessionObjectFactory& factory, TDBLogonOption* sourceLogon,
                    TDBLogonOption* targetLogon) const;

 private:
  std::unique_ptr<TConvertSession> MakeSession(TSessionObjectFactory& factory) const;
  std::string QuerySourceFields(TDBObjectFactory& source,
                                std::vector<std::pair<std::string, std::string>>& kinds) const;

  TCmdLineParams params_;
  bool isQuery_ = false;
  bool dryRun_ = false;
  std::string tablesText_, query_, targetTable_, targetSchema_, mode_, updateKey_, saveSession_;
  bool savePassword_ = false;
  // Settled by CheckDatabases.
  std::vector<std::string> tables_;      // source tables, as the catalogue spells them
  std::vector<std::string> destTables_;  // the target table of each source table
  bool createsMissing_ = true;           // a missing target table is created (else the run fails)
  std::vector<std::string> destFields_;  // query: target column per query column
  std::vector<std::string> dateFields_;  // query: target columns of date and time types
  bool targetExists_ = false;            // query: the target table is there
};

}  // namespace pelmora

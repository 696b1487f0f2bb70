#pragma once
// Session object factories for tests that build sessions in memory: the real source sets of each
// transfer type and the product's file settings, with the real destination sets and item maps
// (TRunSessionFactory) or a subclass's own.
#include <memory>
#include <string>

#include "session/convert_session.h"

namespace pelmora::test {

// The source sets, file settings and extensions of the four transfer types; destination sets and
// item maps are the subclass's.
class TRealSourceSetsFactory : public TSessionModelFactory {
public:
  std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& type) override;
  std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> type) override;
  std::string GetConvertTypeOfExt(const std::string& ext) override;

  std::unique_ptr<TConvertSession> New(const std::string& convertType);
  // The session object factory's loading: the type from the file, else from the extension.
  std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName);
};

// The session object factory of the product, as far as a run needs it: the option classes of
// each transfer type.
class TRunSessionFactory : public TRealSourceSetsFactory {
public:
  std::unique_ptr<TSessionDestSet> NewDestSetOptions(const TConvertTypeOptions& type) override;
  std::unique_ptr<TSessionItemMap> NewItemMapOptions(const TConvertTypeOptions& type) override;
};

}  // namespace pelmora::test

// The default column type from config.ini in the per-user application-data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/import_settings.h"
#include "support/test_support.h"

namespace pelmora {
namespace {

TEST(DictionaryImportSettings, DefaultFieldTypeFromConfigIni) {
  const std::string file = TDBImportSettings::ConfigFileName();
  std::filesystem::remove(file);
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DefaultFieldType(), "");

  test::WriteFileText(file, "[Other]\r\nDefaultFieldType=no\r\n[dbimport]\r\nDefaultFieldType=varchar(255)\r\n");
  EXPECT_EQ(TDBImportSettings::DefaultFieldType(), "");  // read once, until loaded again
  TDBImportSettings::Load();
  EXPECT_EQ(TDBImportSettings::DefaultFieldType(), "varchar(255)");
  std::filesystem::remove(file);
  TDBImportSettings::Load();
}

}  // namespace
}  // namespace pelmora

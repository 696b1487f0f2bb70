#include "persist/session_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "persist_fixture.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "support/test_support.h"

using namespace pelmora;
using namespace pelmora::test;
using TButton = THeadlessSessionUserDialogs::TButton;

namespace {

class SessionManagerTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<TDBToDBSessionObjectFactory> factory = NewProductFactory();
  THeadlessSessionUserDialogs dialogs;
  TSessionManager manager;

  void SetUp() override { manager.SetUserDialogs(&dialogs); }
  std::unique_ptr<TConvertSession> NewSession(const char* kind) {
    return factory->NewSession(TConvertTypeOptions::CreateFromConvertType(kind));
  }
};

// Stands in for the wizard's pages.
class TFakeFormMapper : public TSessionFormMapper {
 public:
  bool Valid = true;
  bool ThrowOnFormToSession = false;
  std::vector<std::string> Calls;
  void FormToSession() override {
    Calls.push_back("FormToSession");
    if (ThrowOnFormToSession) throw std::runtime_error("page broken");
  }
  void SessionToForm() override { Calls.push_back("SessionToForm"); }
  bool Validate() override {
    Calls.push_back("Validate");
    return Valid;
  }
};

}  // namespace

TEST_F(SessionManagerTest, AsksOnlyForChangedNonBlankSessions) {
  // New multi-table sessions without chosen tables are blank: nothing to ask.
  for (const char* kind : {"TableSetToTable", "TableSetToTableSet"})
    EXPECT_FALSE(manager.AskSaveChanges(NewSession(kind).get())) << kind;
  EXPECT_TRUE(dialogs.Questions.empty());

  // A new one-table session always asks.
  auto fresh = NewSession("TableToTable");
  dialogs.ConfirmAnswers = {true};
  EXPECT_TRUE(manager.AskSaveChanges(fresh.get()));
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(dialogs.Questions[0], "Save changed session now?\r\n" + fresh->GetCaption());

  // Loaded and unchanged: nothing; changed: asked once, the answer "No" gives false.
  std::string file = dir.File("t.uld");
  FilledSession(*factory, "TableToTable")->SaveToFile(file);
  auto loaded = factory->LoadSession(file);
  dialogs.Questions.clear();
  EXPECT_FALSE(manager.AskSaveChanges(loaded.get()));
  EXPECT_TRUE(dialogs.Questions.empty());
  loaded->MiscOptions()->ErrorsToAllow = 99;
  dialogs.ConfirmAnswers = {false};
  EXPECT_FALSE(manager.AskSaveChanges(loaded.get()));
  ASSERT_EQ(dialogs.Questions.size(), 1u);
  EXPECT_EQ(dialogs.Questions[0], "Save changed session now?\r\n" + file);
}

TEST_F(SessionManagerTest, SaveDialogCompletesNamesAndKeepsDialogOpenOnBadInput) {
  auto s = FilledSession(*factory, "TableToTable");
  TSessionSaveDlg dlg(*s);
  EXPECT_EQ(dlg.Description(), "Save Session (" + ReplaceAll(s->GetDescription(), "\r\n", "  ") + ")");
  EXPECT_EQ(dlg.FileFilter(), "Import From Table Session(*.uld)|*.uld");

  const std::string docs = DocumentsFolder() + "/Pelmora/";
  std::filesystem::remove_all(docs);
  struct Case {
    std::string entered, completed;
  } cases[] = {
      {" my session ", docs + "my_session.uld"},
      {"keep.ext", docs + "keep.ext"},
      {dir.File("with space"), dir.File("with space") + ".uld"},
  };
  for (const Case& c : cases) EXPECT_EQ(dlg.CompleteFileName(c.entered), c.completed) << c.entered;
  EXPECT_TRUE(std::filesystem::is_directory(docs));

  // Empty name, then a folder that cannot hold the file, then a good name: two messages, saved once.
  std::string blocked = dir.File("no such folder/x.uld");
  dialogs.SaveAttempts = {{"   ", TButton::OK}, {blocked, TButton::OK}, {"my session", TButton::OK}};
  EXPECT_TRUE(manager.SaveSession(s.get()));
  ASSERT_EQ(dialogs.Messages.size(), 2u);
  EXPECT_EQ(dialogs.Messages[0], "Please choose/enter Sessoin file.");
  EXPECT_EQ(dialogs.Messages[1], "Can not create Session file \"" + blocked +
                                     "\": No such file or directory, please select another file.");
  EXPECT_EQ(s->FileName, docs + "my_session.uld");
  EXPECT_EQ(TIniFile(s->FileName).ReadString("Load", "ConvertType", ""), "TableToTable");
  EXPECT_TRUE(dialogs.BatchFileRequests.empty());
  EXPECT_EQ(dialogs.SaveDescriptions.size(), 1u);
}

TEST_F(SessionManagerTest, SaveResultAndBatchFileChoice) {
  auto s = FilledSession(*factory, "QueryToTable");
  // Cancelled before any save: no file.
  dialogs.SaveAttempts = {{"", TButton::Cancel}};
  EXPECT_FALSE(manager.SaveSession(s.get()));
  EXPECT_TRUE(s->FileName.empty());

  std::string file = dir.File("q");
  dialogs.SaveAttempts = {{file, TButton::SaveAndMakeBatchFile}};
  EXPECT_TRUE(manager.SaveSession(s.get()));
  EXPECT_EQ(s->FileName, file + ".ulq");
  EXPECT_EQ(dialogs.BatchFileRequests, std::vector<std::string>{file + ".ulq"});

  // Cancelled later: the session's file still exists, so the answer is true, and no batch file.
  dialogs.SaveAttempts = {{"", TButton::Cancel}};
  EXPECT_TRUE(manager.SaveSession(s.get()));
  EXPECT_EQ(dialogs.BatchFileRequests.size(), 1u);

  // Without the window's dialogs every save is declined and nothing is asked.
  TSessionManager headless;
  auto other = NewSession("TableToTable");
  EXPECT_FALSE(headless.SaveSession(other.get()));
  EXPECT_FALSE(headless.AskSaveChanges(other.get()));
}

TEST_F(SessionManagerTest, SaveLoadAgentOfTheWizard) {
  auto s = FilledSession(*factory, "TableToTable");
  TFakeFormMapper pages;
  TConvertSessionSaveLoadAgent agent(s.get(), &pages, &manager);

  // Invalid pages: nothing saved, nothing copied into the session.
  pages.Valid = false;
  EXPECT_FALSE(agent.Save());
  EXPECT_EQ(pages.Calls, std::vector<std::string>{"Validate"});
  pages.Valid = true;
  pages.Calls.clear();
  std::string file = dir.File("agent.uld");
  dialogs.SaveAttempts = {{file, TButton::OK}};
  EXPECT_TRUE(agent.Save());
  EXPECT_EQ(pages.Calls, (std::vector<std::string>{"Validate", "FormToSession"}));
  EXPECT_TRUE(std::filesystem::exists(file));

  // Unchanged since the save: closing asks nothing.
  pages.Calls.clear();
  EXPECT_TRUE(agent.CloseQuery());
  EXPECT_TRUE(dialogs.Questions.empty());

  // Changed, "Yes", invalid pages: the window stays open.
  s->MiscOptions()->ErrorsToAllow = 1;
  dialogs.ConfirmAnswers = {true};
  pages.Valid = false;
  EXPECT_FALSE(agent.CloseQuery());
  // Changed, "Yes", valid, but the save dialog cancelled: the changes are not dropped.
  pages.Valid = true;
  dialogs.ConfirmAnswers = {true};
  dialogs.SaveAttempts = {{"", TButton::Cancel}};
  EXPECT_TRUE(std::filesystem::exists(file));
  auto fresh = NewSession("TableToTable");
  TConvertSessionSaveLoadAgent freshAgent(fresh.get(), &pages, &manager);
  EXPECT_FALSE(freshAgent.CloseQuery());
  // Changed, "No": closes without saving.
  dialogs.ConfirmAnswers = {false};
  EXPECT_TRUE(agent.CloseQuery());
  EXPECT_EQ(factory->LoadSession(file)->MiscOptions()->ErrorsToAllow, 5);
  // A page that fails to copy into the session does not keep the window open.
  pages.ThrowOnFormToSession = true;
  EXPECT_TRUE(agent.CloseQuery());

  pages.Calls.clear();
  auto other = NewSession("TableToTable");
  TConvertSessionSaveLoadAgent loader(other.get(), &pages, &manager);
  loader.Load(file);
  EXPECT_EQ(pages.Calls, std::vector<std::string>{"SessionToForm"});
  EXPECT_TRUE(other->IsEqual(*factory->LoadSession(file)));
}

/*
 * Test support for the wizard tests. TWizardFactoryScope registers the application and wizard
 * classes and publishes a session object factory for its lifetime. It can also register, under the
 * real package and controller names, classes that append each call to one shared list and answer
 * CheckOptions from a per-role map. Drive runs a blocking wizard start, with the test's actions
 * fired from the event loop inside it, and then closes whatever page is left showing.
 * TMessageBoxCloser, Choose and TErrorReports let a test answer message boxes, pick combo items by
 * key and collect error reports.
 */
#include "wizard_fixture.h"

#include <QElapsedTimer>
#include <QTest>

#include "app/class_init.h"
#include "persist/session_object_factory.h"
#include "platform/class_registry.h"
#include "ui/wizard/convert_ui_package.h"
#include "ui/wizard/wizard_class_init.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora::test {

// A function-local static: one list for the whole process, built on first use; every
// TWizardFactoryScope clears it, so a test sees only its own calls.
std::vector<std::string>& StandInCalls() {
  static std::vector<std::string> calls;
  return calls;
}

// Maps a role to its validation answer; a role with no entry counts as valid.
std::map<std::string, bool>& StandInValid() {
  static std::map<std::string, bool> valid;
  return valid;
}

namespace {

void Record(const std::string& call) { StandInCalls().push_back(call); }
// Records "<role>.Validate" before answering, so the call log also shows when a check ran; e.g.
// StandInValid()["FieldMap"] = false makes the next FieldMap CheckOptions fail.
bool ValidAs(const std::string& role) {
  Record(role + ".Validate");
  auto it = StandInValid().find(role);
  return it == StandInValid().end() || it->second;
}

// Wraps any package base; Bind only logs the owner, and the object handed over in the create args
// is kept so it lives as long as the package.
template <class Base>
class TStandInPackage : public Base, public TFactoryCreatedObject {
public:
  explicit TStandInPackage(std::string role) : role_(std::move(role)) {}
  void InitCreated(TFactoryCreateArgs& args) override { inner_ = std::move(args.Inner); }
  void Bind(QWidget* owner) override { Record(role_ + ".Bind:" + OwnerName(owner)); }

private:
  std::string role_;
  std::unique_ptr<TObject> inner_;
};

// The base SetOptions runs before the call is logged, so the model still reaches the base class.
class TStandInSourceSet : public TSourceSetController {
public:
  void SetOptions(TDataConvertModel* model) override {
    TSourceSetController::SetOptions(model);
    Record("SourceSet.SetOptions");
  }
  void InitUI() override { Record("SourceSet.InitUI"); }
  bool CheckOptions() override { return ValidAs("SourceSet"); }
};

class TStandInDestSet : public TDestSetController {
public:
  void SetOptions(TDataConvertModel* model) override {
    TDestSetController::SetOptions(model);
    Record("DestSet.SetOptions");
  }
  void InitUI() override { Record("DestSet.InitUI"); }
  bool CheckOptions() override { return ValidAs("DestSet"); }
  void SourceChanged() override { Record("DestSet.SourceChanged"); }
  void ViewData() override { Record("DestSet.ViewData"); }
};

// Both Fill methods do nothing, so no field grid is filled through this class.
class TStandInFieldMap : public TFieldMapController {
public:
  void InitUI() override { Record("FieldMap.InitUI"); }
  bool CheckOptions() override { return ValidAs("FieldMap"); }
  void FillSourceFields() override {}
  void FillDestFields() override {}
  void SourceChanged() override { Record("FieldMap.SourceChanged"); }
  void DestChanged() override { Record("FieldMap.DestChanged"); }
  void SaveOptions() override { Record("FieldMap.SaveOptions"); }
};

class TStandInPreview : public TPreviewController {
public:
  void InitUI() override { Record("Preview.InitUI"); }
  void SelectColumn(int) override {}
  void SourceChanged() override { Record("Preview.SourceChanged"); }
  void FieldMapChanged() override { Record("Preview.FieldMapChanged"); }
};

class TStandInItemMap : public TItemMapController {
public:
  void InitUI() override { Record("ItemMap.InitUI"); }
  bool CheckOptions() override { return ValidAs("ItemMap"); }
  void SourceChanged() override { Record("ItemMap.SourceChanged"); }
  void DestChanged() override { Record("ItemMap.DestChanged"); }
  void ConvertFinished() override { Record("ItemMap.ConvertFinished"); }
};

// The args are captured by value, and each object the registry creates gets its own copy of them.
template <class T, class... Args>
void RegisterAs(const std::string& name, Args... args) {
  TRttiUtil::RegisterClassType(TConvertSessionObjectFactory::QualifiedClassName(name),
                               [args...] { return std::unique_ptr<TObject>(new T(args...)); });
}

}  // namespace

// Several names share a role (SourceArea, DestArea), and both set-controller names map to one
// class, so their calls read the same in the log.
void RegisterStandIns() {
  using TPart = TStandInPackage<TPartUIPackage>;
  RegisterAs<TPart>("ShowDataSourceUIPackage", std::string("SourceArea"));
  RegisterAs<TPart>("TableSourceUIPackage", std::string("TableSource"));
  RegisterAs<TPart>("QuerySourceUIPackage", std::string("QuerySource"));
  RegisterAs<TPart>("NItemSourceSetUIPackage", std::string("SourceArea"));
  RegisterAs<TPart>("SchemaChoiceUIPackage", std::string("SchemaChoice"));
  RegisterAs<TPart>("TableDestUIPackage", std::string("DestArea"));
  RegisterAs<TPart>("NItemDestSetUIPackage", std::string("DestArea"));
  RegisterAs<TPart>("SchemaContainUIPackage", std::string("SchemaContain"));
  RegisterAs<TPart>("FieldMapUIPackage", std::string("FieldMap"));
  RegisterAs<TPart>("GridPreviewUIPackage", std::string("Preview"));
  RegisterAs<TStandInPackage<TItemMapPartUIPackage>>("ItemMapUIPackage", std::string("ItemMap"));
  for (const char* name : {"1ItemSourceSetController", "NItemSourceSetController"}) RegisterAs<TStandInSourceSet>(name);
  for (const char* name : {"1ItemDestSetController", "NItemDestSetController"}) RegisterAs<TStandInDestSet>(name);
  RegisterAs<TStandInFieldMap>("TableFieldMapController");
  RegisterAs<TStandInPreview>("GridPreviewController");
  RegisterAs<TStandInItemMap>("NToNItemMapController");
}

// The scope owns the factory; calls and validity answers are cleared after registration, so
// nothing logged while classes were registered leaks into a test.
TWizardFactoryScope::TWizardFactoryScope(bool standIns) : standIns_(standIns) {
  RegisterAllClasses();
  RegisterWizardUIClasses();
  if (standIns_) RegisterStandIns();
  StandInCalls().clear();
  StandInValid().clear();
  factory = TDBToDBSessionObjectFactory::Create();
  GlobalStore().SessionObjectFactory = factory.get();
}

TWizardFactoryScope::~TWizardFactoryScope() {
  // The global pointer is cleared here, before the factory member is destroyed after this body
  // runs.
  GlobalStore().SessionObjectFactory = nullptr;
  if (standIns_) RegisterWizardPageClasses();  // the real pages again for whatever runs next
}

// Polls every 20 ms. The "closing" property keeps a box from being counted twice while its click
// is still being handled. The button pressed is the requested answer if the box has it, else the
// default button, else the first one.
TMessageBoxCloser::TMessageBoxCloser(QMessageBox::StandardButton answer) : answer_(answer) {
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box->property("closing").toBool()) continue;
      box->setProperty("closing", true);
      Texts.push_back(box->text().toStdString());
      QAbstractButton* button = answer_ != QMessageBox::NoButton ? box->button(answer_) : nullptr;
      if (!button) button = box->defaultButton();
      if (!button) button = box->buttons().value(0);
      if (button) button->click();
    }
  });
  timer_.start(20);
}

// Returns null when no page is visible, and records a failure if more than one page is.
TWizardDlg* VisiblePage(TConvertWizard& wizard) {
  TWizardDlg* shown = nullptr;
  for (auto& page : wizard.Dialogs)
    if (page->isVisible()) {
      EXPECT_EQ(shown, nullptr) << "two pages shown at once";
      shown = page.get();
    }
  return shown;
}

// The zero-delay timer fires only once start is running an event loop, as a modal wizard does. A
// failed ASSERT inside the actions leaves only that lambda, so done is still set and a page is
// still closed, which lets start return. If start returns without running the loop, done stays
// false.
void Drive(TConvertWizard& wizard, const std::function<void()>& start, const std::function<void()>& actions) {
  bool done = false;
  QTimer::singleShot(0, [&] {
    actions();
    done = true;
    for (auto& page : wizard.Dialogs)
      if (page->isVisible()) {
        page->OnClose(page.get());  // ends the wizard whatever state the actions left
        break;
      }
  });
  start();
  EXPECT_TRUE(done);
}

QStringList Items(QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

void Choose(QComboBox* box, const QString& text) {
  // Matching is exact and case-sensitive, so "PETS" and "pets" are told apart. A failed ASSERT
  // here returns from Choose only, and the caller goes on.
  const int wanted = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  ASSERT_GE(wanted, 0) << text.toStdString() << " not in " << Items(box).join(",").toStdString();
  // Moving with arrow keys, instead of setting the index, makes the box change as it would for a
  // user's keystrokes.
  box->setFocus();
  while (box->currentIndex() < wanted) QTest::keyClick(box, Qt::Key_Down);
  while (box->currentIndex() > wanted) QTest::keyClick(box, Qt::Key_Up);
}

TErrorReports::TErrorReports() {
  // The handler in place before is kept and put back by the destructor, so nested or later
  // handlers are left as they were.
  previous_ = SetErrorReportHandler([this](const std::string& message) { Messages.push_back(message); });
}

TErrorReports::~TErrorReports() { SetErrorReportHandler(std::move(previous_)); }

}  // namespace pelmora::test

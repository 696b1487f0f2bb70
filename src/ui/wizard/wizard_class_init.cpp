#include "ui/wizard/wizard_class_init.h"

#include "persist/session_object_factory.h"
#include "platform/class_registry.h"
#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/run_page.h"
#include "ui/wizard/convert_ui_package.h"
#include "ui/wizard/page_class_init.h"
#include "ui/wizard/view_configuration.h"
#include "ui/wizard/wizard_pages.h"

namespace pelmora {

namespace {

template <class T>
void Register(const std::string& name) {
  TRttiUtil::RegisterClassType<T>(TConvertSessionObjectFactory::QualifiedClassName(name));
}

}  // namespace

void RegisterWizardUIClasses() {
  Register<TConvertUIPackage>("ConvertUIPackage");
  Register<TBatchConvertUIPackage>("BatchConvertUIPackage");
  Register<TPartUIPackage>("PartUIPackage");
  Register<TNullItemMapUIPackage>("NullItemMapUIPackage");
  Register<TConvertExecuteUIPackage>("ConvertExecuteUIPackage");
  Register<TNItemConvertExecuteUIPackage>("NItemConvertExecuteUIPackage");
  Register<TConvertSessionViewConfiguration>("ConvertSessionViewConfiguration");
  Register<TNullItemMapController>("NullItemMapController");
  Register<TNullFieldMapController>("NullFieldMapController");
  Register<TNullPreviewController>("NullPreviewController");
  Register<TConvertSessionExecuteController>("ConvertSessionExecuteController");
  Register<TNItemConvertSessionExecuteController>("NItemConvertSessionExecuteController");
  Register<TOpenTableDlg>("OpenTableDlg");
  Register<TOpenQueryDlg>("OpenQueryDlg");
  Register<TSelectSourceDBSchemaDlg>("SelectSourceDBSchemaDlg");
  Register<TSetTableDlg>("SetTableDlg");
  Register<TSelectDestDBSchemaDlg>("SelectDestDBSchemaDlg");
  Register<TItemMapDlg>("ItemMapDlg");
  Register<TPreviewSummaryDlg>("PreviewSummaryDlg");
  Register<TSimpleSummaryDlg>("SimpleSummaryDlg");
  Register<TOutputDlg>("OutputDlg");
  Register<TOutputAllDlg>("OutputAllDlg");
  RegisterWizardPageClasses();
}

}  // namespace pelmora

/*
 * Makes every wizard form, page package and controller creatable by name. Each class goes into the
 * class registry under the qualified name that the session object factory derives from a short
 * name, so code that holds only that name can get an instance. RegisterWizardUIClasses covers the
 * wizard starter, its dialogs, packages and execute controllers, and ends by calling
 * RegisterWizardPageClasses, so one call registers both sets. These registrations have to run
 * before the factory is asked for any of these names.
 */
#include "ui/wizard/wizard_class_init.h"

#include "persist/session_object_factory.h"
#include "platform/class_registry.h"
#include "ui/wizard/convert_ui_package.h"
#include "ui/wizard/convert_wizard.h"
#include "ui/wizard/data_convert_controller.h"
#include "ui/wizard/dest_set_controller.h"
#include "ui/wizard/field_map.h"
#include "ui/wizard/item_map_dest_column_controller.h"
#include "ui/wizard/item_map_dlg.h"
#include "ui/wizard/item_map_fileds_config_column_controller.h"
#include "ui/wizard/item_map_source_column_controller.h"
#include "ui/wizard/item_map_ui_package.h"
#include "ui/wizard/n_to_n_item_map_controller.h"
#include "ui/wizard/open_query_dlg.h"
#include "ui/wizard/open_table_dlg.h"
#include "ui/wizard/output_dlg.h"
#include "ui/wizard/preview_summary_dlg.h"
#include "ui/wizard/query_source_controller.h"
#include "ui/wizard/run_page.h"
#include "ui/wizard/schema_choice_controller.h"
#include "ui/wizard/schema_contain_controller.h"
#include "ui/wizard/select_dest_db_schema_dlg.h"
#include "ui/wizard/select_source_db_schema_dlg.h"
#include "ui/wizard/set_table_dlg.h"
#include "ui/wizard/show_data_source_controller.h"
#include "ui/wizard/source_set_controller.h"
#include "ui/wizard/table_dest_controller.h"
#include "ui/wizard/table_source_controller.h"
#include "ui/wizard/view_configuration.h"

namespace pelmora {

namespace {

// Passes the short name through the factory's QualifiedClassName, so every entry below follows the
// same naming scheme as the lookups. The C++ type and its registered string are independent:
// lookups must match the string, not the type name.
template <class T>
void Register(const std::string& name) {
  TRttiUtil::RegisterClassType<T>(TConvertSessionObjectFactory::QualifiedClassName(name));
}

}  // namespace

void RegisterWizardUIClasses() {
  // The starter does not go through Register. It is registered under the interface's own qualified
  // name, so a lookup by that interface name yields this concrete starter.
  TRttiUtil::RegisterClassType<TConvertWizardStarter>(TWizardStarterIntf::QualifiedClassName);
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
  // Called last, so the page classes are registered in the same call as the dialogs that host
  // them.
  RegisterWizardPageClasses();
}

void RegisterWizardPageClasses() {
  Register<TShowDataSourceUIPackage>("ShowDataSourceUIPackage");
  Register<TTableSourceUIPackage>("TableSourceUIPackage");
  Register<TQuerySourceUIPackage>("QuerySourceUIPackage");
  Register<TNItemSourceSetUIPackage>("NItemSourceSetUIPackage");
  Register<TSchemaChoiceUIPackage>("SchemaChoiceUIPackage");
  Register<TTableDestUIPackage>("TableDestUIPackage");
  Register<TNItemDestSetUIPackage>("NItemDestSetUIPackage");
  Register<TSchemaContainUIPackage>("SchemaContainUIPackage");
  Register<TFieldMapUIPackage>("FieldMapUIPackage");
  Register<TGridPreviewUIPackage>("GridPreviewUIPackage");
  Register<TItemMapUIPackage>("ItemMapUIPackage");

  // Short names are passed exactly as written, including those that start with a digit, and the
  // qualified name is built from these strings.
  Register<T1ItemSourceSetController>("1ItemSourceSetController");
  Register<TNItemSourceSetController>("NItemSourceSetController");
  Register<TShowDataSourceController>("ShowDataSourceController");
  Register<TTableSourceController>("TableSourceController");
  Register<TQuerySourceController>("QuerySourceController");
  Register<TSchemaChoiceController>("SchemaChoiceController");
  Register<T1ItemDestSetController>("1ItemDestSetController");
  Register<TNItemDestSetController>("NItemDestSetController");
  Register<TTableDestController>("TableDestController");
  Register<TSchemaContainController>("SchemaContainController");
  Register<TTableFieldMapController>("TableFieldMapController");
  Register<TGridPreviewController>("GridPreviewController");
  Register<TNToNItemMapController>("NToNItemMapController");
  Register<TTableItemMapSourceColumnController>("TableItemMapSourceColumnController");
  Register<TTableItemMapDestColumnController>("TableItemMapDestColumnController");
  // The registered string spells "Fields" while the type spells "Fileds". Lookups use the string,
  // so it must stay as it is for anything that already refers to it.
  Register<TTableItemMapFiledsConfigColumnController>("TableItemMapFieldsConfigColumnController");
}

}  // namespace pelmora

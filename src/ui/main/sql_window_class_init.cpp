/*
 * Registers the five SQL-window and viewer classes with the class registry, each under a dotted
 * unit-and-class name.
 */
#include "ui/main/sql_window_class_init.h"

#include "platform/class_registry.h"
#include "ui/main/sql_form.h"
#include "ui/main/view_data_form.h"
#include "ui/main/viewer_forms.h"

namespace pelmora {

void RegisterSqlWindowClasses() {
  TRttiUtil::RegisterClassType<TSqlForm>("USqlForm.TSqlForm");
  TRttiUtil::RegisterClassType<TViewDataForm>("UViewDataForm.TViewDataForm");
  TRttiUtil::RegisterClassType<TSqlMessageForm>("USqlMessageForm.TSqlMessageForm");
  TRttiUtil::RegisterClassType<TTextViewerForm>("UTextViewerForm.TTextViewerForm");
  TRttiUtil::RegisterClassType<TLogViewerForm>("ULogViewerForm.TLogViewerForm");
}

}  // namespace pelmora

#pragma once
// The base of the summary pages: the session's description.
#include "persist/session_object_factory.h"
#include "platform/class_registry.h"
#include "ui/wizard/wizard_dlg.h"

namespace pelmora {

class TConvertSession;

class TSummaryDlg : public TWizardDlg {
  Q_OBJECT
public:
  using TWizardDlg::TWizardDlg;
  // "From : " source, CR LF, "To : " target into "memSummary".
  virtual void ShowSummary(TConvertSession& session);
};

}  // namespace pelmora

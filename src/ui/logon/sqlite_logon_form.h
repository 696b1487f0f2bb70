#pragma once
// The SQLite logon form ("USqliteLogonForm.TSqliteLogonForm"): the file, its password and the
// unicode flag; a non-blank password is tried with each encryption algorithm in turn.
#include "ui/logon/db_logon_form.h"

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace pelmora {

class TSqliteLogonForm : public TDBLogonForm {
  Q_OBJECT
public:
  explicit TSqliteLogonForm(QWidget* parent = nullptr);

  // The algorithms a non-blank password is tried with, in order.
  static const std::vector<std::string>& EncryptionAlgorithms();

protected:
  void InitForm() override;
  void ConnectDatabase() override;
  bool ValidateInput() override;
  std::string GetErrorDetail() const override;
  bool NeedsPassword() const override { return false; }
  void OptionToControls(TDBLogonOption& option) override;
  void ControlsToOption(TDBLogonOption& option) override;

private:
  void BrowseFile();

  QLineEdit* edtSqliteFile_;
  QToolButton* btnBrowse_;
  QLineEdit* edtPassword_;
  QCheckBox* chkSavePassword_;
  QCheckBox* chkUseUnicode_;
};

}  // namespace pelmora

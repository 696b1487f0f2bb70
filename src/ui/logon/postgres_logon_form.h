#pragma once
// The PostgreSQL logon form ("UPostgresLogonForm.TPostgresLogonForm"): server, port, user,
// password, database (whose drop-down lists the server's databases) and the unicode flag.
#include <QComboBox>

#include "ui/logon/db_logon_form.h"

class QCheckBox;
class QLineEdit;

namespace pelmora {

// A combo box that says when it is about to open its list.
class TDropDownComboBox : public QComboBox {
  Q_OBJECT
public:
  using QComboBox::QComboBox;
  void showPopup() override;
signals:
  void dropDown();
};

class TPostgresLogonForm : public TDBLogonForm {
  Q_OBJECT
public:
  explicit TPostgresLogonForm(QWidget* parent = nullptr);

  // Lists the server's databases in cbbDatabase, unless the text is the one of the last listing.
  void cbbDatabaseDropDown();

protected:
  void InitForm() override;
  bool ValidateInput() override;
  void OptionToControls(TDBLogonOption& option) override;
  void ControlsToOption(TDBLogonOption& option) override;

private:
  QLineEdit* edServer_;
  QLineEdit* edtPort_;
  QLineEdit* edUsername_;
  QLineEdit* edPassword_;
  QCheckBox* chkSavePassword_;
  TDropDownComboBox* cbbDatabase_;
  QCheckBox* chkUseUnicode_;
  QString lastListedText_;
  bool listed_ = false;
};

}  // namespace pelmora

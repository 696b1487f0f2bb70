#pragma once
// The PostgreSQL logon form ("UPostgresLogonForm.TPostgresLogonForm"): a connection URI, server,
// port, user, password, database (whose drop-down lists the server's databases), the unicode flag
// and the "SSL" group (mode, root certificate, client certificate and key).
#include <QComboBox>

#include "ui/logon/db_logon_form.h"

class QCheckBox;
class QLineEdit;

namespace pelmora {

class TFileNameEdit;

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
  // With a URI, server, port and database come from it: their boxes are off and not sent.
  void UpdateUriFields();
  QWidget* MakeSslGroup();

  QLineEdit* edtConnectionString_;
  QComboBox* cbbSSLMode_;
  TFileNameEdit* edtSSLRootCert_;
  TFileNameEdit* edtSSLCert_;
  TFileNameEdit* edtSSLKey_;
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

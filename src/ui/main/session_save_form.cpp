/*
 * Builds the Save Session window on top of a TSessionSaveDlg, which supplies the caption texts,
 * the file filter, the initial name and the description, and decides whether a name is accepted.
 * OK and the batch button both go through Save, which hands the typed name and the batch flag to
 * the logic object's Accept. The dialog closes only when Accept returns true; otherwise it shows
 * the logic's ErrorMessage and puts focus back in the file box. The logic object is held by
 * reference, so it must outlive the form.
 */
#include "ui/main/session_save_form.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/strings.h"
#include "ui/common/file_name_edit.h"
#include "ui/common/guarded.h"
#include "ui/common/message_box.h"

namespace pelmora {

// Keeps every even-indexed part of the "|"-split filter (the descriptions) and joins them with
// ";;". For example, "Session (*.ses)|*.ses|All (*)|*" gives "Session (*.ses);;All (*)". A
// trailing description with no pattern after it is still kept.
QString DialogFilter(const std::string& filter) {
  // Pairs of description and pattern; the file dialog reads the descriptions alone.
  QStringList descriptions;
  const std::vector<std::string> parts = SplitString(filter, "|");
  for (size_t i = 0; i < parts.size(); i += 2) descriptions << QString::fromStdString(parts[i]);
  return descriptions.join(";;");
}

TSessionSaveForm::TSessionSaveForm(TSessionSaveDlg& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName("SessionSaveDlg");
  setWindowTitle(TSessionSaveDlg::Caption);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(TSessionSaveDlg::FileLabel, this);
  label->setObjectName("lblFile");
  layout->addWidget(label);
  edtFile = new TFileNameEdit(this);
  edtFile->setObjectName("edtFile");
  edtFile->setDialogFilter(DialogFilter(logic.FileFilter()));
  edtFile->setFileName(QString::fromStdString(logic.InitialFileName()));
  label->setBuddy(edtFile);
  layout->addWidget(edtFile);
  lblDescription = new QLabel(QString::fromStdString(logic.Description()), this);
  lblDescription->setObjectName("lblDescription");
  lblDescription->setWordWrap(true);
  layout->addWidget(lblDescription);
  layout->addStretch();

  auto* buttons = new QDialogButtonBox(this);
  btnOK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  btnOK->setObjectName("btnOK");
  btnCancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  btnCancel->setObjectName("btnCancel");
  btnBatch = buttons->addButton(TSessionSaveDlg::BatchButtonCaption, QDialogButtonBox::ActionRole);
  btnBatch->setObjectName("btnBatch");
  connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { Save(false); }); });
  connect(btnBatch, &QPushButton::clicked, this, [this] { Guarded([this] { Save(true); }); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 150);
}

// Both the OK and the batch buttons end here and differ only in the flag passed to Accept.
void TSessionSaveForm::Save(bool makeBatchFile) {
  if (logic_.Accept(edtFile->fileName().toStdString(), makeBatchFile)) {
    accept();
    return;
  }
  ShowMessage(this, logic_.ErrorMessage, QMessageBox::Warning, TSessionSaveDlg::Caption);
  edtFile->setFocus();
}

}  // namespace pelmora

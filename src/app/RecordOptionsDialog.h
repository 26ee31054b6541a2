#pragma once

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace bw {

class RecordOptionsForm;
// "Record Options...": the fields of a RecordOptionsForm, which holds what they mean. Every
// change goes straight into the form; the caller keeps the form's choices only when the dialog
// is accepted.
class RecordOptionsDialog final : public QDialog {
    Q_OBJECT
public:
    RecordOptionsDialog(RecordOptionsForm& form, QWidget* parent = nullptr);

private:
    QLineEdit* lineEdit(const char* name, const QString& text, const QString& placeholder);
    void showArrays();
    void checkChoices();

    RecordOptionsForm& m_form;
    QLineEdit* m_maxBytes = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_arrays = nullptr;
    QComboBox* m_format = nullptr;
    QLineEdit* m_groupBy = nullptr;
    QLabel* m_problem = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace bw

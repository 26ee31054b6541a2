/*
 * Builds the Record Options dialog as a form over a RecordOptionsForm. Each field writes its new
 * value into the form on every edit and then runs checkChoices. checkChoices shows the form's
 * first problem and enables OK only when there is none. The arrays button asks the form for the
 * first listed file's arrays and offers them in a popup menu. Choosing one sets the path box,
 * which flows into the form through the same textChanged handler.
 */
#include "app/RecordOptionsDialog.h"

#include "app/WindowRecordChoices.h"
#include "core/ErrorReport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>

namespace bw {

RecordOptionsDialog::RecordOptionsDialog(RecordOptionsForm& form, QWidget* parent)
    : QDialog(parent)
    , m_form(form) {
    setObjectName(QStringLiteral("RecordOptionsDialog"));
    setWindowTitle(QStringLiteral("Record Options"));
    // The choices are read once to fill the fields; after this only the setters change them.
    const WindowRecordChoices& choices = form.choices();
    auto* layout = new QFormLayout(this);

    m_maxBytes = lineEdit("maxBytes", choices.maxBytes, QStringLiteral("no limit, or such as 10M"));
    // The form is updated before checking, so problem() sees the text just typed. The handler is
    // connected after the box is built with its initial text, so filling the box does not call the
    // setter.
    connect(m_maxBytes, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.setMaxBytes(text);
        checkChoices();
    });
    layout->addRow(QStringLiteral("&Largest piece:"), m_maxBytes);

    m_path = lineEdit("path", choices.path, QStringLiteral("top level, or /results"));
    connect(m_path, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.setPath(text);
        checkChoices();
    });
    m_arrays = new QPushButton(QStringLiteral("&Arrays in First File..."), this);
    m_arrays->setObjectName(QStringLiteral("arrays"));
    // The enabled state and tooltip are set once; they are not recomputed while the dialog is
    // open.
    m_arrays->setEnabled(form.canListArrays());
    m_arrays->setToolTip(form.canListArrays() ? QStringLiteral("Choose among the arrays of ") +
                                                    form.firstListedFile()
                                              : form.whyNoArrayList());
    connect(m_arrays, &QPushButton::clicked, this, &RecordOptionsDialog::showArrays);
    // The box is made wide enough for its placeholder plus two average characters, so the hint is
    // not clipped beside the button.
    m_path->setMinimumWidth(m_path->fontMetrics().horizontalAdvance(m_path->placeholderText()) +
                            m_path->fontMetrics().averageCharWidth() * 2);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path);
    pathRow->addWidget(m_arrays);
    // A row of two widgets has no buddy of its own: the label names the path's box.
    auto* pathLabel = new QLabel(QStringLiteral("Array &path:"), this);
    // The buddy lets the Alt+P mnemonic move focus into the path box.
    pathLabel->setBuddy(m_path);
    layout->addRow(pathLabel, pathRow);

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("format"));
    m_format->addItem(QStringLiteral("As the input"), int(RecordFormat::AsInput));
    m_format->addItem(QStringLiteral("JSON Lines"), int(RecordFormat::Lines));
    m_format->addItem(QStringLiteral("JSON array"), int(RecordFormat::Array));
    // Each item's data is the format's int value, so findData locates the stored choice. The
    // signal is connected after this, so the initial selection does not write back to the form.
    m_format->setCurrentIndex(m_format->findData(int(choices.format)));
    connect(m_format, &QComboBox::currentIndexChanged, this, [this] {
        m_form.setFormat(RecordFormat(m_format->currentData().toInt()));
        checkChoices();
    });
    layout->addRow(QStringLiteral("Pieces &as:"), m_format);

    m_groupBy =
        lineEdit("groupBy", choices.groupBy, QStringLiteral("no grouping, or such as /userId"));
    connect(m_groupBy, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_form.setGroupBy(text);
        checkChoices();
    });
    layout->addRow(QStringLiteral("&Group by:"), m_groupBy);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    layout->addRow(m_problem);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(m_buttons);
    // Shows the problem, if any, with the loaded choices, and sets OK to match before the dialog
    // first appears.
    checkChoices();
}

QLineEdit* RecordOptionsDialog::lineEdit(const char* name, const QString& text,
                                         const QString& placeholder) {
    // The box is parented to the dialog, which owns and deletes it.
    auto* edit = new QLineEdit(text, this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

void RecordOptionsDialog::showArrays() {
    std::vector<FoundArray> arrays;
    try {
        arrays = m_form.arrays();
    } catch (const Failure& failure) {
        // The failure's description replaces the problem text until the next edit runs
        // checkChoices.
        m_problem->setText(failure.description());
        return;
    }
    if (arrays.empty()) {
        m_problem->setText(QStringLiteral("No arrays in ") + m_form.firstListedFile());
        return;
    }
    QMenu menu(this);
    for (const FoundArray& array : arrays) {
        const QString place =
            array.pointer.isEmpty() ? QStringLiteral("(the top level)") : array.pointer;
        menu.addAction(
            QStringLiteral("%1 (%2 records)").arg(place, QLocale().toString(array.records)),
            [this, pointer = array.pointer] { m_path->setText(pointer); });
    }
    // exec blocks until a choice or dismissal; the menu opens at the button's lower left corner.
    menu.exec(m_arrays->mapToGlobal(QPoint(0, m_arrays->height())));
}

void RecordOptionsDialog::checkChoices() {
    const std::optional<QString> problem = m_form.problem();
    // With no problem, the empty string clears the label.
    m_problem->setText(problem.value_or(QString()));
    // Only OK is disabled; Cancel always stays available.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!problem);
}

} // namespace bw

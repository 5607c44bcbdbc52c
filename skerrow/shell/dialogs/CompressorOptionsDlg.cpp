// The datablocks header first: Qt's keyword macros must not meet the block headers.
#include "datablocks/VideoRecorder.h"

#include "shell/dialogs/CompressorOptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include "engine/MessageReporter.h"

namespace {

// The option's kind picks the widget and the stored text sets its first state. EditorText later
// tells the widgets apart by class to get the text back, so a new widget type here needs a
// matching branch there. The parent owns the widget returned.
QWidget* MakeEditor(const CCompressorOption& option, const std::string& value, QWidget* parent)
{
    switch (option.kind) {
    case CCompressorOption::kFlag: {
        auto* box = new QCheckBox(parent);
        // Only the exact word "true" ticks the box, the same word EditorText gives for a ticked
        // one.
        box->setChecked(value == "true");
        return box;
    }
    case CCompressorOption::kChoice: {
        auto* list = new QComboBox(parent);
        for (const CCompressorOption::Choice& c : option.choices) {
            // The name is only what the user sees. The value travels as item data, which findData
            // below and EditorText read.
            list->addItem(QString::fromStdString(c.name), QString::fromStdString(c.value));
            list->setItemData(list->count() - 1, QString::fromStdString(c.help), Qt::ToolTipRole);
        }
        int line = list->findData(QString::fromStdString(value));
        if (line < 0) {
            // A value between the named ones stays choosable as itself.
            list->addItem(QString::fromStdString(value), QString::fromStdString(value));
            line = list->count() - 1;
        }
        list->setCurrentIndex(line);
        return list;
    }
    default:
        return new QLineEdit(QString::fromStdString(value), parent);
    }
}

}  // namespace

CCompressorOptionsDlg::CCompressorOptionsDlg(CVideoCompressor& compressor, QWidget* parent)
    : QDialog(parent), m_compressor(compressor)
{
    setWindowTitle(QString::fromStdString(compressor.GetDescription() + " Settings"));
    auto* form = new QWidget;
    auto* rows = new QFormLayout(form);
    for (const CCompressorOption& option : compressor.Options()) {
        // Editors are appended in the order of Options(), so an index into m_editors is also an
        // index into the options. accept() pairs them by that index alone.
        QWidget* editor = MakeEditor(option, compressor.GetOption(option.name), form);
        // The option's name doubles as the object name, which is the key Editor() searches for.
        editor->setObjectName(QString::fromStdString(option.name));
        editor->setToolTip(QString::fromStdString(option.help));
        auto* label = new QLabel(QString::fromStdString(option.name), form);
        label->setToolTip(QString::fromStdString(option.help));
        rows->addRow(label, editor);
        m_editors.push_back(editor);
    }
    if (compressor.Options().empty()) rows->addRow(new QLabel(tr("This compressor has no settings of its own."), form));
    auto* scroll = new QScrollArea;
    // The form was made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // QDialog::accept is virtual, so OK reaches the override below and its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    resize(460, 420);
}

QWidget* CCompressorOptionsDlg::Editor(const std::string& name) const
{
    for (QWidget* editor : m_editors)
        if (editor->objectName().toStdString() == name) return editor;
    return nullptr;
}

std::string CCompressorOptionsDlg::EditorText(size_t row) const
{
    // The row must be below the number of editors, since there is no range check.
    QWidget* editor = m_editors[row];
    if (auto* box = qobject_cast<QCheckBox*>(editor)) return box->isChecked() ? "true" : "false";
    if (auto* list = qobject_cast<QComboBox*>(editor)) return list->currentData().toString().toStdString();
    // MakeEditor creates just three widget classes, so what is neither a check box nor a list is a
    // line edit.
    return static_cast<QLineEdit*>(editor)->text().toStdString();
}

void CCompressorOptionsDlg::accept()
{
    // Every changed value is checked before any is stored, so a refusal stores nothing.
    const std::vector<CCompressorOption>& options = m_compressor.Options();
    std::vector<std::pair<std::string, std::string>> changed;
    std::string refused;
    for (size_t row = 0; row < options.size(); ++row) {
        const std::string value = EditorText(row);
        const std::string& name = options[row].name;
        // A value left alone is neither checked nor stored, so OK on an untouched dialog simply
        // closes it.
        if (value == m_compressor.GetOption(name)) continue;
        std::string why;
        if (m_compressor.CheckOption(name, value, &why))
            changed.emplace_back(name, value);
        else
            refused += "\n" + name + " = \"" + value + "\": " + why;
    }
    // Refusals are gathered over all rows and reported together. Returning without QDialog::accept
    // keeps the dialog open with the user's entries intact.
    if (!refused.empty()) {
        CMessageReporter().Report(1, 0, 0, "The compressor refused these settings:", refused);
        return;
    }
    for (const auto& [name, value] : changed) m_compressor.SetOption(name, value);
    QDialog::accept();
}

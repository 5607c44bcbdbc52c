/*
 * Builds a small frameless question with an icon and two buttons, and wires each button to the
 * handler that ends the dialog. Each handler calls done() with its own result code, which DoModal
 * hands back to the caller. Layouts and widgets belong to the dialog and go with it.
 */
#include "shell/dialogs/FileSelectionDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CFileSelectionDlg::CFileSelectionDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FileSelectionDlg"));
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    layout->addWidget(picture, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("File Selection:"), this));
    auto* notUsed = new QPushButton(QStringLiteral("Not Used"), this);
    notUsed->setObjectName(QStringLiteral("NotUsed"));
    auto* select = new QPushButton(QStringLiteral("Select File ..."), this);
    select->setObjectName(QStringLiteral("SelectFile"));
    // Enter presses this button unless the other one has the focus.
    select->setDefault(true);
    column->addWidget(notUsed);
    column->addWidget(select);
    layout->addLayout(column);
    connect(notUsed, &QPushButton::clicked, this, &CFileSelectionDlg::OnNotUsed);
    connect(select, &QPushButton::clicked, this, &CFileSelectionDlg::OnSelectFile);
}

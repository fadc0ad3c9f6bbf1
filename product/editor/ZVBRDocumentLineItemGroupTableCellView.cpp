/*
 * Builds a heading cell for a group of lines: one bold label, filled with the group's name
 * whenever the table configures the cell for a group.
 */
#include "ZVBRDocumentLineItemGroupTableCellView.h"

#include "KeyValueCoding.h"

#include <QHBoxLayout>
#include <QLabel>

ZVBRDocumentLineItemGroupTableCellView::ZVBRDocumentLineItemGroupTableCellView(QWidget *parent)
    : QWidget(parent)
    , m_textField(new QLabel(this))
{
    m_textField->setObjectName(QStringLiteral("textField"));
    QFont bold = m_textField->font();
    bold.setBold(true);
    m_textField->setFont(bold);
    auto *layout = new QHBoxLayout(this);
    // The 2-point side margins match the plain line cell's, so group and line texts start at the
    // same inset.
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(m_textField);
}

void ZVBRDocumentLineItemGroupTableCellView::configureForLineItemGroupData(const QVariant &groupData)
{
    const QVariant name = KVC::valueForKeyPath(groupData, QStringLiteral("grouping.name"));
    m_textField->setText(name.toString());
}

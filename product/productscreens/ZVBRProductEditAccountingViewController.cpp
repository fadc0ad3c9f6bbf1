#include "ZVBRProductEditAccountingViewController.h"

#include "ZVBRProductService.h"

#include <QLineEdit>

namespace {

void showCode(QLineEdit *field, bool applies, const QString &code)
{
    field->setEnabled(applies);
    field->setPlaceholderText(
        applies ? QString()
                : QString::fromLatin1(
                    ZVBRProductEditAccountingViewController::NotApplicablePlaceholder));
    field->setText(applies ? code : QString());
}

} // namespace

ZVBRProductEditAccountingViewController::ZVBRProductEditAccountingViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

void ZVBRProductEditAccountingViewController::viewDidLoad()
{
    m_salesAccountTextField = outlet<QLineEdit>(QStringLiteral("salesAccountTextField"));
    m_cosAccountTextField = outlet<QLineEdit>(QStringLiteral("cosAccountTextField"));
    m_sohAccountTextField = outlet<QLineEdit>(QStringLiteral("sohAccountTextField"));
    connect(m_salesAccountTextField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_product->setSalesAccountCode(text); });
    connect(m_cosAccountTextField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_product->setCogsAccountCode(text); });
    connect(m_sohAccountTextField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_product->setStockAccountCode(text); });
}

void ZVBRProductEditAccountingViewController::viewDidAppear()
{
    refresh();
}

void ZVBRProductEditAccountingViewController::refresh()
{
    view();
    showCode(m_salesAccountTextField, m_product->isSold(), m_product->salesAccountCode());
    showCode(m_cosAccountTextField, m_product->isBought(), m_product->cogsAccountCode());
    showCode(m_sohAccountTextField, m_product->isInventoried(), m_product->stockAccountCode());
}

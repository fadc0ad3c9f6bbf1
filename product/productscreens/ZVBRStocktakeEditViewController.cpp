/*
 * Runs the count sheet of one stocktake. The constructor builds a sheet model on the stocktake.
 * viewDidLoad loads the products named in the stocktake's data once, fills the heading, wires the
 * controls and applies the filters. After that, every filter change rebuilds the model's product
 * list from that fixed list, so a product missing at load never appears later. Every button that
 * ends the sheet goes through closeWithResult: 1 after finalising or saving, 0 after cancelling or
 * closing a finalised sheet.
 */
#include "ZVBRStocktakeEditViewController.h"

#include "Alert+ZVBR.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDialogController.h"
#include "ZVBRFigureCellDelegate.h"
#include "ZVBRProductListRow.h"
#include "ZVBRProductService.h"
#include "ZVBRStocktake.h"
#include "ZVBRStocktakeSheetModel.h"
#include "ZVBRWarehouse.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

std::shared_ptr<ZVBRStocktakeEditViewController>
ZVBRStocktakeEditViewController::initWithStocktake(std::shared_ptr<ZVBRStocktake> stocktake)
{
    // Refusing a null stocktake here means the constructor and every slot can use m_stocktake
    // without checking it.
    if (!stocktake)
        return nullptr;
    return std::make_shared<ZVBRStocktakeEditViewController>(std::move(stocktake));
}

ZVBRStocktakeEditViewController::ZVBRStocktakeEditViewController(std::shared_ptr<ZVBRStocktake> stocktake)
    : m_stocktake(std::move(stocktake))
{
    zvbrInitFromNIB(*this);
    setTitle(QString::fromLatin1(Title));
    // The model is parented to this controller, so Qt deletes it with the controller. It shares
    // the stocktake, so counts typed into the table land in the same stocktake that save and
    // finalise work on.
    m_model = new ZVBRStocktakeSheetModel(m_stocktake, this);
}

ZVBRStocktakeEditViewController::~ZVBRStocktakeEditViewController() = default;

void ZVBRStocktakeEditViewController::viewDidLoad()
{
    m_hideNoStockCheckBox = outlet<QCheckBox>(QStringLiteral("hideNoStockCheckBox"));
    m_hideNoLocationCheckBox = outlet<QCheckBox>(QStringLiteral("hideNoLocationCheckBox"));
    m_searchField = outlet<QLineEdit>(QStringLiteral("searchField"));
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_finishStocktakeButton = outlet<QPushButton>(QStringLiteral("finishStocktakeButton"));
    m_saveAndCloseButton = outlet<QPushButton>(QStringLiteral("saveAndCloseButton"));
    auto *cancelButton = outlet<QPushButton>(QStringLiteral("cancelButton"));

    // The sheet's data is keyed by product ID as text. Each key is turned back into a number to
    // load its product, and a key that loads no product is left out of the list.
    const QVariantMap sheet = m_stocktake->stocktakeData();
    for (auto it = sheet.cbegin(); it != sheet.cend(); ++it) {
        if (auto product = ZVBRProductService::initWithProductServiceID(it.key().toLongLong()))
            m_inventoriedProducts.append(product);
    }
    // A stocktake without a warehouse gives an empty name. The ", finalised …" part is added only
    // for a finalised stocktake, and both times are shown in local time in the locale's short
    // format.
    const auto warehouse = m_stocktake->warehouse();
    outlet<QLabel>(QStringLiteral("headingLabel"))
        ->setText(QStringLiteral("Stocktake of %1, started %2%3")
                      .arg(warehouse ? warehouse->name() : QString(),
                           QLocale().toString(m_stocktake->createDate().toLocalTime(), QLocale::ShortFormat),
                           m_stocktake->isFinalised()
                               ? QStringLiteral(", finalised %1")
                                     .arg(QLocale().toString(m_stocktake->finalisedDate().toLocalTime(),
                                                             QLocale::ShortFormat))
                               : QString()));
    m_tableView->setModel(m_model);
    ZVBRFigureCellDelegate::install(m_tableView);
    zvbrShareColumnWidths(m_tableView, m_model->columnWithIdentifier(QStringLiteral("name")));
    // A finalised sheet cannot be finished or cancelled. The save button becomes Close, because
    // saveAndCloseButtonAction only closes with 0 for a finalised stocktake.
    if (m_stocktake->isFinalised()) {
        m_finishStocktakeButton->setVisible(false);
        cancelButton->setVisible(false);
        m_saveAndCloseButton->setText(QStringLiteral("Close"));
    }
    connect(m_hideNoStockCheckBox, &QCheckBox::toggled, this, &ZVBRStocktakeEditViewController::checkBoxDidChange);
    connect(m_hideNoLocationCheckBox, &QCheckBox::toggled, this, &ZVBRStocktakeEditViewController::checkBoxDidChange);
    connect(m_searchField, &QLineEdit::textChanged, this, &ZVBRStocktakeEditViewController::controlTextDidChange);
    connect(m_finishStocktakeButton, &QPushButton::clicked, this, &ZVBRStocktakeEditViewController::finishStocktakeAction);
    connect(m_saveAndCloseButton, &QPushButton::clicked, this, &ZVBRStocktakeEditViewController::saveAndCloseButtonAction);
    connect(cancelButton, &QPushButton::clicked, this, &ZVBRStocktakeEditViewController::cancelButtonAction);
    // Until this first pass the model holds no products, so the table would stay empty until a
    // control was touched.
    checkBoxDidChange();
}

void ZVBRStocktakeEditViewController::controlTextDidChange()
{
    // Search text goes through the same filter pass as the check boxes.
    checkBoxDidChange();
}

void ZVBRStocktakeEditViewController::checkBoxDidChange()
{
    // Calling view() first loads the view if needed, since the check boxes and the search field
    // read below are its outlets.
    view();
    const QVariantMap sheet = m_stocktake->stocktakeData();
    // A stocktake without a warehouse gives a null QVariant, which the product's location lookup
    // receives as is.
    const QVariant warehouseID = m_stocktake->warehouseID() ? QVariant(*m_stocktake->warehouseID()) : QVariant();
    // The search text and the product's name and code are folded the same way, so a match does not
    // depend on what folding normalises. An empty search after trimming shows every product.
    const QString search = ZVBRProductListRow::foldedForSearch(m_searchField->text().trimmed());
    QList<std::shared_ptr<ZVBRProductService>> shown;
    for (const auto &product : std::as_const(m_inventoriedProducts)) {
        const QVariantMap line = sheet.value(product->productServiceID().toString()).toMap();
        if (m_hideNoStockCheckBox->isChecked()) {
            const auto snapshot = ZVBRStocktakeSheetModel::lineQuantity(line, QStringLiteral("snapshot"));
            // A line with no snapshot recorded counts as having no stock and is hidden along with
            // a zero snapshot.
            if (!snapshot || snapshot->isZero())
                continue;
        }
        if (m_hideNoLocationCheckBox->isChecked() && product->warehouseLocationForWarehouseID(warehouseID).isEmpty())
            continue;
        // The search matches a substring of either the name or the product code.
        if (!search.isEmpty()
            && !ZVBRProductListRow::foldedForSearch(product->name()).contains(search)
            && !ZVBRProductListRow::foldedForSearch(product->idCode()).contains(search))
            continue;
        shown.append(product);
    }
    // setProducts resets the model, so the table is rebuilt from scratch each time.
    m_model->setProducts(shown);
}

void ZVBRStocktakeEditViewController::finishStocktakeAction()
{
    // An already finalised stocktake is left untouched, and the sheet stays open.
    if (m_stocktake->isFinalised())
        return;
    QString reason;
    // On failure the sheet stays open with the counts kept. The stocktake's reason is shown, or
    // "Please try again." when it gives none.
    if (!m_stocktake->finaliseStocktake(&reason)) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("The stocktake could not be finalised."),
                                        reason.isEmpty() ? QStringLiteral("Please try again.") : reason,
                                        {QStringLiteral("OK")}));
        return;
    }
    // 1 tells the caller that the stocktake changed in storage.
    closeWithResult(1);
}

void ZVBRStocktakeEditViewController::saveAndCloseButtonAction()
{
    if (m_stocktake->isFinalised()) {
        // Nothing is saved for a finalised stocktake. It closes with 0, the same as Cancel.
        closeWithResult(0);
        return;
    }
    // Another user may have started one for this warehouse since this one was begun.
    if (!m_stocktake->stocktakeID() && m_stocktake->warehouseID()) {
        if (auto other = ZVBRStocktake::activeStocktakeForWarehouseID(*m_stocktake->warehouseID())) {
            zvbrRunAlert(zvbrAlertWithTitle(
                QStringLiteral("Active stocktake exists for warehouse."),
                QStringLiteral("Please finalise the existing stocktake before starting a new stocktake."),
                {QStringLiteral("OK")}));
            return;
        }
    }
    QString reason;
    if (!m_stocktake->saveChanges(&reason, true)) {
        // The check above read the list before the save: the store, under its lock, has the
        // last word when another user started one in between.
        const bool another = reason == QLatin1String(ZVBRStocktake::ActiveStocktakeExistsReason);
        zvbrRunAlert(zvbrAlertWithTitle(another ? QStringLiteral("Active stocktake exists for warehouse.")
                                                : QStringLiteral("The stocktake could not be saved."),
                                        reason.isEmpty() ? QStringLiteral("Please try again.") : reason,
                                        {QStringLiteral("OK")}));
        return;
    }
    closeWithResult(1);
}

void ZVBRStocktakeEditViewController::cancelButtonAction()
{
    // The typed counts stay only in the stocktake object in memory. Nothing here writes them to
    // storage.
    closeWithResult(0);
}

void ZVBRStocktakeEditViewController::closeWithResult(qint64 result)
{
    // The signal goes out first, so listeners get the result even when the sheet is not hosted in
    // a ZVBRDialogController. In that case the signal is the only thing that happens here.
    emit closedWithResult(result);
    if (auto *dialog = qobject_cast<ZVBRDialogController *>(windowController()))
        dialog->closeWithResult(result);
}

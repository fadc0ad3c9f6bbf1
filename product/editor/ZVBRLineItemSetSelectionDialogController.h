#pragma once

#include "ZVBRDialogController.h"

#include <QList>
#include <QPointer>
#include <memory>

class QPushButton;
class QTableWidget;
class ZVBRLineItemSet;
class ZVBRLineItemSetSelectionHandler;

// The window listing the saved line-item sets: deletes sets and hands the chosen ones to
// its handler (the Line Items tab adds them to its document).
class ZVBRLineItemSetSelectionDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    // `handler` is not owned and must outlive the window; nullptr for none.
    explicit ZVBRLineItemSetSelectionDialogController(ZVBRLineItemSetSelectionHandler *handler
                                                      = nullptr);
    static std::shared_ptr<ZVBRLineItemSetSelectionDialogController>
    initForHandler(ZVBRLineItemSetSelectionHandler *handler);

    ZVBRLineItemSetSelectionHandler *handler() const { return m_handler; }
    const QList<std::shared_ptr<ZVBRLineItemSet>> &tableData() const { return m_tableData; }
    QTableWidget *tableView() const;
    QPushButton *selectButton() const;
    // The selected sets in row order.
    QList<std::shared_ptr<ZVBRLineItemSet>> selectedSets() const;

    void selectButtonAction();
    // Deletes the selected sets at once, without asking.
    void deleteButtonAction();

protected:
    void windowDidLoad() override;

private:
    void reloadData();

    ZVBRLineItemSetSelectionHandler *m_handler;
    QList<std::shared_ptr<ZVBRLineItemSet>> m_tableData;
    QPointer<QTableWidget> m_tableView;
    QPointer<QPushButton> m_selectButton;
};

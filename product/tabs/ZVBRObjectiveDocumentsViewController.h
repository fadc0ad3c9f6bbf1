#pragma once

#include "ViewController.h"
#include "ZVBRContainerView.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <memory>

class ZVBRDayliteBridgingObject;
class ZVBRDocument;
class ZVBRObjective;
class ZVBRObjectiveDocumentsModel;

// The "Documents" tab of an opportunity or project: the job's documents, oldest first, with
// the selected one's PDF pane beside them; new documents (plain or from the selected one),
// opening in the editor, deleting and sending to the accounting connector.
class ZVBRObjectiveDocumentsViewController : public ViewController
{
    Q_OBJECT
public:
    // nullptr unless the bridging object is a job.
    static std::shared_ptr<ZVBRObjectiveDocumentsViewController>
    initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object);
    explicit ZVBRObjectiveDocumentsViewController(std::shared_ptr<ZVBRObjective> objective);
    ~ZVBRObjectiveDocumentsViewController() override;

    std::shared_ptr<ZVBRObjective> objective() const { return m_objective; }
    const QList<std::shared_ptr<ZVBRDocument>> &tableData() const { return m_tableData; }
    std::shared_ptr<ZVBRDocument> selectedDocument() const;
    void selectDocument(const std::shared_ptr<ZVBRDocument> &document);

    QTableView *tableView() const { return m_tableView; }
    QMenu *newDocumentMenu() const { return m_menu; }
    QToolButton *removeButton() const { return m_removeButton; }
    QPushButton *sendToAccountingButton() const { return m_sendToAccountingButton; }
    ZVBRContainerView *containerView() const { return m_containerView; }

    // Re-reads the list, keeping the selected document selected while it is still there, and
    // empties the preview.
    void refreshTableData();
    void refreshGenericPDFView();
    void showEditViewForSelectedDocument();
    void showEditViewForDocument(const std::shared_ptr<ZVBRDocument> &document);
    // A new document of the type, from the selected one when `fromSelected`.
    void newDocument(unsigned typeCode, bool fromSelected);
    // The dialog that makes one supplier order per supplier from the selected document's
    // lines; the list is read again when it closes.
    void newSupplierOrdersFromSelected();
    // A quote for the job filled from its window-job statistics (the scope of supply is
    // asked for), then opened in the editor.
    void newQuoteFromJobStatistics();
    // Asks first: a document and its lines cannot be brought back.
    void deleteSelectedDocument();
    // Sends the selected document; the list is not read again.
    void sendToAccountingButtonAction();

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    void buildMenu();
    // Selects the document's row (none when it is not listed) without building the preview.
    void selectRowQuietly(const std::shared_ptr<ZVBRDocument> &document);

    std::shared_ptr<ZVBRObjective> m_objective;
    QList<std::shared_ptr<ZVBRDocument>> m_tableData;
    ZVBRObjectiveDocumentsModel *m_model = nullptr;
    QPointer<QTableView> m_tableView;
    QPointer<QToolButton> m_addButton;
    QPointer<QToolButton> m_removeButton;
    QPointer<QPushButton> m_sendToAccountingButton;
    QPointer<ZVBRContainerView> m_containerView;
    QPointer<QMenu> m_menu;
};

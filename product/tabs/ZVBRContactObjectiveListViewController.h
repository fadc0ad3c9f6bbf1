#pragma once

#include "ViewController.h"

#include <QList>
#include <functional>
#include <memory>

class DLPObject;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class ZVBRContact;
class ZVBRDayliteBridgingObject;
class ZVBRBidrellDialogController;
class ZVBRDocument;

// The "Objectives" tab of a person or organisation: the client's open opportunities and
// projects with their status and number of documents, the selected one's details, opening
// one in a new tab, and the two wizards that make a new quote (with a new opportunity) or a
// new invoice (with a new project) for the client.
class ZVBRContactObjectiveListViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *Title = "Objectives";
    enum Column { NameColumn = 0, StatusColumn, DocumentsColumn, ColumnCount };
    using ObjectOpener = std::function<void(const std::shared_ptr<DLPObject> &record)>;

    explicit ZVBRContactObjectiveListViewController(const std::shared_ptr<ZVBRContact> &contact);
    // nullptr unless the object is a person or organisation.
    static std::shared_ptr<ZVBRContactObjectiveListViewController>
    initWithBridgingObject(const std::shared_ptr<ZVBRDayliteBridgingObject> &object);

    // How a record is opened in a new tab of the main window; tests replace it.
    static void setObjectOpener(ObjectOpener opener);

    std::shared_ptr<ZVBRContact> contact() const { return m_contact; }
    const QList<std::shared_ptr<DLPObject>> &tableData() const { return m_tableData; }
    QTableView *tableView() const { return m_tableView; }
    QStandardItemModel *tableModel() const { return m_tableModel; }
    QLabel *descriptionTextField() const { return m_descriptionTextField; }
    QPushButton *quoteButton() const { return m_quoteButton; }
    QPushButton *invoiceButton() const { return m_invoiceButton; }
    // The wizard dialog while one is open.
    std::shared_ptr<ZVBRBidrellDialogController> wizardDialog() const { return m_wizardDialog; }

    void refreshViews();
    void refreshDescriptionText();
    void newQuoteAction();
    void newInvoiceAction();
    void editExistingObjectiveAction(int row);
    void doubleClick();
    void editObjective(const std::shared_ptr<DLPObject> &record);
    void selectRow(int row);

    // "%1 document" for one, else "%1 documents".
    static QString documentCountTitle(qint64 count);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    // The two-page dialog: the objective's Details tab, then the document's editor.
    void runWizard(const std::shared_ptr<DLPObject> &objectiveRecord, const std::shared_ptr<ZVBRDocument> &document,
                   std::function<void(bool finished)> completion);
    // A wizard closed without finishing: its records go, the document first. Records whose
    // document could not be deleted stay, and the user is told.
    static void undoWizard(const std::shared_ptr<ZVBRDocument> &document,
                           const QList<std::shared_ptr<DLPObject>> &records);

    std::shared_ptr<ZVBRContact> m_contact;
    QList<std::shared_ptr<DLPObject>> m_tableData;
    QTableView *m_tableView = nullptr;
    QStandardItemModel *m_tableModel = nullptr;
    QLabel *m_descriptionTextField = nullptr;
    QPushButton *m_quoteButton = nullptr;
    QPushButton *m_invoiceButton = nullptr;
    std::shared_ptr<ZVBRBidrellDialogController> m_wizardDialog;
};

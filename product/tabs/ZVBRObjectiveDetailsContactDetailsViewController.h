#pragma once

#include "ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>

class DLPObject;
class GWOpportunity;
class GWProject;
class QAbstractButton;
class QButtonGroup;
class QStandardItemModel;
class QTableView;
#include "ZVBRPopover.h"

// The people and organisations linked to an objective's opportunity, on the Details tab:
// link one through a search popover, unlink one, and mark one as the opportunity's primary,
// billing or shipping contact, which new documents take their parties and addresses from.
// On a project the opportunity's links follow the project's.
class ZVBRObjectiveDetailsContactDetailsViewController : public ViewController
{
    Q_OBJECT
public:
    enum TableSegment { AddSegment = 0, RemoveSegment = 1 };
    enum ContactType { PrimaryContact = 0, BillingContact = 1, ShippingContact = 2 };
    // The role columns after the name.
    enum Column { NameColumn = 0, PrimaryColumn, BillingColumn, ShippingColumn, ColumnCount };

    explicit ZVBRObjectiveDetailsContactDetailsViewController(const std::shared_ptr<DLPObject> &model);
    // For a project or an opportunity; nullptr when the opportunity (a project's own) is
    // missing or has no ID yet.
    static std::shared_ptr<ZVBRObjectiveDetailsContactDetailsViewController>
    initForModel(const std::shared_ptr<DLPObject> &model);

    std::shared_ptr<DLPObject> model() const { return m_model; }
    std::shared_ptr<GWProject> project() const { return m_project; }
    std::shared_ptr<GWOpportunity> opportunity() const { return m_opportunity; }
    const QList<std::shared_ptr<DLPObject>> &linkedContacts() const { return m_linkedContacts; }
    QTableView *tableView() const { return m_tableView; }
    QStandardItemModel *tableModel() const { return m_tableModel; }
    QAbstractButton *contactTypeButton(ContactType type) const;
    ZVBRPopover *popover() const { return m_popover; }

    void refreshContacts();
    void tableControlAction(int segment);
    void contactTypeControlAction(int segment);
    // The search popover closed: its pick, if any, is linked.
    void popoverDidClose();
    // Links the record to the project or opportunity the pane was made for.
    void linkContact(const std::shared_ptr<DLPObject> &contact);
    // Unlinks the selected row; the roles it held are cleared with it.
    void removeSelectedContact();
    // The row's record, nullptr for none.
    std::shared_ptr<DLPObject> selectedContact() const;
    void selectContact(const std::shared_ptr<DLPObject> &contact);

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

private:
    // The rows' texts and role images; the record stays selected while it is listed.
    void reloadTable(const std::shared_ptr<DLPObject> &selected);

    std::shared_ptr<DLPObject> m_model;
    std::shared_ptr<GWProject> m_project;
    std::shared_ptr<GWOpportunity> m_opportunity;
    QList<std::shared_ptr<DLPObject>> m_linkedContacts;
    QTableView *m_tableView = nullptr;
    QStandardItemModel *m_tableModel = nullptr;
    QButtonGroup *m_tableControl = nullptr;
    QButtonGroup *m_contactTypeControl = nullptr;
    QWidget *m_contactTypeBox = nullptr;
    QPointer<ZVBRPopover> m_popover;
};

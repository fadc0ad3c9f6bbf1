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
class DLPObjectContext;
class QStandardItemModel;
class QTableView;
#include "ZVBRPopover.h"

#include <QIcon>
#include <QStyle>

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

    virtual void refreshContacts();
    void tableControlAction(int segment);
    void contactTypeControlAction(int segment);
    // The search popover closed: its pick, if any, is linked.
    void popoverDidClose();
    // Links the record to the project or opportunity the pane was made for.
    void linkContact(const std::shared_ptr<DLPObject> &contact);
    // Unlinks the selected row; the roles it held are cleared once the opportunity no longer
    // has it.
    void removeSelectedContact();
    // The row's record, nullptr for none.
    std::shared_ptr<DLPObject> selectedContact() const;
    void selectContact(const std::shared_ptr<DLPObject> &contact);

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;

    // A project or an opportunity; the opportunity is the project's own for a project.
    void setModel(const std::shared_ptr<DLPObject> &model);
    // The "addButton" and "removeButton" outlets as the list's add and remove control.
    void setUpTableControl();
    // Unlinks the record from what this view shows links of (the opportunity and, on a
    // project, the project too).
    virtual void unlinkContact(DLPObjectContext &context,
                               const std::shared_ptr<DLPObject> &contact);
    // A role got a new holder: the rows' role images move.
    virtual void roleDidChange(ContactType type);
    std::shared_ptr<DLPObject> roleHolder(ContactType type) const;
    // Stores the selected row's record as the role's holder; false when nothing was stored.
    bool setRoleOfSelectedContact(ContactType type);
    // Links and unlinks of these records are written at once; a refused write is told and
    // takes them back (the host's saving). False when refused.
    static bool storeLinks(DLPObjectContext &context, const QList<std::shared_ptr<DLPObject>> &linked);
    static bool isOrganization(const std::shared_ptr<DLPObject> &record);
    static bool sameRecord(const std::shared_ptr<DLPObject> &a,
                           const std::shared_ptr<DLPObject> &b);
    // A host image, or the style's stand-in where the host has none.
    static QIcon hostIcon(const char *name, QStyle::StandardPixmap fallback);

    QList<std::shared_ptr<DLPObject>> m_linkedContacts;
    QTableView *m_tableView = nullptr;

private:
    // The rows' texts and role images; the record stays selected while it is listed.
    void reloadTable(const std::shared_ptr<DLPObject> &selected);

    std::shared_ptr<DLPObject> m_model;
    std::shared_ptr<GWProject> m_project;
    std::shared_ptr<GWOpportunity> m_opportunity;
    QStandardItemModel *m_tableModel = nullptr;
    QButtonGroup *m_tableControl = nullptr;
    QButtonGroup *m_contactTypeControl = nullptr;
    QWidget *m_contactTypeBox = nullptr;
    QPointer<ZVBRPopover> m_popover;
};

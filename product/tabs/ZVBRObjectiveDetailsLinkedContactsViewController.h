#pragma once

#include "ZVBRObjectiveDetailsContactDetailsViewController.h"

class QLabel;
class QPushButton;

// The people and organisations linked to a project or an opportunity, with the
// opportunity's primary, billing and shipping contacts shown by name below the list. Links
// are made to and removed from the record the view was made for only; the roles are the
// opportunity's. Hosts make it by class name and hand it its record with setObjective().
class ZVBRObjectiveDetailsLinkedContactsViewController
    : public ZVBRObjectiveDetailsContactDetailsViewController
{
    Q_OBJECT
public:
    static constexpr const char *ImageColumnIdentifier = "image";
    static constexpr const char *NameColumnIdentifier = "name";

    ZVBRObjectiveDetailsLinkedContactsViewController();
    explicit ZVBRObjectiveDetailsLinkedContactsViewController(
        const std::shared_ptr<DLPObject> &objective);
    // For a project or an opportunity; nullptr for none.
    static std::shared_ptr<ZVBRObjectiveDetailsLinkedContactsViewController>
    initForObjective(const std::shared_ptr<DLPObject> &objective);

    // Shows another project or opportunity (none: an empty list).
    void setObjective(const std::shared_ptr<DLPObject> &objective);

    // The record's rows: for an opportunity its people and organisations sorted by name,
    // for a project its people followed by its organisations.
    void refreshContacts() override;
    // What a column shows for a row: "image" the person or company image, any other
    // identifier the record's value for that key.
    QVariant objectValueForColumn(const QString &identifier, int row) const;
    QStringList columnIdentifiers() const { return m_columnIdentifiers; }
    QStandardItemModel *rowsModel() const { return m_rowsModel; }

    void setAsPrimaryAction();
    void setAsBillingAction();
    void setAsShippingAction();

    QLabel *contactLabel(ContactType type) const;
    QLabel *contactImageView(ContactType type) const;
    QPushButton *setAsButton(ContactType type) const;
    // The role's image name as the display shows it.
    QString contactImageName(ContactType type) const;

protected:
    void viewDidLoad() override;
    void viewDidAppear() override;
    void unlinkContact(DLPObjectContext &context,
                       const std::shared_ptr<DLPObject> &contact) override;
    void roleDidChange(ContactType type) override;

private:
    void reloadRows(const std::shared_ptr<DLPObject> &selected);
    void refreshRoleDisplay(ContactType type);

    QStringList m_columnIdentifiers;
    QStandardItemModel *m_rowsModel = nullptr;
    QLabel *m_contactLabels[3] = {};
    QLabel *m_contactImageViews[3] = {};
    QPushButton *m_setAsButtons[3] = {};
    QString m_contactImageNames[3];
};

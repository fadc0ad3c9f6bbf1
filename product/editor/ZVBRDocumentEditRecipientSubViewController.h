#pragma once

#include "ViewController.h"
#include "ZVBRPopover.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <memory>

class DLPObject;
class GWContact;
class GWGeoAddress;
class ZVBRDocument;

// One party of a document (primary recipient, billing or shipping): the contact, one of its
// stored addresses or an address typed into the document ("Custom..."), the person it goes
// to the attention of when the contact is an organisation and, for shipping, the delivery
// reference. Contacts offered: the people and organisations of the document's opportunity;
// a supplier order's primary party is one of the suppliers, its billing and shipping parties
// anyone found through a search popover. Every change is written into the document at once;
// choosing a contact resets the address to its default address and clears the attention-to.
class ZVBRDocumentEditRecipientSubViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *PrimaryRecipient = "primary";
    static constexpr const char *BillingRecipient = "billing";
    static constexpr const char *ShippingRecipient = "shipping";

    ZVBRDocumentEditRecipientSubViewController(std::shared_ptr<ZVBRDocument> document,
                                               QString recipientType);
    ~ZVBRDocumentEditRecipientSubViewController() override;

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }
    QString recipientType() const { return m_recipientType; }
    // The document properties this role reads and writes (empty for an unknown role).
    QString contactEstimateKey() const { return m_contactEstimateKey; }
    QString addressEstimateKey() const { return m_addressEstimateKey; }
    QString attentionToEstimateKey() const { return m_attentionToEstimateKey; }

    QLabel *headerLabel() const { return m_headerLabel; }
    QComboBox *recipientPopUp() const { return m_recipientPopUp; }
    QLabel *recipientNameLabel() const { return m_recipientNameLabel; }
    QPushButton *recipientSelectionButton() const { return m_recipientSelectionButton; }
    QLabel *attentionToLabel() const { return m_attentionToLabel; }
    QComboBox *attentionToPopUp() const { return m_attentionToPopUp; }
    QComboBox *addressLabelPopUp() const { return m_addressLabelPopUp; }
    QPlainTextEdit *streetTextField() const { return m_streetTextField; }
    QLineEdit *cityTextField() const { return m_cityTextField; }
    QLineEdit *stateTextField() const { return m_stateTextField; }
    QLineEdit *postcodeTextField() const { return m_postcodeTextField; }
    QLineEdit *countryTextField() const { return m_countryTextField; }
    QLineEdit *deliveryReferenceTextField() const { return m_deliveryReferenceTextField; }
    // The search popover while it is open (supplier order billing and shipping).
    ZVBRPopover *popover() const { return m_popover; }

    void refreshAddressLabelPopUpOptions();
    void refreshAddressEditViews();
    void reloadAttentionToPopUpOptions();

    // Actions of the pop-ups and the search button.
    void recipientDidChange();
    void addressDidChange();
    void attentionToPopUpDidChange();
    void recipientSelectionAction();
    void popoverDidClose();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    bool isRole(const char *role) const { return m_recipientType == QLatin1String(role); }
    bool usesSearch() const;
    std::shared_ptr<DLPObject> contact() const;
    void setContact(const std::shared_ptr<DLPObject> &contact);
    std::shared_ptr<GWGeoAddress> address() const;
    void setAddress(const std::shared_ptr<GWGeoAddress> &address);
    std::shared_ptr<GWContact> attentionToPerson() const;
    void setAttentionToPerson(const std::shared_ptr<GWContact> &person);
    void fillRecipientPopUp(const QList<std::shared_ptr<DLPObject>> &contacts);
    void contactChosen(const std::shared_ptr<DLPObject> &contact);
    void customLineDidChange(QObject *field);

    std::shared_ptr<ZVBRDocument> m_document;
    QString m_recipientType;
    QString m_contactEstimateKey;
    QString m_addressEstimateKey;
    QString m_attentionToEstimateKey;

    QPointer<QLabel> m_headerLabel;
    QPointer<QComboBox> m_recipientPopUp;
    QPointer<QLabel> m_recipientNameLabel;
    QPointer<QPushButton> m_recipientSelectionButton;
    QPointer<QLabel> m_attentionToLabel;
    QPointer<QComboBox> m_attentionToPopUp;
    QPointer<QComboBox> m_addressLabelPopUp;
    QPointer<QPlainTextEdit> m_streetTextField;
    QPointer<QLineEdit> m_cityTextField;
    QPointer<QLineEdit> m_stateTextField;
    QPointer<QLineEdit> m_postcodeTextField;
    QPointer<QLineEdit> m_countryTextField;
    QPointer<QLabel> m_deliveryReferenceLabel;
    QPointer<QLineEdit> m_deliveryReferenceTextField;
    QPointer<ZVBRPopover> m_popover;

    // What each pop-up item stands for, by item index (nullptr for "none", separators and
    // "Custom...").
    QList<std::shared_ptr<DLPObject>> m_recipientItems;
    QList<std::shared_ptr<GWGeoAddress>> m_addressItems;
    QList<std::shared_ptr<GWContact>> m_attentionToItems;
    bool m_filling = false;
};

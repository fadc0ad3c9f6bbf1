#pragma once

#include "DLDetailEditView.h"
#include "ZVBRContainerView.h"
#include "ZVBRDialogController.h"

#include <QComboBox>
#include <QPointer>

// A developer window for trying the host's detail-edit forms: the pop-up lists every
// configuration identifier of the host's detail-edit configuration; choosing one shows that
// form over a sample record of its entity.
class ZVBRDetailViewTestDialog : public ZVBRDialogController
{
    Q_OBJECT
public:
    ZVBRDetailViewTestDialog();
    static std::shared_ptr<ZVBRDetailViewTestDialog> showDetailEditTestDialog();

    // The entity and whether the last record (not the first) is the sample, for an identifier;
    // an empty entity for identifiers without a sample.
    static std::pair<QString, bool> sampleEntityForIdentifier(const QString &identifier);

    QComboBox *popUpButton() const { return m_popUpButton; }
    ZVBRContainerView *containerView() const { return m_containerView; }
    DLDetailEditView *shownItem() const { return m_shownItem; }

    void popUpButtonAction();

protected:
    void windowDidLoad() override;

private:
    QPointer<QComboBox> m_popUpButton;
    QPointer<ZVBRContainerView> m_containerView;
    QPointer<DLDetailEditView> m_shownItem;
};

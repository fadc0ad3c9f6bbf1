/*
 * Edits one installation system through a name field, a type pop-up and a notes text view. The
 * constructor loads the form and, when given no record, creates and saves a new active framing
 * system, then snapshots its data into m_before. viewDidLoad fills the controls from the record.
 * saveChanges copies the controls back and saves only the keys that differ from m_before, then
 * takes a new snapshot so the next Done compares against what was just saved.
 */
#include "ZVBRLumafenInstallationSystemEditViewController.h"
#include "ZVBRRefusedSave.h"

#include "Alert+ZVBR.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRConfigurationRecordEdit.h"
#include "ZVBRLumafenInstallationSystem.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextEdit>

ZVBRLumafenInstallationSystemEditViewController::ZVBRLumafenInstallationSystemEditViewController(
    std::shared_ptr<ZVBRLumafenInstallationSystem> installationSystem)
    : m_installationSystem(std::move(installationSystem))
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Installation System"));
    if (!m_installationSystem) {
        // Made and stored before the editor shows, so that Done only has to save again.
        m_installationSystem = std::make_shared<ZVBRLumafenInstallationSystem>();
        m_installationSystem->setName(QString::fromLatin1(NewSystemName));
        m_installationSystem->setTypeCode(
            QString::fromLatin1(ZVBRLumafenInstallationSystem::FramingTypeCode));
        m_installationSystem->setActive(true);
        // Refused, it stays in the editor, and Done tries again.
        if (!m_installationSystem->saveChanges())
            zvbrTellRefusedSave(QStringLiteral("The new installation system could not be saved."));
    }
    // Taken after the new record's first save, so its starting values count as unchanged.
    m_before = m_installationSystem->objectData();
}

std::shared_ptr<ZVBRLumafenInstallationSystemEditViewController>
ZVBRLumafenInstallationSystemEditViewController::initForInstallationSystem(
    std::shared_ptr<ZVBRLumafenInstallationSystem> installationSystem)
{
    // Pass nullptr to create and edit a new system.
    return std::make_shared<ZVBRLumafenInstallationSystemEditViewController>(
        std::move(installationSystem));
}

ZVBRLumafenInstallationSystemEditViewController::~ZVBRLumafenInstallationSystemEditViewController()
    = default;

QLineEdit *ZVBRLumafenInstallationSystemEditViewController::nameTextField()
{
    // Each outlet getter loads the view first so that its outlet exists.
    view();
    return outlet<QLineEdit>(QStringLiteral("nameTextField"));
}

QComboBox *ZVBRLumafenInstallationSystemEditViewController::systemTypePopUp()
{
    view();
    return outlet<QComboBox>(QStringLiteral("systemTypePopUp"));
}

QTextEdit *ZVBRLumafenInstallationSystemEditViewController::generalNotesTextView()
{
    view();
    return outlet<QTextEdit>(QStringLiteral("generalNotesTextView"));
}

void ZVBRLumafenInstallationSystemEditViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto *types = outlet<QComboBox>(QStringLiteral("systemTypePopUp"));
    types->clear();
    // Each item shows the display string and carries the type code as its represented object. With
    // the separator, the indexes are: Framing 0, Glazing 1, separator 2, Bushfire Attack Level 3,
    // Energy Rating 4.
    const auto addType = [types](const char *code) {
        const QString typeCode = QString::fromLatin1(code);
        zvbrAddPopUpItem(
            types, ZVBRLumafenInstallationSystem::typeDisplayStringForTypeCode(typeCode), typeCode);
    };
    addType(ZVBRLumafenInstallationSystem::FramingTypeCode);
    addType(ZVBRLumafenInstallationSystem::GlazingTypeCode);
    zvbrAddPopUpSeparator(types);
    addType(ZVBRLumafenInstallationSystem::BushfireTypeCode);
    addType(ZVBRLumafenInstallationSystem::EnergyTypeCode);

    outlet<QLineEdit>(QStringLiteral("nameTextField"))->setText(m_installationSystem->name());
    // A kind none of the items shows leaves the first item ("Framing") chosen.
    const int typeIndex
        = types->findText(m_installationSystem->typeDisplayString(), Qt::MatchExactly);
    if (typeIndex >= 0)
        types->setCurrentIndex(typeIndex);
    // With no stored notes, the text view is left as loaded.
    if (const auto notes = m_installationSystem->generalNotes()) {
        auto *textView = outlet<QTextEdit>(QStringLiteral("generalNotesTextView"));
        textView->clear();
        QTextCursor(textView->document()).insertFragment(*notes);
    }
    // The shown notes are serialised the same way saveChanges serialises them, so an untouched
    // view compares equal.
    m_shownNotesHtml = QTextDocumentFragment(
                           outlet<QTextEdit>(QStringLiteral("generalNotesTextView"))->document())
                           .toHtml();
}

bool ZVBRLumafenInstallationSystemEditViewController::saveChanges()
{
    m_installationSystem->setName(nameTextField()->text());
    // With no selection the represented object is invalid, and the stored type is kept.
    const QVariant typeCode = zvbrSelectedRepresentedObject(systemTypePopUp());
    if (typeCode.isValid())
        m_installationSystem->setTypeCode(typeCode.toString());
    // The notes' HTML comes back in another form than it was stored in: they are set only
    // when this user changed them, so notes another user saved meanwhile stay.
    const QTextDocumentFragment notes(generalNotesTextView()->document());
    if (notes.toHtml() != m_shownNotesHtml)
        m_installationSystem->setGeneralNotes(notes);
    // Saves only the keys edited since m_before. On failure it alerts and returns false, leaving
    // m_before as it was so the next attempt still sees the same edits.
    if (!zvbrSaveEditedKeys(*m_installationSystem, m_before)) {
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The installation system could not be saved.")));
        return false;
    }
    // Later saves compare against the data just written.
    m_before = m_installationSystem->objectData();
    return true;
}

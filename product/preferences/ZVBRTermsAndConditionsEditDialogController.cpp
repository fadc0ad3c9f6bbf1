/*
 * Edits one terms-and-conditions record in a dialog. windowDidLoad finds the outlets, wires Save,
 * Cancel and the optional format toggles, and fills the name field and the rich-text view from the
 * record. The name is copied into the record whenever its field ends editing. The text is read
 * back into the record as a document fragment only on Save. Save passes the record with the
 * snapshot taken at construction to zvbrSaveEditedKeys; it closes with result 1 on success, and on
 * failure it alerts and leaves the dialog open.
 */
#include "ZVBRTermsAndConditionsEditDialogController.h"

#include "Alert+ZVBR.h"
#include "ZVBRConfigurationRecordEdit.h"
#include "ZVBRTermsAndConditions.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

namespace {
const QString SaveFailedMessage = QStringLiteral("The terms and conditions could not be saved.");
}

// A null record is replaced by a new one, so every later method can dereference
// m_termsAndConditions. m_before is declared after it, so it snapshots the record actually being
// edited.
ZVBRTermsAndConditionsEditDialogController::ZVBRTermsAndConditionsEditDialogController(
    std::shared_ptr<ZVBRTermsAndConditions> termsAndConditions)
    : ZVBRDialogController(QStringLiteral("ZVBRTermsAndConditionsEditDialogController"))
    , m_termsAndConditions(termsAndConditions ? std::move(termsAndConditions)
                                              : std::make_shared<ZVBRTermsAndConditions>())
    , m_before(m_termsAndConditions->objectData())
{ }

std::shared_ptr<ZVBRTermsAndConditionsEditDialogController>
ZVBRTermsAndConditionsEditDialogController::initWithTermsAndConditions(
    std::shared_ptr<ZVBRTermsAndConditions> termsAndConditions)
{
    return std::make_shared<ZVBRTermsAndConditionsEditDialogController>(
        std::move(termsAndConditions));
}

QLineEdit *ZVBRTermsAndConditionsEditDialogController::nameTextField()
{
    // window() is called only for its effect, so the form is loaded before the outlet pointer is
    // handed out.
    window();
    return m_nameTextField;
}

QTextEdit *ZVBRTermsAndConditionsEditDialogController::termsAndConditionsTextView()
{
    window();
    return m_termsAndConditionsTextView;
}

void ZVBRTermsAndConditionsEditDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_nameTextField = outlet<QLineEdit>(QStringLiteral("nameTextField"));
    m_termsAndConditionsTextView = outlet<QTextEdit>(QStringLiteral("termsAndConditionsTextView"));
    // Rich text is accepted so that formatting pasted into the view is kept.
    m_termsAndConditionsTextView->setAcceptRichText(true);

    connect(m_nameTextField, &QLineEdit::editingFinished, this,
            [this] { controlTextDidEndEditing(m_nameTextField); });
    connect(outlet<QPushButton>(QStringLiteral("saveButton")), &QPushButton::clicked, this,
            [this] { saveButtonAction(); });
    connect(outlet<QPushButton>(QStringLiteral("cancelButton")), &QPushButton::clicked, this,
            [this] { cancelButtonAction(); });
    connectFormatButtons();

    // The view is refilled only when the record has stored text, so a new record starts with the
    // form's empty view. Moving the cursor to the start opens the text at its top.
    m_nameTextField->setText(m_termsAndConditions->name());
    if (const auto text = m_termsAndConditions->termsAndConditionsString()) {
        m_termsAndConditionsTextView->clear();
        QTextCursor(m_termsAndConditionsTextView->document()).insertFragment(*text);
        m_termsAndConditionsTextView->moveCursor(QTextCursor::Start);
    }
    // Syncs the toggles once so they match the format at the cursor as soon as the dialog shows.
    updateFormatButtons();
}

void ZVBRTermsAndConditionsEditDialogController::connectFormatButtons()
{
    QTextEdit *text = m_termsAndConditionsTextView;
    // With no selection, the word under the cursor gets the format. mergeCurrentCharFormat also
    // applies it to text typed next, and focus returns to the editor so typing continues.
    const auto mergeFormat = [text](const QTextCharFormat &format) {
        QTextCursor cursor = text->textCursor();
        if (!cursor.hasSelection())
            cursor.select(QTextCursor::WordUnderCursor);
        cursor.mergeCharFormat(format);
        text->mergeCurrentCharFormat(format);
        text->setFocus();
    };
    if (auto *bold = optionalOutlet<QToolButton>(QStringLiteral("boldButton"))) {
        connect(bold, &QToolButton::clicked, this, [mergeFormat](bool on) {
            QTextCharFormat format;
            // clicked carries the toggle's new checked state, so unchecking sets the weight back
            // to Normal.
            format.setFontWeight(on ? QFont::Bold : QFont::Normal);
            mergeFormat(format);
        });
    }
    if (auto *italic = optionalOutlet<QToolButton>(QStringLiteral("italicButton"))) {
        connect(italic, &QToolButton::clicked, this, [mergeFormat](bool on) {
            QTextCharFormat format;
            format.setFontItalic(on);
            mergeFormat(format);
        });
    }
    if (auto *underline = optionalOutlet<QToolButton>(QStringLiteral("underlineButton"))) {
        connect(underline, &QToolButton::clicked, this, [mergeFormat](bool on) {
            QTextCharFormat format;
            format.setFontUnderline(on);
            mergeFormat(format);
        });
    }
    // Checking wraps the selected paragraphs in a disc list. Unchecking only acts when the cursor
    // is inside a list.
    if (auto *list = optionalOutlet<QToolButton>(QStringLiteral("bulletListButton"))) {
        connect(list, &QToolButton::clicked, this, [text](bool on) {
            QTextCursor cursor = text->textCursor();
            if (on) {
                cursor.createList(QTextListFormat::ListDisc);
            } else if (QTextList *current = cursor.currentList()) {
                // Out of the list: each selected paragraph back to an ordinary one.
                QTextBlock block = text->document()->findBlock(cursor.selectionStart());
                const QTextBlock last = text->document()->findBlock(cursor.selectionEnd());
                // Walks from the first to the last selected block, stopping at the last so that
                // paragraphs after the selection keep their list. Each block's indent is cleared
                // so it lines up with ordinary text.
                while (block.isValid()) {
                    current->remove(block);
                    QTextBlockFormat format = block.blockFormat();
                    format.setIndent(0);
                    QTextCursor(block).setBlockFormat(format);
                    if (block == last)
                        break;
                    block = block.next();
                }
            }
            text->setFocus();
        });
    }
    // Both signals are needed: moving into or out of a list changes the bullet toggle without any
    // change to the character format.
    connect(text, &QTextEdit::currentCharFormatChanged, this, [this] { updateFormatButtons(); });
    connect(text, &QTextEdit::cursorPositionChanged, this, [this] { updateFormatButtons(); });
}

void ZVBRTermsAndConditionsEditDialogController::updateFormatButtons()
{
    // Before windowDidLoad the text view is null, so nothing is synced.
    if (!m_termsAndConditionsTextView)
        return;
    const QTextCharFormat format = m_termsAndConditionsTextView->currentCharFormat();
    const struct
    {
        const char *name;
        bool on;
    } states[] = {
        {"boldButton", format.fontWeight() >= QFont::Bold},
        {"italicButton", format.fontItalic()},
        {"underlineButton", format.fontUnderline()},
        {"bulletListButton", m_termsAndConditionsTextView->textCursor().currentList() != nullptr}};
    for (const auto &state : states) {
        if (auto *button = optionalOutlet<QToolButton>(QString::fromLatin1(state.name)))
            button->setChecked(state.on);
    }
}

void ZVBRTermsAndConditionsEditDialogController::controlTextDidEndEditing(QObject *field)
{
    // Only the name field is handled; null or any other object is ignored.
    if (field && field == m_nameTextField)
        m_termsAndConditions->setName(m_nameTextField->text());
}

void ZVBRTermsAndConditionsEditDialogController::saveButtonAction()
{
    window();
    // Editing ends first, so a name still being typed is taken.
    controlTextDidEndEditing(m_nameTextField);
    m_termsAndConditions->setTermsAndConditionsString(
        QTextDocumentFragment(m_termsAndConditionsTextView->document()));
    // On failure m_before is kept, so the next Save again writes everything changed since the
    // dialog opened.
    if (!zvbrSaveEditedKeys(*m_termsAndConditions, m_before)) {
        zvbrRunAlert(zvbrAlertWithMessage(SaveFailedMessage));
        return;
    }
    // After a successful write the snapshot matches the stored record.
    m_before = m_termsAndConditions->objectData();
    closeWithResult(1);
}

void ZVBRTermsAndConditionsEditDialogController::cancelButtonAction()
{
    // Nothing is written here, although a name already copied in by controlTextDidEndEditing stays
    // in the in-memory record.
    closeWithResult(0);
}

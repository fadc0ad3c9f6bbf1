/*
 * Edits the line's markup over cost, held as a fraction and shown as a percentage, and shows the
 * effective margin that results as a read-only label. The factory returns no controller for a
 * supplier-order line. An edit is parsed as a fraction, stored with setMarkup, re-read through
 * viewWillAppear and then reported with notifyEditor. Text that does not parse leaves the markup
 * unchanged.
 */
#include "ZVBRLineItemEditorMarkupSubViewController.h"

#include "Decimal.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"

#include <QLabel>
#include <QLineEdit>

ZVBRLineItemEditorMarkupSubViewController::ZVBRLineItemEditorMarkupSubViewController(
    ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditorMarkupSubViewController>
ZVBRLineItemEditorMarkupSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    // Only a line known to be on a supplier order gets nullptr. A null editor or line still yields
    // a controller.
    auto line = editor ? editor->lineItem() : nullptr;
    if (line && line->documentTypeCode() == ZVBRDocument::SupplierOrder)
        return nullptr;
    return std::make_shared<ZVBRLineItemEditorMarkupSubViewController>(editor);
}

void ZVBRLineItemEditorMarkupSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_markupTextField = outlet<QLineEdit>(QStringLiteral("markupTextField"));
    m_effectiveMarginTextField = outlet<QLabel>(QStringLiteral("effectiveMarginTextField"));
    m_markupTextField->setEnabled(!isLocked());
    connectEndEditing(m_markupTextField, [this] { controlTextDidEndEditing(); });
}

void ZVBRLineItemEditorMarkupSubViewController::viewWillAppear()
{
    ZVBRLineItemEditorSubViewController::viewWillAppear();
    auto line = lineItem();
    if (!line || !m_markupTextField)
        return;
    // A stored markup of 0.25 shows as 25 %. The margin is re-read here after every edit, so it
    // always follows the stored markup.
    showText(m_markupTextField, percentString(line->markup()));
    m_effectiveMarginTextField->setText(percentString(line->effectiveMargin()));
}

QWidget *ZVBRLineItemEditorMarkupSubViewController::firstResponder()
{
    loadViewIfNeeded();
    return m_markupTextField;
}

void ZVBRLineItemEditorMarkupSubViewController::controlTextDidEndEditing()
{
    auto line = lineItem();
    if (!line)
        return;
    // The typed percentage becomes a fraction: "30 %" is stored as 0.3.
    const auto markup = fractionFromPercentString(m_markupTextField->text());
    if (!markup) {
        viewWillAppear();
        return;
    }
    line->setMarkup(*markup);
    viewWillAppear();
    notifyEditor();
}

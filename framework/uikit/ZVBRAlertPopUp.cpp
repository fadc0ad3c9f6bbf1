#include "ZVBRAlertPopUp.h"

int ZVBRAlertPopUp::addItem(const QString &title, const QVariant &representedObject, qint64 tag)
{
    m_items.push_back(Item{title.isNull() ? QStringLiteral("") : title, representedObject, tag, false});
    return int(m_items.size()) - 1;
}

void ZVBRAlertPopUp::addSeparator()
{
    Item separator;
    separator.separator = true;
    m_items.push_back(separator);
}

bool ZVBRAlertPopUp::selectItemWithRepresentedObject(const QVariant &object)
{
    if (!object.isValid() || object.isNull())
        return false;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (!item.separator && item.representedObject.isValid() && item.representedObject == object) {
            m_selected = int(i);
            return true;
        }
    }
    return false;
}

bool ZVBRAlertPopUp::selectItemWithTag(qint64 tag)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].separator && m_items[i].tag == tag) {
            m_selected = int(i);
            return true;
        }
    }
    return false;
}

std::vector<int> ZVBRAlertPopUp::shownIndexes() const
{
    std::vector<int> shown;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].separator)
            shown.push_back(int(i));
    }
    return shown;
}

void ZVBRAlertPopUp::applyTo(Interaction::Alert &alert) const
{
    alert.accessory = Interaction::Accessory();
    alert.accessory.kind = Interaction::AccessoryKind::PopUp;
    const std::vector<int> shown = shownIndexes();
    int initial = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        alert.accessory.popUpTitles << m_items[size_t(shown[i])].title;
        if (shown[i] == m_selected)
            initial = int(i);
    }
    alert.accessory.initialIndex = initial;
}

std::optional<ZVBRAlertPopUp::Item> ZVBRAlertPopUp::chosenItem(const Interaction::AlertAnswer &answer) const
{
    const std::vector<int> shown = shownIndexes();
    if (answer.popUpIndex < 0 || answer.popUpIndex >= int(shown.size()))
        return std::nullopt;
    return m_items[size_t(shown[size_t(answer.popUpIndex)])];
}

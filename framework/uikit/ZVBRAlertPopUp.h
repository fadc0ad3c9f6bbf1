#pragma once

#include "Interaction.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// The pop-up accessory of an alert, with what menu items carry: a represented object and a
// tag per item, and separators. The interaction seam shows titles only, so separators are
// left out of what it shows and answers are mapped back to the items here.
class ZVBRAlertPopUp
{
public:
    struct Item
    {
        QString title;
        QVariant representedObject;
        qint64 tag = 0;
        bool separator = false;
    };

    // Returns the item's index among all items (separators count).
    int addItem(const QString &title, const QVariant &representedObject = {}, qint64 tag = 0);
    void addSeparator();
    const std::vector<Item> &items() const { return m_items; }

    // The item shown first (an index into items(); a separator or a bad index gives the
    // first real item).
    void selectItem(int index) { m_selected = index; }
    bool selectItemWithRepresentedObject(const QVariant &object);
    bool selectItemWithTag(qint64 tag);

    // Puts the pop-up into the alert as its accessory.
    void applyTo(Interaction::Alert &alert) const;
    // The item the answer chose; nullopt when the answer holds no pop-up choice.
    std::optional<Item> chosenItem(const Interaction::AlertAnswer &answer) const;

private:
    std::vector<int> shownIndexes() const;

    std::vector<Item> m_items;
    int m_selected = 0;
};

#pragma once

#include <QIcon>
#include <QPushButton>

// A button that shows its alternate icon while the pointer is over it and its own icon
// again once the pointer leaves.
class ZVWGButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QIcon alternateIcon READ alternateIcon WRITE setAlternateIcon)
public:
    explicit ZVWGButton(QWidget *parent = nullptr);

    QIcon alternateIcon() const { return m_alternateIcon; }
    void setAlternateIcon(const QIcon &icon) { m_alternateIcon = icon; }
    // The icons remembered at the last enter or leave.
    QIcon primaryImage() const { return m_primaryImage; }
    QIcon secondaryImage() const { return m_secondaryImage; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QIcon m_alternateIcon;
    QIcon m_primaryImage;
    QIcon m_secondaryImage;
};

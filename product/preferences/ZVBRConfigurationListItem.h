#pragma once

#include <QList>
#include <QString>
#include <memory>

// One row of a configuration list panel: what the list needs of a reference record (bank
// account, terms and conditions, location, warehouse, grouping, payment method). The kinds
// share their shape but not a base with these operations, so each is wrapped.
class ZVBRConfigurationListItem
{
public:
    virtual ~ZVBRConfigurationListItem() = default;

    virtual QString name() const = 0;
    virtual void setName(const QString &name) = 0;
    virtual bool active() const = 0;
    virtual void setActive(bool active) = 0;
    virtual qint64 displayOrder() const = 0;
    virtual void setDisplayOrder(qint64 order) = 0;
    // Writes the record (the first save gives it its ID).
    [[nodiscard]] virtual bool saveChanges() = 0;
    // Write only that field over the record as stored now, so what another user changed of
    // it since the list was read stays (a record never saved is saved whole).
    virtual bool saveName() = 0;
    virtual bool saveActive() = 0;
    virtual bool saveDisplayOrder() = 0;
};

template<class Record> class ZVBRConfigurationListItemOf final : public ZVBRConfigurationListItem
{
public:
    explicit ZVBRConfigurationListItemOf(std::shared_ptr<Record> record)
        : m_record(std::move(record))
    { }

    static QList<std::shared_ptr<ZVBRConfigurationListItem>>
    wrap(const QList<std::shared_ptr<Record>> &records)
    {
        QList<std::shared_ptr<ZVBRConfigurationListItem>> items;
        for (const auto &record : records)
            items.append(std::make_shared<ZVBRConfigurationListItemOf>(record));
        return items;
    }

    // The wrapped record of an item of this kind; nullptr for any other.
    static std::shared_ptr<Record> recordOf(const std::shared_ptr<ZVBRConfigurationListItem> &item)
    {
        const auto *wrapper = dynamic_cast<const ZVBRConfigurationListItemOf *>(item.get());
        return wrapper ? wrapper->m_record : nullptr;
    }

    const std::shared_ptr<Record> &record() const { return m_record; }

    QString name() const override { return m_record->name(); }
    void setName(const QString &name) override { m_record->setName(name); }
    bool active() const override { return m_record->active(); }
    void setActive(bool active) override { m_record->setActive(active); }
    qint64 displayOrder() const override { return m_record->displayOrder(); }
    void setDisplayOrder(qint64 order) override { m_record->setDisplayOrder(order); }
    [[nodiscard]] bool saveChanges() override { return m_record->saveChanges(); }
    bool saveName() override { return m_record->saveKeys({QStringLiteral("name")}); }
    bool saveActive() override { return m_record->saveKeys({QStringLiteral("active")}); }
    bool saveDisplayOrder() override
    {
        return m_record->saveKeys({QStringLiteral("displayOrder")});
    }

private:
    std::shared_ptr<Record> m_record;
};

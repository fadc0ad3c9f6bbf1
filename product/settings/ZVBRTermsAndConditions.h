#pragma once

#include "ZVBRConfigurationRecord.h"

#include <QTextDocumentFragment>

// A named block of formatted terms that a document can print. The text is kept as an HTML
// document. Never deleted, only made inactive; IDs run 0, 1, 2 …
class ZVBRTermsAndConditions : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *TermsAndConditionsDataKey = "ZVBRTermsAndConditionsData";

    ZVBRTermsAndConditions();
    // Wraps the given dictionary itself (a new empty one for nullptr).
    explicit ZVBRTermsAndConditions(std::shared_ptr<QVariantMap> objectData);
    explicit ZVBRTermsAndConditions(const QVariantMap &objectData);

    // The stored entry under the ID; an empty record (active, no ID) when there is none,
    // also for no ID. Never nullptr.
    static std::shared_ptr<ZVBRTermsAndConditions> termsAndConditionsWithID(const QVariant &id);
    static qint64 nextTermsAndConditionsID();
    // Each stored entry loaded afresh, by display order; empty for an empty store.
    static QList<std::shared_ptr<ZVBRTermsAndConditions>> allTermsAndConditions();
    static QList<std::shared_ptr<ZVBRTermsAndConditions>> activeTermsAndConditions();

    std::optional<qint64> termsAndConditionsID() const { return recordID(); }
    void setTermsAndConditionsID(std::optional<qint64> id) { setRecordID(id); }
    QString name() const;
    void setName(const QString &name);
    qint64 displayOrder() const;
    void setDisplayOrder(qint64 order);
    bool active() const;
    void setActive(bool active);

    // The formatted text; nullopt when none is stored.
    std::optional<QTextDocumentFragment> termsAndConditionsString() const;
    // Stored as an HTML document; nullopt removes it.
    void setTermsAndConditionsString(const std::optional<QTextDocumentFragment> &text);
    // The stored HTML (null when none), for report templates.
    QString termsAndConditionsHTMLString() const;

    [[nodiscard]] bool saveChanges();
};

// Reading ahead for lists and reports that walk many documents under a read snapshot.
#include "ZVBRDocument+ReadAhead.h"

#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "ZVBRDocument.h"

#include <QSet>

namespace {

// Keys a statement: well inside what either database takes as parameters of one statement,
// and few enough lists that the context remembers each of them as a list.
constexpr qsizetype KeysPerStatement = 5000;

} // namespace

void zvbrReadDocumentsTogether(const QList<std::shared_ptr<ZVBRDocument>> &documents)
{
    DLPObjectContext *context = nullptr;
    QVariantList keys;
    QSet<qint64> seen;
    for (const auto &document : documents) {
        const auto estimate = document ? document->estimate() : nullptr;
        if (!estimate || !estimate->hasPrimaryKey() || seen.contains(estimate->primaryKey()))
            continue;
        context = context ? context : estimate->objectContext();
        seen.insert(estimate->primaryKey());
        keys.append(estimate->primaryKey());
    }
    // One document has no neighbours to read with.
    if (!context || keys.size() < 2)
        return;
    for (qsizetype first = 0; first < keys.size(); first += KeysPerStatement)
        context->objectsForEntityNamed(QStringLiteral("Estimate"), QStringLiteral("estimateID IN $ids"),
                                       {{QStringLiteral("ids"), keys.mid(first, KeysPerStatement)}});
}

void zvbrForgetLinesRead(ZVBRDocument &document)
{
    const auto estimate = document.estimate();
    if (DLPObjectContext *context = estimate ? estimate->objectContext() : nullptr)
        context->forgetOwnedRecordsRead({estimate});
}

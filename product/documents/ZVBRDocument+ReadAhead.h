#pragma once

#include <QList>
#include <memory>

class ZVBRDocument;

// Under a read snapshot: the parties the documents name by key (recipient, billing,
// shipping) read a list at a time, so that asking each document for them sends no
// statement. Nothing without a snapshot.
void zvbrReadPartiesOfDocuments(const QList<std::shared_ptr<ZVBRDocument>> &documents);

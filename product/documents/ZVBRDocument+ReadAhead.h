#pragma once

#include <QList>
#include <memory>

class ZVBRDocument;

// Under a read snapshot: the parties the documents name by key (recipient, billing,
// shipping) read a list at a time, so that asking each document for them sends no
// statement. Nothing without a snapshot.
void zvbrReadPartiesOfDocuments(const QList<std::shared_ptr<ZVBRDocument>> &documents);

// Under a read snapshot: the documents' estimates read again as one list, so that what each
// document then reads through a relationship (its lines and their data rows, its allocations)
// is read a batch of these documents at a time, and not for the documents that happened to
// be read beside them (a whole period's estimates of every type). Call it under the snapshot
// the documents are then read in.
void zvbrReadDocumentsTogether(const QList<std::shared_ptr<ZVBRDocument>> &documents);

// Under a read snapshot: lets go of the lines and data rows the snapshot read for the
// document, for a report that is done with it and walks thousands more. Asked again, they
// are read again.
void zvbrForgetLinesRead(ZVBRDocument &document);

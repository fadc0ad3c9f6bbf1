#pragma once

#include <memory>

class GWEstimate;
class ZVBRDocument;

// What a document asks of the accounting sibling plug-in. The bridge to the installed
// connector implements it; tests install a fake.
class ZVBRAccountingConnector
{
public:
    virtual ~ZVBRAccountingConnector() = default;

    // Whether the connector already holds the estimate.
    virtual bool sentStatusForEstimate(const std::shared_ptr<GWEstimate> &estimate) = 0;
    // Connectors that take whole documents answer true and receive sendDocument; the others
    // receive sendEstimate.
    virtual bool respondsToSendDocument() const = 0;
    virtual void sendDocument(const std::shared_ptr<ZVBRDocument> &document) = 0;
    virtual void sendEstimate(const std::shared_ptr<GWEstimate> &estimate) = 0;
};

#pragma once

#include "IOTBRozaverConnectorV1.h"

// The second version adds marking one activity invoiced and taking the mark away; the
// completion tells whether the activity is (or was) marked.
class IOTBRozaverConnectorV2 : public IOTBRozaverConnectorV1
{
public:
    virtual void invoiceActivitiy(const std::shared_ptr<DLPObject> &activity,
                                  const std::shared_ptr<DLPObject> &relatedObject,
                                  std::function<void(bool invoiced)> completion)
        = 0;
    virtual void removeInvoiceFromActivitiy(const std::shared_ptr<DLPObject> &activity,
                                            const std::shared_ptr<DLPObject> &relatedObject,
                                            std::function<void(bool removed)> completion)
        = 0;
};

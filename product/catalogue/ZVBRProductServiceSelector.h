#pragma once

// An open product chooser as its opener sees it: it can be asked to reload the catalogue
// after the opener changed products through it.
class ZVBRProductServiceSelector
{
public:
    virtual ~ZVBRProductServiceSelector() = default;
    virtual void refreshProductData() = 0;
    // Closes the chooser: for an opener that goes while the chooser is open.
    virtual void closeSelector() = 0;
};

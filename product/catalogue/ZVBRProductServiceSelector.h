#pragma once

// An open product chooser as its opener sees it: it can be asked to reload the catalogue
// after the opener changed products through it.
class ZVBRProductServiceSelector
{
public:
    virtual ~ZVBRProductServiceSelector() = default;
    virtual void refreshProductData() = 0;
};

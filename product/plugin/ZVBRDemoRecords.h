#pragma once

// What a database made with the host's demo data shows of the plug-in on its first start, in
// the current month and the months before it: stock control on, products with stock at two
// warehouses and shelf locations (some below their reorder threshold) and a stocktake under
// way; documents of every type and state (draft and sent quotes, a won quote turned into a
// sales order that is part invoiced, paid, part-paid and overdue invoices, a supplier order
// part received); payments with their methods and a retainer drawn on; billed and unbilled
// hours; one job priced with the window-quoting module.
class ZVBRDemoRecords
{
public:
    // The names the records are found by.
    static constexpr const char *FitOutJobName = "Bakery shop fit-out";
    static constexpr const char *WindowsJobName = "Window frame repairs";

    // Whether the signed-in database is the program's own demo, the only kind they are made
    // in: a database a test (or a user) made with the demo data keeps exactly its records.
    static bool areWanted();

    // Makes them in the signed-in database, with the switches and settings they need (each
    // setting only while the database has none). Called once, when the demo settings are
    // recorded. false (logged) when something could not be stored; what was made stays.
    static bool record();
};

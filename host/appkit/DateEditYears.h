#pragma once

class QDateEdit;

// A date field that shows the year in two digits takes a year the user types as the platform's
// date formatters read it (TwoDigitYear), not in the century of the date shown before: a field
// that shows "None" holds a date in 1900, where "25" would become 1925. Only a date the user
// typed is moved; one set by the program stays as it is. Call before connecting the field's
// own editingFinished, so those handlers see the date read.
void readTwoDigitYearsInWindow(QDateEdit *edit);

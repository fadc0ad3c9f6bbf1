#pragma once

// Forms may hold a PDF view ("QPdfView"): the run-time form loader does not know the class
// by itself. Safe to call any number of times.
void zvbrRegisterPdfViewForForms();

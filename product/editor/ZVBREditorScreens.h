#pragma once

// Installs the editor's screens as the presenters the documents and line items open:
// the document editor, the line-item editor and the PDF preview. Called at class registration.
void zvbrInstallEditorScreens();

// The document view over the browser's view module.
#include "quarry/document.h"

bool quarry_view_document(const quarry_document &document) { return document.readable && false; }

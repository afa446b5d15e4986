// The document view of the search screen: the browser's view over the
// whole screen (the page, the key legend and the line status as browse
// lays them out), opened at the document's first hit with every hit of
// the look-up marked, N/n and P/p stepping through those hits, the other
// browse keys as in browse; Esc gives the screen back to the list.
#pragma once

#include "quarry/search.h"

// Shows DOCUMENT until Esc; the screen beneath comes back as it was.
// Returns false (nothing shown) when its text cannot be opened.
bool quarry_view_document(const quarry_document &document);

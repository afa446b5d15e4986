// The document view of the search screen: the browser's view over the
// whole screen (the page, the key legend and the line status as browse
// lays them out), opened at the document's first hit (a document that
// shares its file with others at its own start, its first hit brought onto
// the page) with every hit of the look-up that stands where the index says
// marked, N/n and P/p stepping through those hits, the other browse keys
// as in browse; Esc (or q) gives the screen back to the list.
#pragma once

#include "quarry/search.h"

// Shows DOCUMENT until Esc or q, its hits looked for in the text first
// (quarry_place_hits); the screen beneath comes back as it was. Returns
// false (nothing shown) when its text cannot be opened.
bool quarry_view_document(quarry_document &document);

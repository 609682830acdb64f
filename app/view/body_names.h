#pragma once

#include <QString>

namespace tavril {
class Entity;
}

// The names of a body as the program writes them, for every text that names
// one, in the view or outside it.

// The name a body goes by in the view, as its label shows it: the last part
// of a path name ("Mars/Olympus Mons" gives "Olympus Mons").
QString bodyShortName(const tavril::Entity& body);

// The name as every text about the body shows it (status messages and the
// terminal's copy of them, read-outs, the overlay, the body's menu): its
// short name (bodyShortName) quoted as catalog keys and values are
// (messageQuote), on one line with line breaks and invisible characters
// escaped, and cut with "..." past 60 characters. Ordinary names read as
// they are.
QString entityDisplayName(const tavril::Entity& entity);

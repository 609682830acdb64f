// The navigation history of one help browser: its links and the index of the
// one shown. Imported as a plain script, so every browser holds its own copy
// (a shared library script would give all browsers one history).

var links = [];
var index = 0;

// Starts the history at u; entries after the first are kept.
function setHome(u) {
    index = 0;
    links[0] = u;
}

function currentLink() {
    return links[index];
}

// Goes to u, dropping the entries after the current one.
function navigateTo(u) {
    index += 1;
    links.length = index + 1;
    links[index] = u;
}

// The previous entry, or "" at the beginning.
function navigateBackward() {
    if (index > 0) {
        index -= 1;
        return links[index];
    }
    return "";
}

// The next entry, or "" at the end.
function navigateForward() {
    if (index < links.length - 1) {
        index += 1;
        return links[index];
    }
    return "";
}

function atBeginning() {
    return index === 0;
}

function atEnd() {
    return index === links.length - 1;
}

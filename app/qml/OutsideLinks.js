.pragma library

// Links of the panels' pages that go to the desktop: only web and mail
// addresses. Anything else (scripts, local files, other programs' schemes,
// relative links) would let a page run or open what the user never chose.

function isOutsideLink(link) {
    return /^(https?|mailto):/i.test(String(link));
}

// Hands an outside link to the desktop's handler; other links are ignored.
function open(link) {
    if (isOutsideLink(link))
        Qt.openUrlExternally(link);
}

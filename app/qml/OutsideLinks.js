.pragma library

// Links of the panels' pages that go to the desktop: only web and mail
// addresses. Anything else (scripts, local files, other programs' schemes,
// relative links) would let a page run or open what the user never chose.

function isOutsideLink(link) {
    return /^(https?|mailto):/i.test(String(link));
}

// The desktop's handler of outside links: true when it took the link. Tests
// put one of their own in its place.
var desktop = {
    open: function(link) {
        return Qt.openUrlExternally(link);
    }
};

// Hands an outside link to the desktop's handler; other links are ignored.
// What to tell the user: empty when the desktop took the link or it was
// ignored, else that the address could not be opened, with the address.
function open(link) {
    if (!isOutsideLink(link) || desktop.open(link))
        return "";
    var program = /^mailto:/i.test(String(link)) ? "mail program" : "web browser";
    return "Could not open " + link + ": no " + program + " was found to open it.";
}

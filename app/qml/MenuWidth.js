.pragma library

// The width of a menu as wide as its widest entry needs: the label of each
// entry of the model measured with the probe (a hidden text in the labels'
// font), plus `beside` pixels for the check mark and the margins; `least`
// at least, and no more than `room`, the page's width, where the longest
// labels are elided.
function fittingWidth(entries, probe, beside, least, room) {
    var widest = 0
    for (var i = 0; i < entries.count; ++i) {
        probe.text = entries.get(i).labelText
        widest = Math.max(widest, probe.implicitWidth)
    }
    return Math.min(Math.max(least, Math.ceil(widest) + beside), room)
}

.pragma library

// The width of a menu whose title and entries read whole: the label of each
// entry of the model measured with the probe (a hidden text in the labels'
// font), plus `beside` pixels for the check mark and the margins, and the
// title (the menu's title text, measured whole however it is elided), plus
// `titleBeside` pixels for the margins; `least` at least, and no more than
// `room`, the page's width, where the longest texts are elided.
function fittingWidth(entries, probe, beside, title, titleBeside, least, room) {
    var widest = 0
    for (var i = 0; i < entries.count; ++i) {
        probe.text = entries.get(i).labelText
        widest = Math.max(widest, probe.implicitWidth)
    }
    var needed = Math.max(Math.ceil(widest) + beside, Math.ceil(title.implicitWidth) + titleBeside)
    return Math.min(Math.max(least, needed), room)
}

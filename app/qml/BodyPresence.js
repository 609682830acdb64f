.pragma library

// What a read-out of these bodies (handles) shows in place of its figures at
// time t (TDB seconds): the first body outside its lifetime does not exist,
// else the first whose position cannot be computed then has none; empty when
// every one has a position. The handles decide both, and word them, as the
// overlay and the camera commands do.
function absenceText(bodies, t) {
    for (var i = 0; i < bodies.length; ++i) {
        if (!bodies[i].existsAt(t))
            return bodies[i].absenceAt(t)
    }
    for (var j = 0; j < bodies.length; ++j) {
        var absence = bodies[j].absenceAt(t)
        if (absence !== "")
            return absence
    }
    return ""
}

// What a read-out of these bodies says beside its figures at time t where
// positions stand still at an end of their data: a line for each such body,
// in the handles' words and in the order given (a body given twice is said
// once); empty when every one moves as its data say.
function holdText(bodies, t) {
    var lines = []
    for (var i = 0; i < bodies.length; ++i) {
        var hold = bodies[i].holdAt(t)
        if (hold !== "" && lines.indexOf(hold) < 0)
            lines.push(hold)
    }
    return lines.join("\n")
}

.pragma library

// What a read-out of these bodies (handles) shows in place of its figures at
// time t (TDB seconds): the first body outside its lifetime does not exist,
// else the first whose position cannot be computed then has none; empty when
// every one has a position. The handles decide both as drawing does.
function absenceText(bodies, t) {
    for (var i = 0; i < bodies.length; ++i) {
        if (!bodies[i].existsAt(t))
            return bodies[i].name + " does not exist at this time"
    }
    for (var j = 0; j < bodies.length; ++j) {
        if (!bodies[j].hasPositionAt(t))
            return bodies[j].name + " has no position at this time"
    }
    return ""
}

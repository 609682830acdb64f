#pragma once

#include "app/view/body_presence.h"
#include "tavril/scene/counted_ptr.h"

#include <QObject>
#include <QString>

namespace tavril {
class Entity;
}

class VectorVisualizerObject;
class VisualizerObject;

// The panels' handle on a body: it keeps its body alive (counted) for as long
// as the handle lives, also after the scene has dropped the body. A handle may
// hold no body (a "Body {}" made in QML); then every property and method
// answers false, 0 or "" and changes nothing. A handle whose body has left the
// scene (its catalog unloaded, or the body replaced by one of its name) acts
// as one that holds none, but for its names and `removed`: nothing it does or
// is handed to reaches a body the user can no longer see or find.
class BodyObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(bool removed READ isRemoved)
    Q_PROPERTY(bool isEllipsoid READ isEllipsoid CONSTANT)
    Q_PROPERTY(bool icrfFrame READ icrfFrame)
    Q_PROPERTY(bool intermediateFrame READ intermediateFrame)
    Q_PROPERTY(bool bodyFixedFrame READ bodyFixedFrame)
    Q_PROPERTY(bool velocityArrow READ velocityArrow)
    Q_PROPERTY(bool longLatGrid READ longLatGrid WRITE setLongLatGrid)
public:
    explicit BodyObject(tavril::Entity* body = nullptr, QObject* parent = nullptr);
    ~BodyObject() override;

    // The body to act on: null when the handle holds no body or its body has
    // left the scene.
    tavril::Entity* body() const;
    // The body a handle acts on; null for a null pointer, an object that is
    // not a BodyObject and an empty handle or one whose body has left the scene.
    static tavril::Entity* bodyOf(const QObject* handle);

    // The body's name as UTF-8 text.
    QString name() const;
    // The name as texts show it (entityDisplayName): quoted on one line.
    QString displayName() const;
    // The handle's body has left the scene.
    bool isRemoved() const;
    // The body's geometry describes itself as an ellipsoid.
    bool isEllipsoid() const;
    // The body holds a visualizer under one of the tags "<frame>: X", ": Y" or ": Z".
    bool icrfFrame() const;
    bool intermediateFrame() const;
    bool bodyFixedFrame() const;
    // The body holds a visualizer under "Velocity direction".
    bool velocityArrow() const;
    // The body's globe holds a layer "long lat grid"; false for any other geometry.
    bool longLatGrid() const;
    // True puts a visible latitude and longitude grid on the globe under
    // "long lat grid" (replacing one there), false removes it; a body whose
    // geometry is no globe is left alone.
    void setLongLatGrid(bool visible);

    Q_INVOKABLE bool hasVisualizer(const QString& name) const;
    Q_INVOKABLE void removeVisualizer(const QString& name);
    // Stores the handle's visualizer under the tag, replacing the one there; a
    // null or empty handle removes the tag instead.
    Q_INVOKABLE void setVisualizer(const QString& name, VisualizerObject* visualizer);
    // A new handle, owned by QML, on the arrow the body holds under the tag;
    // null where it holds none there, or something other than an arrow.
    Q_INVOKABLE VectorVisualizerObject* arrow(const QString& name) const;

    // Whether the handle holds a body whose chronology covers t (TDB seconds,
    // both ends included): outside it the body is nowhere, and the read-outs
    // below give 0.
    Q_INVOKABLE bool existsAt(double t) const;
    // Whether the body exists at t and its position then is finite: where its
    // data fail (a SPICE kernel's end or gap, or a centre that has no
    // position) it is not drawn, and the read-outs below are NaN.
    Q_INVOKABLE bool hasPositionAt(double t) const;
    // What a read-out shows in place of figures about the body at t: "<name>
    // does not exist at this time" or "<name> has no position at this time"
    // (the two above), and empty when it has a position then.
    Q_INVOKABLE QString absenceAt(double t) const;
    // What a read-out says beside figures about the body at t when its
    // position stands still at an end of trajectory data, its own or a
    // centre's: "<name> has its position held at the end of its data
    // (<date>)" or "<name> follows <centre>, whose position is held …"
    // (bodyHoldText); empty when nothing holds and when it has no position.
    Q_INVOKABLE QString holdAt(double t) const;
    // Kilometres between the two bodies at t (TDB seconds), in inertial axes.
    // 0 unless both handles hold a body whose chronology covers t (both ends
    // included); NaN when either of them has no position then.
    Q_INVOKABLE double distanceTo(BodyObject* other, double t) const;
    // Kilometres from this body to the surface of the other body's ellipsoid
    // at t, measured in the other body's axes at t so that an oblate body's
    // pole is where its rotation puts it. 0 when the other body's geometry is
    // no ellipsoid, and under the guards of distanceTo.
    Q_INVOKABLE double altitudeAbove(BodyObject* other, double t) const;
    // Kilometres per second of the difference of the two velocities at t;
    // the guards of distanceTo.
    Q_INVOKABLE double relativeSpeed(BodyObject* other, double t) const;

private:
    BodyPresence presenceAt(double t) const;
    bool hasAnyVisualizer(const char* const tags[3]) const;
    // The other handle's body when both handles hold a body whose chronology
    // covers t (both ends included); else null.
    const tavril::Entity* partnerAt(const BodyObject* other, double t) const;

    tavril::CountedPtr<tavril::Entity> m_body;
};

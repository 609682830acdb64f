#pragma once

#include "tavril/scene/counted_ptr.h"

#include <QObject>

namespace tavril {
class Entity;
}

// The panels' handle on a body: it keeps its body alive (counted) for as long
// as the handle lives, also after the scene has dropped the body. A handle may
// hold no body.
class BodyObject : public QObject {
    Q_OBJECT
public:
    explicit BodyObject(tavril::Entity* body = nullptr, QObject* parent = nullptr);
    ~BodyObject() override;

    // Null when the handle holds no body.
    tavril::Entity* body() const { return m_body.get(); }

private:
    tavril::CountedPtr<tavril::Entity> m_body;
};

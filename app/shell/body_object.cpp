#include "app/shell/body_object.h"

#include "tavril/scene/entity.h"

BodyObject::BodyObject(tavril::Entity* body, QObject* parent)
    : QObject(parent)
    , m_body(body)
{
}

BodyObject::~BodyObject() = default;

#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"

std::shared_ptr<QHMAPVObject> QHMAPVObject::create()
{
    return std::shared_ptr<QHMAPVObject>(new QHMAPVObject());
}

std::shared_ptr<QHMAClObject> QHMAClObject::create()
{
    return std::shared_ptr<QHMAClObject>(new QHMAClObject());
}

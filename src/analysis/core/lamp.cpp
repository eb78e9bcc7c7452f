// SPDX-License-Identifier: MIT
#include "analysis/core/lamp.h"

namespace keenstack {

QString lamp_key(Lamp lamp) {
    switch (lamp) {
    case Lamp::Ok:
        return QStringLiteral("ok");
    case Lamp::Mid:
        return QStringLiteral("mid");
    case Lamp::Low:
        return QStringLiteral("low");
    case Lamp::Bad:
        return QStringLiteral("bad");
    case Lamp::None:
        break;
    }
    // Lamp::None breaks out to this shared return, so None and any value outside the five
    // enumerators both give "none".
    return QStringLiteral("none");
}

} // namespace keenstack

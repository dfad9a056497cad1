#include "qe_core/P_ActionObject.h"

P_ActionObject::~P_ActionObject() = default;
P_LightingObject::~P_LightingObject() = default;
P_FogObject::~P_FogObject() = default;
P_AlphaObject::~P_AlphaObject() = default;
P_MaterialSwitchObject::~P_MaterialSwitchObject() = default;

/*
 * Runs a material's switch objects around a scope: the guard's constructor applies the before
 * object and its destructor the after object, so the pair brackets whatever happens while the
 * guard lives.
 */
#include "qe_core/P_ActionObject.h"

#include "qe_core/P_Material.h"

#include "yr_core/R_Allocation.h"
#include "yr_core/R_System.h"

P_ActionObject::~P_ActionObject() = default;
P_LightingObject::~P_LightingObject() = default;
P_FogObject::~P_FogObject() = default;
P_AlphaObject::~P_AlphaObject() = default;
P_MaterialSwitchObject::~P_MaterialSwitchObject() = default;

P_MaterialSwitchGuard::P_MaterialSwitchGuard(P_Material& material) : m_material(material)
{
    if (P_MaterialSwitchObject* before = material.getMaterialSwitchObjectBefore())
        before->apply(&material);
}

P_MaterialSwitchGuard::~P_MaterialSwitchGuard()
{
    P_MaterialSwitchObject* after = m_material.getMaterialSwitchObjectAfter();
    if (!after)
        return;
    // An exception leaving a destructor would end the program, so a failing switch is logged and
    // swallowed here.
    try {
        orOutOfMemory([&] { after->apply(&m_material); });
    } catch (R_Exception* e) {
        Sys->verbose("The switch after a material failed: %s\n", e->getErrorMessage());
    } catch (...) {
        Sys->verbose("The switch after a material failed\n");
    }
}

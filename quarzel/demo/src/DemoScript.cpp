/*
 * Plays the items of a script file one after another. load reads them all, rewind activates the
 * first, and play updates the current item and moves on when it ends. Until rewind has been called
 * there is no current item, and play reports the end at once.
 */
#include "quarzel_demo/DemoScript.h"

#include "quarzel/BaseElement.h"
#include "scene/LensEffects.h"
#include "yr_core/R_Allocation.h"

DemoScript::DemoScript() = default;

DemoScript::~DemoScript()
{
    free();
}

void DemoScript::load(const char* scriptFile, float* frameTime)
{
    // Loading twice is allowed: the earlier script is freed before the new one is read.
    free();
    m_overlay.reset(newOrThrow<Glare>());
    m_loader.reset(newOrThrow<ScriptLoader>(scriptFile));
    m_loader->frameTimeSource = frameTime;
    m_loader->statisticsDevice = BaseElement::getDevice();
    m_loader->transitionOverlay = m_overlay.get();
    for (const auto& item : m_loader->getItems())
        m_loader->loadScene(item.get());
    if (!m_loader->getItems().empty())
        m_loader->uploadTextures(m_loader->getItems().front().get());
}

void DemoScript::free()
{
    if (m_loader) {
        // The loader lets go of the overlay before it unloads its scenes, and the overlay itself
        // is freed last.
        m_loader->transitionOverlay = nullptr;
        for (const auto& item : m_loader->getItems())
            if (item->loaded)
                m_loader->unloadScene(item.get());
    }
    m_loader.reset();
    m_current = nullptr;
    m_overlay.reset();
}

void DemoScript::rewind()
{
    m_index = 0;
    m_current = m_loader && !m_loader->getItems().empty() ? m_loader->getItems().front().get() : nullptr;
    if (m_current)
        m_loader->activate(m_current);
}

bool DemoScript::play(float dt)
{
    if (!m_current)
        return true;
    if (m_loader->update(m_current, dt, 0) != 1)
        return false;
    const auto& items = m_loader->getItems();
    // With two items the index goes to 1 and the second is activated; at 2 there is no current
    // item left, and play returns true until the next rewind.
    m_current = ++m_index < items.size() ? items[m_index].get() : nullptr;
    if (!m_current)
        return true;
    m_loader->activate(m_current);
    return false;
}
